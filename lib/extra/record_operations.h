/* Further operations of the problem records (MCP, CNS, LCP), the evaluation
   record, the undo stack, the residual module and the iteration logs:
   reference counting and clones, accessors of members the solver reads in
   place, the MCP's extra-variable mode, the three-entry presolve lookups, a
   residual measured on F alone and the life cycle of the two log records.

   Clones grow their destination to the source's capacities first and
   never write past it; members are copied, never shared.  All indices are
   1-based. */
#ifndef TOLMIR_EXTRA_RECORD_OPERATIONS_H
#define TOLMIR_EXTRA_RECORD_OPERATIONS_H

#include "tolmir_config.h"
#include "core/cns.h"
#include "core/evaluation.h"
#include "core/lcp.h"
#include "core/mcp.h"
#include "core/stack.h"
#include "engine/solver_log.h"

TOLMIR_BEGIN_C

/* ---- Reference counting and clones ------------------------------------ */

/* Add one reference; return the new count. */
int MCP_Reference(MCP *mcp);
int CNS_Reference(CNS *cns);
int LCP_Reference(LCP *lcp);
int Evaluation_Reference(Evaluation *e);
/* Nothing when dst is src; else dst grown to src's capacities, dst's n :=
   src's n, F copied, J := diagonal-adding clone of src's J (no maps) and the
   entry count := the clone's. */
void Evaluation_Clone(Evaluation *dst, const Evaluation *src);
/* Nothing when dst is src; else dst grown (CNS_Size) to src's capacities,
   then the working and full sizes, the working l, u, x and basis, the full
   L, U, X and B and the evaluation record (Evaluation_Clone). */
void CNS_Clone(CNS *dst, const CNS *src);
/* Nothing when dst is src; else dst grown (MCP_Size) to src's capacities,
   then the working and full sizes, the working l, u, x, row types and
   basis, the full L, U, X, row types and B, the evaluation record, the
   removed count, both maps and the shifted count; when src has the
   extra-variable data, dst's is made (MCP_AllocateEta) and src's copied,
   with src's extra-variable mode. */
void MCP_Clone(MCP *dst, const MCP *src);

/* ---- Accessors (members in place) --------------------------------------- */

int MCP_GetMaxNumVariables(const MCP *mcp);
int MCP_GetMaxNumNonzeros(const MCP *mcp);
IDenseVector *MCP_GetRowTypes(const MCP *mcp);
DenseVector *MCP_GetEvaluationF(const MCP *mcp);
SparseMatrix *MCP_GetEvaluationJ(const MCP *mcp);
DenseVector *MCP_GetOriginalLowerBounds(const MCP *mcp);
DenseVector *MCP_GetOriginalUpperBounds(const MCP *mcp);
int MCP_GetProblemClass(const MCP *mcp);
/* The stored objective value of the NLP term (as MCP_GetNLP_Value) and the
   NLP gradient in full numbering (null until an NLP term was installed). */
double MCP_GetOriginalNLP_Value(const MCP *mcp);
DenseVector *MCP_GetOriginalNLP_Gradient(const MCP *mcp);

int CNS_GetMaxNumVariables(const CNS *cns);
int CNS_GetMaxNumNonzeros(const CNS *cns);
DenseVector *CNS_GetEvaluationF(const CNS *cns);
SparseMatrix *CNS_GetEvaluationJ(const CNS *cns);
DenseVector *CNS_GetOriginalLowerBounds(const CNS *cns);
DenseVector *CNS_GetOriginalUpperBounds(const CNS *cns);
IDenseVector *CNS_GetOriginalBasis(const CNS *cns);
int CNS_GetProblemClass(const CNS *cns);
void CNS_SetProblemClass(CNS *cns, int problemClass);

/* The flag of the record (1 at creation) := flag.  Nothing reads it. */
void MCP_SetFlag(MCP *mcp, int flag);
void CNS_SetFlag(CNS *cns, int flag);

/* Capacities of the copy in use (the reduced one). */
int LCP_GetMaxNumVariables(const LCP *lcp);
int LCP_GetMaxNumNonzeros(const LCP *lcp);
/* The F values at the start point that LCP_Start stored: those of the
   reduced copy when it is in use (fixed variables, or diagonal entries
   added), else the full ones; and always the full ones. */
DenseVector *LCP_GetFunctionValues(const LCP *lcp);
DenseVector *LCP_GetOriginalFunctionValues(const LCP *lcp);
DenseVector *LCP_GetOriginalLowerBounds(const LCP *lcp);
DenseVector *LCP_GetOriginalUpperBounds(const LCP *lcp);
int LCP_GetProblemClass(const LCP *lcp);
void LCP_SetProblemClass(LCP *lcp, int problemClass);

/* The LCP module's setting, 0 at load; LCP_SetOption changes it only while
   no LCP record exists (LCP_CountLive() = 0), else it leaves it as it is.
   Nothing in the library reads it. */
extern int LCP_ModuleOption;
void LCP_SetOption(int option);

int Evaluation_GetMaxN(const Evaluation *e);
int Evaluation_GetMaxNonzeros(const Evaluation *e);
int Evaluation_GetN(const Evaluation *e);
int Evaluation_GetNonzeros(const Evaluation *e);

/* Number of records on the stack. */
int Stack_GetCount(const Stack *stack);

/* ---- Extra-variable mode --------------------------------------------------- */

/* Nothing when the mode already has that value (not even a resize); else
   the mode is stored, the extra-variable data made when on, and MCP_Size
   called with the full capacities so that the working ones follow. */
void MCP_SetEtaMode(MCP *mcp, int on);
/* Once per record: the shifted marker and list (IDenseVector) and the
   column sums (DenseVector) with the full capacity; sets the made flag. */
void MCP_AllocateEta(MCP *mcp);

/* ---- LCP evaluation and names ------------------------------------------- */

/* ev's F := M x + q with the copy in use (the reduced one when variables
   are fixed or diagonal entries had to be added); ev's dimension := the
   LCP's n.  Returns 1. */
int LCP_EvaluateFunction(LCP *lcp, const DenseVector *x, Evaluation *ev);
/* ev's F as above and ev's J := that M (the reduced one cloned with the
   add-diagonal request of the last LCP_Start, the full one without adding);
   ev's dimension and entry count.  Returns 1. */
int LCP_EvaluateJacobian(LCP *lcp, const DenseVector *x, Evaluation *ev);
/* i mapped to its full index when variables are fixed; the variable_name
   slot, else "x[%5d]", within len bytes. */
void LCP_GetVariableName(LCP *lcp, int i, char *buf, int len);

/* ---- Residual on F alone -------------------------------------------------- */

/* Over i = 1 .. size of x with f_i from ev's F: value := sum |f_i| (norm 0),
   sqrt(sum f_i^2) (norm 1) or max |f_i| (norm 2), 0 for any other code;
   index := the first i of largest |f_i| (0 for an empty x).  The MCP and
   the bounds are not read. */
void MCP_Residual_FNorm(MCP *mcp, int norm, const DenseVector *x, const DenseVector *l,
                        const DenseVector *u, const Evaluation *ev, double *value, int *index);
/* 0.5 * (the two-norm of MCP_Residual_FNorm)^2. */
void MCP_Merit_FNorm(MCP *mcp, const DenseVector *x, const DenseVector *l, const DenseVector *u,
                     const Evaluation *ev, double *value);
/* Does nothing (the F-norm merit has no derivative operation). */
void MCP_DMerit_FNorm(MCP *mcp, const DenseVector *x, const Evaluation *ev, DenseVector *g);

/* ---- Log records ---------------------------------------------------------- */

/* A major-iteration log record with its label cleared, reference count 1;
   destroy drops a reference and frees at zero; reference adds one.  The
   crash log record likewise, its label not cleared.  The Noop operations
   do nothing. */
typedef struct Log_MajorLog {
  Log_MajorRecord record;
  int refcount;
} Log_MajorLog;
typedef struct Log_CrashLog {
  Log_CrashRecord record;
  int refcount;
} Log_CrashLog;
Log_MajorLog *Log_MajorCreate(void);
void Log_MajorDestroy(Log_MajorLog *log);
int Log_MajorReference(Log_MajorLog *log);
void Log_MajorNoop(Log_MajorLog *log, int argument);
Log_CrashLog *Log_CrashCreate(void);
void Log_CrashDestroy(Log_CrashLog *log);
int Log_CrashReference(Log_CrashLog *log);
void Log_CrashNoop(Log_CrashLog *log, int argument);

/* ---- Three-entry presolve lookups (need MCP_BuildRowIndex) ------------- */

/* The Jacobian value of row i's entry in column i (from the evaluation
   record), 0 when the row has none. */
void Presolve_RowDiagonal(MCP *mcp, int row, double *value);
/* The first three active entries of row i in row-index order (active as in
   Presolve_RowEntries: a linear entry, its variable not fixed, its value
   nonzero beyond the Jacobian tolerance): value, column and the column's
   bounds.  Returns 1 when a third is found; the groups of the entries found
   are written, the others left alone. */
int Presolve_RowEntries3(MCP *mcp, int row, double *a1, int *c1, double *l1, double *u1,
                         double *a2, int *c2, double *l2, double *u2, double *a3, int *c3,
                         double *l3, double *u3);
/* The same over the stored entries of column c in storage order, with the
   entry's row and the bounds of the variable of that index. */
int Presolve_ColEntries3(MCP *mcp, int column, double *a1, int *r1, double *l1, double *u1,
                         double *a2, int *r2, double *l2, double *u2, double *a3, int *r3,
                         double *l3, double *u3);

TOLMIR_END_C

#endif
