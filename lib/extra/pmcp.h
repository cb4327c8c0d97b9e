/* PMCP: a parametric mixed complementarity problem, an MCP whose F(x, t)
   also depends on one scalar parameter t with bounds tl <= t <= tu and a
   basis status of its own.  The record keeps the full problem as the
   callbacks describe it and a working copy without the fixed variables
   (L_j = U_j); evaluations work in the working numbering.

   Calling order: PMCP_SetInterface; PMCP_Create; PMCP_Start (repeatable);
   evaluations; PMCP_Finish; PMCP_Destroy.  All indices are 1-based; the
   maps hold 0 for "not mapped".  Failures of the start and of the sizes are
   Errors (they do not return); evaluation errors are the 0 result of the
   evaluations. */
#ifndef TOLMIR_EXTRA_PMCP_H
#define TOLMIR_EXTRA_PMCP_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"

TOLMIR_BEGIN_C

/* The callback record, one process-wide current record installed by
   pointer (it must outlive its installation).  problem_size,
   function_evaluation and jacobian_evaluation are required; the others may
   be null.  jacobian_evaluation writes 1-based compressed columns (entry
   capacity in *nnz on entry, count on return), F when wantf is set and
   ft = dF/dt. */
typedef struct PMCP_Interface {
  void *data;
  void (*problem_size)(void *data, int *n, int *nnz);
  void (*bounds)(void *data, int n, double *x, double *l, double *u, double *t, double *tl,
                 double *tu);
  int (*function_evaluation)(void *data, int n, double *x, double t, double *f);
  int (*jacobian_evaluation)(void *data, int n, double *x, double t, int wantf, int *nnz,
                             int *col_start, int *col_len, int *row, double *value, double *f,
                             double *ft);
  void (*start)(void *data);
  void (*finish)(void *data, double *x, double t);
  void (*variable_name)(void *data, int i, char *buf, int len);
  void (*constraint_name)(void *data, int i, char *buf, int len);
  void (*basis)(void *data, int n, int *basis, int *tstatus);
} PMCP_Interface;

typedef struct PMCP {
  int n, nnz, maxN, maxNnz;                 /* working sizes and capacities */
  int fullN, fullNnz, fullMaxN, fullMaxNnz; /* full sizes and capacities */
  DenseVector *l, *u, *x;                   /* working bounds and point (maxN) */
  IDenseVector *basis;                      /* working statuses */
  double t, tl, tu;                         /* working parameter and its bounds */
  int tstatus;                              /* working parameter status */
  DenseVector *L, *U, *X;                   /* full bounds and point (fullMaxN) */
  IDenseVector *B;                          /* full statuses */
  double T, TL, TU;                         /* full parameter and its bounds */
  int TStatus;                              /* full parameter status */
  DenseVector *F, *Ft;                      /* F and dF/dt of the full problem */
  SparseMatrix *J;                          /* full Jacobian (fullMaxN^2, fullMaxNnz) */
  int fixed;                                /* number of fixed variables */
  IDenseVector *fullToWorking;              /* full j -> working index, 0 when fixed */
  IDenseVector *workingToFull;              /* working i -> full index */
  int problemClass;                         /* 0 at creation */
  int refcount;
} PMCP;

void PMCP_SetInterface(const PMCP_Interface *record);
const PMCP_Interface *PMCP_GetInterface(void);
/* Number of records alive. */
int PMCP_LiveRecords(void);

/* Capacities: full (n, nnz), working (n, min(n + nnz, n * n)), each at
   least 1; the Error "Problem size too large.\n" above 2147483647.  Sizes
   0, reference count 1. */
PMCP *PMCP_Create(int n, int nnz);
void PMCP_Destroy(PMCP *p);
int PMCP_Reference(PMCP *p);
/* Full capacities to at least (n, nnz), working n to at least the full n,
   working nnz to at least min(full nnz + full n, working n squared); every
   member grows (contents lost where it grows); never shrinks. */
void PMCP_Size(PMCP *p, int n, int nnz);
/* Nothing when dst is src; else dst grown to src's capacities, then sizes,
   vectors, parameter values, bounds and statuses, the fixed count, both
   maps, the problem class and J (diagonal-adding clone). */
void PMCP_Clone(PMCP *dst, const PMCP *src);

int PMCP_GetNumVariables(const PMCP *p);
int PMCP_GetNumNonzeros(const PMCP *p);
int PMCP_GetMaxNumVariables(const PMCP *p);
int PMCP_GetMaxNumNonzeros(const PMCP *p);
DenseVector *PMCP_GetPoint(const PMCP *p);
DenseVector *PMCP_GetLowerBounds(const PMCP *p);
DenseVector *PMCP_GetUpperBounds(const PMCP *p);
IDenseVector *PMCP_GetBasis(const PMCP *p);
double PMCP_GetParameter(const PMCP *p);
double PMCP_GetParameterLower(const PMCP *p);
double PMCP_GetParameterUpper(const PMCP *p);
int PMCP_GetParameterStatus(const PMCP *p);
DenseVector *PMCP_GetOriginalPoint(const PMCP *p);
DenseVector *PMCP_GetOriginalLowerBounds(const PMCP *p);
DenseVector *PMCP_GetOriginalUpperBounds(const PMCP *p);
IDenseVector *PMCP_GetOriginalBasis(const PMCP *p);
double PMCP_GetOriginalParameter(const PMCP *p);
double PMCP_GetOriginalParameterLower(const PMCP *p);
double PMCP_GetOriginalParameterUpper(const PMCP *p);
int PMCP_GetOriginalParameterStatus(const PMCP *p);
int PMCP_GetProblemClass(const PMCP *p);
void PMCP_SetProblemClass(PMCP *p, int problemClass);

/* start slot; problem_size (n = 0: Error "PMCP: Start: Empty model.\n");
   sizes; presets L = -infinity, U = +infinity, X = 0, tl = -infinity,
   tu = +infinity, t = 0 and calls bounds; statuses 0 and the basis slot;
   clips the bounds to +-infinity (L > U: Error "PMCP: Initialize: L > U.\n",
   also for tl > tu); numbers the free variables (L_j != U_j) in full order,
   fixing the others at L_j (the full-to-working map is zeroed first, so a
   fixed variable maps to 0); no free variable: Error "PMCP: Start: all
   variables fixed.\n"; fixed ones: Warning "PMCP: Start: %d fixed
   variables encountered.\n"; repairs the statuses; fills the working copy.
   Returns the working nnz min(working n^2, full nnz + working n). */
int PMCP_Start(PMCP *p);
/* X := x (at the full indices when variables are fixed), B := basis when
   given, full t := t, status := tstatus; repair; F, ft and J at X through
   jacobian_evaluation; the finish slot with X and t. */
void PMCP_Finish(PMCP *p, const DenseVector *x, double t, const IDenseVector *basis,
                 int tstatus);
/* F at (x, t) into ev (working order, ev's dimension the working n).
   Returns 1 when the slot reports no error, else 0. */
int PMCP_EvaluateFunction(PMCP *p, const DenseVector *x, double t, Evaluation *ev);
/* F, ft and J at (x, t): ev's F and ft in working order, ev's J the working
   rows and columns of J with a zero diagonal added where missing; ev's
   dimension and entry count set.  Returns 1 when no error was reported. */
int PMCP_EvaluateJacobian(PMCP *p, const DenseVector *x, double t, Evaluation *ev,
                          DenseVector *ft);
/* Name of working variable / row i (its full index when variables are
   fixed): the slot, else "x[%5d]" / "f[%5d]" with the full index, within
   len bytes. */
void PMCP_GetVariableName(PMCP *p, int i, char *buf, int len);
void PMCP_GetConstraintName(PMCP *p, int i, char *buf, int len);
/* Exact status repair of the full variables and the parameter
   (extra/record_support.h). */
void PMCP_RepairBasis(PMCP *p);

TOLMIR_END_C

#endif
