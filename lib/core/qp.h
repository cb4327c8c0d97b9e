/* The QP problem record and its MCP adapter, as far as the core library
   holds them: the record's layout, its bound and point accessors, its
   evaluation and naming, and the MCP_Interface slots of the adapter with
   the one record that holds them.

   A QP is a box-constrained problem given by F (for a quadratic program the
   gradient of its objective) and its Jacobian, bounds l <= x <= u, read
   through the current QP_Interface record.  Creating, starting, finishing a
   QP and converting it to and from an MCP belong to the modules of the
   MATLAB build, which create the record, install the current callback
   record (QP_CurrentInterface), fill a QP_MCP_Data record and install
   QP_MCP_InterfaceRecord (with that record as its data) into an MCP.

   The adapter poses the QP as an MCP exactly as the CNS adapter poses a CNS
   (core/cns_adapter.h): one extra free variable y(k) per QP variable with a
   finite bound; the index map is built by CNS_MCP_CreateIndexMap.  All
   indices are 1-based. */
#ifndef TOLMIR_CORE_QP_H
#define TOLMIR_CORE_QP_H

#include "tolmir_config.h"
#include "tolmir_mcp.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "core/evaluation.h"

TOLMIR_BEGIN_C

/* The QP callback record: the slot layout of CNS_Interface.  The operations
   here call function_evaluation, jacobian_evaluation (required by the
   evaluations: missing is a fatal misuse), variable_name and
   constraint_name; start, finish and basis belong to the QP's start and
   finish. */
typedef struct QP_Interface {
  void *data;
  void (*problem_size)(void *data, int *n, int *nnz);
  void (*bounds)(void *data, int n, double *x, double *l, double *u);
  int (*function_evaluation)(void *data, int n, const double *x, double *f);
  int (*jacobian_evaluation)(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                             int *col_start, int *col_len, int *row, double *value);
  void (*start)(void *data);
  void (*finish)(void *data, const double *x);
  void (*variable_name)(void *data, int i, char *buf, int len);
  void (*constraint_name)(void *data, int i, char *buf, int len);
  void (*basis)(void *data, int n, int *basis);
} QP_Interface;

/* The one process-wide current callback record, installed by pointer (the
   record must outlive its installation).  Until something is installed it
   points to a built-in record with every slot empty. */
extern const QP_Interface *QP_CurrentInterface;

/* The QP record, fields in order.  The operations here use n (the number of
   QP variables), fullN (the second size: the dimension of the evaluation
   results and of the Jacobian), l, u, x, X (the evaluation point), F and J
   (F and the Jacobian of the last evaluation). */
typedef struct QP {
  int n;            /* working n */
  int nnz;          /* working nnz */
  int maxN;         /* capacity of the working vectors */
  int maxNnz;       /* working entry capacity */
  int fullN;        /* full n: dimension of F and J */
  int fullNnz;      /* full nnz */
  int fullMaxN;     /* capacity of the full vectors */
  int fullMaxNnz;   /* entry capacity of J */
  DenseVector *l;   /* working lower bounds */
  DenseVector *u;   /* working upper bounds */
  DenseVector *x;   /* working point */
  DenseVector *L;   /* full bounds and point */
  DenseVector *U;
  DenseVector *X;   /* the evaluation point */
  DenseVector *F;   /* F of the last evaluation */
  SparseMatrix *J;  /* Jacobian of the last evaluation (full capacities) */
  int problemClass; /* 0 at creation */
  int refcount;
} QP;

/* The adapter's record, one per conversion (data of the MCP_Interface
   record installed into the MCP). */
typedef struct QP_MCP_Data {
  IDenseVector *map; /* index map, n + e entries (CNS_MCP_CreateIndexMap) */
  QP *qp;            /* the QP being solved */
  MCP *mcp;          /* the MCP built for it */
  int n;             /* QP working n at conversion */
  int nnz;           /* QP working nnz at conversion */
  int e;             /* number of extra variables */
} QP_MCP_Data;

/* ---- QP operations (members in place, owned by the record) --------------- */

DenseVector *QP_GetPoint(QP *qp);       /* working x */
DenseVector *QP_GetLowerBounds(QP *qp); /* working l */
DenseVector *QP_GetUpperBounds(QP *qp); /* working u */

/* X := x; F of size n from function_evaluation(data, n, X, F); e.F := F and
   e's dimension := fullN.  Returns 1 when no domain error was reported,
   else 0. */
int QP_EvaluateFunction(QP *qp, const DenseVector *x, Evaluation *e);
/* J gets fullN rows and columns, X := x, F of size fullN;
   jacobian_evaluation(data, n, X, 1, F, &nnz, J's arrays) with nnz = J's
   entry capacity, its result checked as the MCP record checks a Jacobian
   (MCP_CheckJacobianArrays with family "QP") and J's flags cleared;
   e.F := F; e.J := J with a zero diagonal entry appended to every column
   that lacks one; e's dimension := n and entry count := e.J's.  e too small
   for the copy is an internal Error.  Returns 1 when no domain error was
   reported, else 0. */
int QP_EvaluateJacobian(QP *qp, const DenseVector *x, Evaluation *e);
/* The slot's name (buf terminated at its last byte) or "x[%5d]" / "f[%5d]"
   within len bytes. */
void QP_GetVariableName(QP *qp, int i, char *buf, int len);
void QP_GetConstraintName(QP *qp, int i, char *buf, int len);

/* ---- Adapter slots (data is the QP_MCP_Data) ----------------------------- */

/* *n := n + e, *nnz := nnz + e. */
void QP_MCP_Problem_Size(void *data, int *n, int *nnz);
/* Positions 1..n: the QP's x, l, u; the extras x = 0, l = -infinity,
   u = +infinity. */
void QP_MCP_Bounds(void *data, int n, double *x, double *l, double *u);
/* As CNS_MCP_Func_Eval with QP_EvaluateFunction; x and f must be the data
   arrays of the MCP's full point X and of its evaluation record's F. */
int QP_MCP_Func_Eval(void *data, int n, const double *x, double *f);
/* As CNS_MCP_Jac_Eval with QP_EvaluateJacobian on the MCP's own arrays:
   rows mapped, one -1 column per extra variable, *nnz the entry count; at
   the end the MCP Jacobian's rows, columns and entry count are those it had
   on entry (the caller stores the returned count) and, when e > 0, its
   flags are cleared (the diagonal property no longer holds); the evaluation
   record's entry count is left as the evaluation set it. */
int QP_MCP_Jac_Eval(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                    int *col_start, int *col_len, int *row, double *value);
/* i > n: "y(%d)" with i - n; else the QP variable name. */
void QP_MCP_Var_Name(void *data, int i, char *buf, int len);
/* m := map[i]; m > n: "s(%d)" with m - n; else the QP constraint name m. */
void QP_MCP_Con_Name(void *data, int i, char *buf, int len);

/* The adapter's MCP_Interface record: slots problem_size, bounds,
   function_evaluation, jacobian_evaluation, variable_name and
   constraint_name are the QP_MCP_ slots above; start, finish and basis are
   empty; data is null until a conversion sets it. */
extern MCP_Interface QP_MCP_InterfaceRecord;

TOLMIR_END_C

#endif
