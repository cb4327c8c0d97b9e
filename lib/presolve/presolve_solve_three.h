/* Three-variable complementarity solve: the solution of a three-variable box
   LCP whose matrix is coherently oriented on the box. */
#ifndef TOLMIR_PRESOLVE_SOLVE_THREE_H
#define TOLMIR_PRESOLVE_SOLVE_THREE_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* Rows F_i = M[i][0] x1 + M[i][1] x2 + M[i][2] x3 + a[i] complementary to
   l[i] <= x_i <= u[i] (i = 0..2, infinite bounds +-`infinity`).  Tries the
   pieces (each variable between its bounds, at its lower or at its upper
   bound) in a fixed order, the all-free piece first, and writes x[] of the
   first piece whose solution meets its conditions within
   `presolve_zero_tolerance`.  A piece that needs an infinite bound is not
   tried; one whose computed values are not finite is passed over.
   Returns 1 with x[] written, or 0 when no piece is accepted (x[] is
   then undefined).  Pure computation. */
int SolveThree(const double M[3][3], const double a[3], const double l[3], const double u[3],
               double x[3]);

/* The block's map is coherently oriented on the box: det M is nonzero beyond
   `presolve_zero_tolerance` and, for every nonempty set of variables with a
   finite bound, the principal minor on the other variables has the sign of
   det M (1 when the set holds all three).  Returns 1 or 0. */
int CoherentOrientation(const double M[3][3], const double l[3], const double u[3]);

TOLMIR_END_C

#endif
