/* PLCP: a parametric linear complementarity problem, F(z, t) = M z + q + t r
   with a sparse M, vectors q and r, bounds l <= z <= u and a scalar
   parameter t with bounds tl <= t <= tu and a status of its own.  Unlike
   the PMCP (extra/pmcp.h) it keeps every variable, fixed ones included
   (status 5), and forms F and the Jacobian itself from M, q and r.

   Calling order: PLCP_SetInterface; PLCP_Create; PLCP_Start; evaluations;
   PLCP_Finish; PLCP_Destroy.  All indices are 1-based. */
#ifndef TOLMIR_EXTRA_PLCP_H
#define TOLMIR_EXTRA_PLCP_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"

TOLMIR_BEGIN_C

enum { PLCP_READY = 12 };

/* The callback record (process-wide current record, installed by
   pointer).  problem_size and model are required.  model writes M in
   1-based compressed columns (entry capacity in *nnz on entry, count on
   return), q and r. */
typedef struct PLCP_Interface {
  void *data;
  void (*problem_size)(void *data, int *n, int *nnz);
  void (*bounds)(void *data, int n, double *x, double *l, double *u, double *t, double *tl,
                 double *tu);
  void (*model)(void *data, int n, int *nnz, int *col_start, int *col_len, int *row,
                double *value, double *q, double *r);
  void (*start)(void *data);
  void (*finish)(void *data, double *x, double t);
  void (*variable_name)(void *data, int i, char *buf, int len);
  void (*constraint_name)(void *data, int i, char *buf, int len);
  void (*basis)(void *data, int n, int *basis, int *tstatus);
} PLCP_Interface;

typedef struct PLCP {
  int n, nnz, maxN, maxNnz;                 /* working sizes and capacities */
  int fullN, fullNnz, fullMaxN, fullMaxNnz; /* full sizes and capacities */
  DenseVector *l, *u, *x;                   /* working bounds and point */
  IDenseVector *basis;
  double tl, tu, t;                         /* working parameter bounds and value */
  int tstatus;
  DenseVector *q, *r;                       /* working q and r */
  SparseMatrix *M;                          /* working M: M with its diagonal completed */
  DenseVector *L, *U, *X;                   /* full bounds and point */
  IDenseVector *B;
  double TL, TU, T;
  int TStatus;
  DenseVector *Q, *R;                       /* full q and r */
  SparseMatrix *fullM;                      /* M as the model slot wrote it */
  int problemClass;
  int refcount;
} PLCP;

void PLCP_SetInterface(const PLCP_Interface *record);
const PLCP_Interface *PLCP_GetInterface(void);
int PLCP_LiveRecords(void);

/* As PMCP_Create / _Destroy / _Reference / _Size / _Clone: working M with
   the working capacities (n by n, min(n + nnz, n * n) entries), the full M
   with the full ones; the clone copies both matrices as diagonal-adding
   clones after growing dst. */
PLCP *PLCP_Create(int n, int nnz);
void PLCP_Destroy(PLCP *p);
int PLCP_Reference(PLCP *p);
void PLCP_Size(PLCP *p, int n, int nnz);
void PLCP_Clone(PLCP *dst, const PLCP *src);

int PLCP_GetNumVariables(const PLCP *p);
int PLCP_GetNumNonzeros(const PLCP *p);
int PLCP_GetMaxNumVariables(const PLCP *p);
int PLCP_GetMaxNumNonzeros(const PLCP *p);
DenseVector *PLCP_GetPoint(const PLCP *p);
DenseVector *PLCP_GetLowerBounds(const PLCP *p);
DenseVector *PLCP_GetUpperBounds(const PLCP *p);
IDenseVector *PLCP_GetBasis(const PLCP *p);
double PLCP_GetParameter(const PLCP *p);
double PLCP_GetParameterLower(const PLCP *p);
double PLCP_GetParameterUpper(const PLCP *p);
int PLCP_GetParameterStatus(const PLCP *p);
SparseMatrix *PLCP_GetM(const PLCP *p);
DenseVector *PLCP_GetQ(const PLCP *p);
DenseVector *PLCP_GetR(const PLCP *p);
DenseVector *PLCP_GetOriginalPoint(const PLCP *p);
DenseVector *PLCP_GetOriginalLowerBounds(const PLCP *p);
DenseVector *PLCP_GetOriginalUpperBounds(const PLCP *p);
IDenseVector *PLCP_GetOriginalBasis(const PLCP *p);
double PLCP_GetOriginalParameter(const PLCP *p);
double PLCP_GetOriginalParameterLower(const PLCP *p);
double PLCP_GetOriginalParameterUpper(const PLCP *p);
int PLCP_GetOriginalParameterStatus(const PLCP *p);
SparseMatrix *PLCP_GetOriginalM(const PLCP *p);
DenseVector *PLCP_GetOriginalQ(const PLCP *p);
DenseVector *PLCP_GetOriginalR(const PLCP *p);
int PLCP_GetProblemClass(const PLCP *p);
void PLCP_SetProblemClass(PLCP *p, int problemClass);

/* start slot; problem_size (n = 0: Error "PLCP: Start: Empty model.\n");
   sizes; presets and bounds as PMCP_Start; statuses and the basis slot;
   clips the bounds (L > U or tl > tu: Error "PLCP: Initialize: L > U.\n");
   repairs the statuses; the model slot fills M, q and r (M checked as a
   host Jacobian); the working copy is the full one with M's missing
   diagonal entries added as zeros.  Returns 12. */
int PLCP_Start(PLCP *p);
/* X := x, B := basis when given, full t := t, status := tstatus; repair;
   the finish slot with X and t. */
void PLCP_Finish(PLCP *p, const DenseVector *x, double t, const IDenseVector *basis, int tstatus);
/* ev's F := M x + q + t r (working data); ev's dimension n.  Returns 1. */
int PLCP_EvaluateFunction(PLCP *p, const DenseVector *x, double t, Evaluation *ev);
/* ev's F as above, ev's J := the working M (diagonal-adding clone), ft := r;
   ev's dimension and entry count.  Returns 1. */
int PLCP_EvaluateJacobian(PLCP *p, const DenseVector *x, double t, Evaluation *ev,
                          DenseVector *ft);
/* The slot's name of i, else "x[%5d]" / "f[%5d]", within len bytes. */
void PLCP_GetVariableName(PLCP *p, int i, char *buf, int len);
void PLCP_GetConstraintName(PLCP *p, int i, char *buf, int len);
/* The exact status repair of every variable and the parameter. */
void PLCP_RepairBasis(PLCP *p);
/* Does nothing; returns 0. */
int PLCP_Noop3(int a, int b, int c);

TOLMIR_END_C

#endif
