/* Pieces shared by the problem records of the plug-ins' build (QP, PMCP,
   PLCP): the capacity rule, the fatal size test, the basis repair with a
   parameter and the default names. */
#ifndef TOLMIR_EXTRA_RECORD_SUPPORT_H
#define TOLMIR_EXTRA_RECORD_SUPPORT_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"

TOLMIR_BEGIN_C

/* min(sum, n * n) in double; above 2147483647 the Error
   "Problem size too large.\n" (does not return). */
int Record_EntryCapacity(int n, double sum);
/* Clips L_j below -infinity and U_j above +infinity (the option's value),
   stored back, for j = 1 .. n. */
void Record_ClipBounds(int n, double *L, double *U);
/* The exact basis repair of the parametric records, over j = 1 .. n and
   0-based arrays: L_j = U_j gives 5; X_j outside [L_j, U_j] or strictly
   inside turns 0, 3, 4 and 5 into 1; X_j = U_j (not L_j) turns 0 and 3 into
   4; X_j = L_j turns 0 and 4 into 3. */
void Record_RepairStatuses(int n, const double *L, const double *U, const double *X, int *B);
/* The same rules for the parameter, except that tl = tu is treated as at
   the lower bound (no status 5).  Returns the new status. */
int Record_RepairParameterStatus(double tl, double tu, double t, int status);

TOLMIR_END_C

#endif
