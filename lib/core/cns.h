/* Internal view of the CNS problem record: its fields, the start and finish
   of a solve, evaluation and names.

   The record keeps the problem as read (full vectors L, U, X, B and the
   evaluation record with F and J at X) and a copy of the start data
   (working vectors l, u, x, working basis) that the MCP adapter hands to
   the MCP (core/cns_adapter.h).  There is no presolve: after a successful
   CNS_Start working n = full n.  All indices are 1-based.

   Who writes what:
   - CNS_Create / CNS_Size: the capacities; the installing operations and
     flag setters of tolmir_cns.h: the callback copies and the flags.
   - CNS_Start: the sizes, the full vectors from the callbacks, F and J at
     the start, the working copies.
   - CNS_EvaluateFunction / CNS_EvaluateJacobian: X, F and J.
   - CNS_Finish: the solution in X and B, F and J at it.

   Invariants: capacities never decrease; each vector's capacity is at least
   its size; the record owns every vector and its evaluation record. */
#ifndef TOLMIR_CORE_CNS_H
#define TOLMIR_CORE_CNS_H

#include "tolmir_config.h"
#include "tolmir_cns.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "core/evaluation.h"

TOLMIR_BEGIN_C

struct CNS {
  CNS_Interface interface;              /* all 10 slots (copy) */
  Presolve_Interface presolveInterface; /* all 7 slots (copy); only jacobian_types is called */

  int n;           /* working n: full n after a successful CNS_Start, else 0 */
  int nnz;         /* working nnz: min(n*n, n + fullNnz) after a successful start */
  int maxN;        /* capacity of the working vectors */
  int maxNnz;      /* min(maxN^2, maxN + cap nnz), never decreasing */
  int fullN;       /* n reported by problem_size (>= 1); 0 after an empty or failed start */
  int fullNnz;     /* entry bound reported by problem_size (>= 1) */
  int fullMaxN;    /* capacity of the full vectors */
  int fullMaxNnz;  /* entry capacity of the evaluation record */

  DenseVector *l;       /* start data: lower bounds (copy of L) */
  DenseVector *u;       /* start data: upper bounds */
  DenseVector *x;       /* start point */
  IDenseVector *basis;  /* starting BasisStatus codes */

  DenseVector *L;       /* bounds as read and clipped to +-infinity */
  DenseVector *U;
  DenseVector *X;       /* current point; the solution after CNS_Finish */
  IDenseVector *B;      /* BasisStatus codes; the final ones after CNS_Finish */
  Evaluation *evaluation; /* F and J at X (capacities fullMaxN, fullMaxNnz) */

  int jacobianStructureConstant;
  int jacobianDataContiguous;
  int jacobianDiagonal;
  int jacobianDiagonalFirst;
  int refcount;         /* 1 at creation */
  int problemClass;     /* 0 at creation; only its get and set operations touch it */
  int flag;             /* 1 at creation; set by CNS_SetFlag, read by nothing */
};

/* ---- Accessors (members in place, owned by the record) ------------------- */

int CNS_GetNumVariables(CNS *cns);        /* working n */
int CNS_GetNumNonzeros(CNS *cns);         /* working nnz */
DenseVector *CNS_GetPoint(CNS *cns);      /* start point x */
DenseVector *CNS_GetLowerBounds(CNS *cns);/* start data l */
DenseVector *CNS_GetUpperBounds(CNS *cns);/* start data u */
IDenseVector *CNS_GetBasis(CNS *cns);     /* starting basis */
DenseVector *CNS_GetOriginalPoint(CNS *cns); /* X */
Evaluation *CNS_GetEvaluation(CNS *cns);  /* F and J at X */

/* ---- Solve steps --------------------------------------------------------- */

/* Reads the problem through the callbacks: start slot, size, bounds (clipped
   to +-infinity; a pair with l > u + 1e-10 or a NaN bound is reported by a
   Warning naming the variable; bounds within 1e-10 are made equal), starting
   basis, the start point (projected when project_start is yes; the
   calculated start when nonlinear_model_use_start is no or F is undefined at
   the model start, which also sets that option to no), F and J at it, basis
   repair, the working copies.
   Returns 13 ready (working n = full n > 0), 1 empty problem, 7 inconsistent
   bounds, 8 F or the Jacobian undefined at the calculated start; with 1, 7
   and 8 both sizes are 0.  A required slot missing is a fatal misuse; sizes
   too large are the Error of CNS_Size. */
int CNS_Start(CNS *cns);
/* Stores the solution: basis null uses the working basis set to zeros; with
   working n > 0 X := x and B := basis (n entries each); with full n > 0 F
   and J are evaluated at X (result not tested) and B is repaired ("CNS
   modified basis.\n" on the status stream when anything changed); finally
   the finish slot with X.  After an empty or failed start only the finish
   slot is called. */
void CNS_Finish(CNS *cns, const DenseVector *x, const IDenseVector *basis);

/* F at x (full n entries) into e (capacity at least full n); X := x.
   Returns 1 when the callback reported no domain error, else 0. */
int CNS_EvaluateFunction(CNS *cns, const DenseVector *x, Evaluation *e);
/* F and J at x into e: J as the callback wrote it (checked as the MCP
   record checks its Jacobian, MCP_CheckJacobianArrays with family "CNS")
   with a zero diagonal entry appended to every column that lacks one.  e
   needs capacities of at least n columns and the callback's entries plus
   one per missing diagonal; a smaller e is an internal Error.  Returns 1
   when no domain error was reported, else 0. */
int CNS_EvaluateJacobian(CNS *cns, const DenseVector *x, Evaluation *e);

/* Name of variable / row i into buf (len bytes with the terminator): the
   slot's name (buf terminated at its last byte afterwards) or "x[%5d]" /
   "f[%5d]".  Nothing for a null buf or len < 1. */
void CNS_GetVariableName(CNS *cns, int i, char *buf, int len);
void CNS_GetConstraintName(CNS *cns, int i, char *buf, int len);

/* dst := src (n columns) with a zero diagonal entry appended to every
   column that lacks one (SparseMatrix_Clone with addDiagonal).  dst too
   small for the result is the internal Error "evaluation record too small"
   reported for module / operation (nothing is written then).  Shared by the
   CNS and the QP records. */
void CNS_CopyWithDiagonal(SparseMatrix *dst, const SparseMatrix *src, int n, const char *module,
                          const char *operation);

TOLMIR_END_C

#endif
