/* The LCP model record: the linear complementarity problem that Lemke's
   method solves: find z with l <= z <= u complementary to w = M z + q.

   The record is filled through the one global current LCP_Interface
   (installed by pointer).  LCP_Start reads the model, fixes the variables
   whose bounds coincide and, when there are such variables (or when a
   diagonal entry must be added to a column of M), builds a reduced copy in
   which they are eliminated; the getters then return the reduced copy ("the
   problem in use").  LCP_Finish maps a solution of the problem in use back
   to the full problem and hands it to the callbacks.

   The record also holds the F values of the problem at its start point:
   those the function_values slot gives, or M X + q when the slot is empty;
   the reduced copy holds them for its kept rows.

   Indices are 1-based; M is compressed columns with 1-based column starts
   and row indices.  Every vector and matrix returned by a getter is owned
   by the record and stays valid until the next LCP_Start or LCP_Destroy. */
#ifndef TOLMIR_CORE_LCP_H
#define TOLMIR_CORE_LCP_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"

TOLMIR_BEGIN_C

/* Model callbacks, 10 slots in this order, each with the data pointer first.
   - problem_size (required): n variables, nnz an entry capacity for M.
   - bounds (required): fill x, l and u (n entries each).
   - model (required): write M (compressed columns) and q; *nnz is the entry
     capacity on entry and the entry count on return.
   - start (optional): first action of LCP_Start, with its flag.
   - finish (optional): last action of LCP_Finish, with the full solution.
   - variable_name: not called by this module.
   - constraint_name (optional): name of row i, len bytes with terminator.
   - basis (optional): starting BasisStatus codes (array preset to 0).
   - function_values (optional): F of the problem at its start point, n
     entries; LCP_Start stores them (F values below). */
typedef struct LCP_Interface {
  void *data;
  void (*problem_size)(void *data, int *n, int *nnz);
  void (*bounds)(void *data, int n, double *x, double *l, double *u);
  void (*model)(void *data, int n, int *nnz, int *col_start, int *col_len, int *row,
                double *value, double *q);
  void (*start)(void *data, int flag);
  void (*finish)(void *data, const double *x);
  void (*variable_name)(void *data, int i, char *buf, int len);
  void (*constraint_name)(void *data, int i, char *buf, int len);
  void (*basis)(void *data, int n, int *basis);
  void (*function_values)(void *data, int n, double *f);
} LCP_Interface;

typedef struct LCP {
  int n;              /* variables of the problem in use (full n - fixed when reduced) */
  int nnz;            /* entry count of the M in use */
  int reducedMaxN;    /* capacity of the reduced copy */
  int reducedMaxNnz;  /* entry capacity of the reduced M, never decreasing */
  int fullN;          /* n reported by problem_size */
  int fullNnz;        /* entry count of M as the model slot wrote it */
  int fullMaxN;       /* capacity of the full members */
  int fullMaxNnz;     /* entry capacity of M */
  DenseVector *L;     /* lower bounds, clipped to -infinity */
  DenseVector *U;     /* upper bounds, clipped to +infinity */
  DenseVector *X;     /* start point; the solution after LCP_Finish */
  IDenseVector *B;    /* BasisStatus codes */
  DenseVector *q;
  SparseMatrix *M;    /* full n by full n */
  DenseVector *F;     /* F values at X (function_values slot, else M X + q) */
  DenseVector *rl;    /* reduced copy (present when reducedPresent = 1) */
  DenseVector *ru;
  DenseVector *rx;
  IDenseVector *rb;
  DenseVector *rq;    /* q corrected by the fixed values, reduced numbering */
  SparseMatrix *rM;
  DenseVector *rF;    /* F values of the kept rows */
  int fixedCount;     /* variables with L_i = U_i */
  IDenseVector *fullToReduced; /* full i -> reduced index, 0 when fixed */
  IDenseVector *reducedToFull; /* reduced j -> full index (size n when reduced) */
  int addDiagonal;    /* flag of the last LCP_Start */
  int diagonalAdded;  /* 1 when the reduced copy exists only to add diagonal entries */
  int reducedPresent; /* 1 once the reduced copy exists */
  int refcount;       /* 1 at creation */
  int problemClass;   /* 0 at creation; only its get and set operations touch it */
} LCP;

/* New record with capacities for n variables and nnz entries of M,
   reference count 1, owned by the caller.  Error "Problem size too large.\n"
   when min(n*n, n + nnz) exceeds 2147483647. */
LCP *LCP_Create(int n, int nnz);
/* Drops one reference; at zero frees everything.  Null is ignored. */
void LCP_Destroy(LCP *lcp);

/* Installs the global current callback record by pointer (it must outlive
   its installation); a null record is the Fatal misuse "null element".
   Until the first installation the current record has every slot empty. */
void LCP_SetInterface(const LCP_Interface *rec);
/* The current record. */
const LCP_Interface *LCP_GetInterface(void);

/* Reads the model through the current record (start, problem_size, bounds,
   basis, model), clips the bounds to +-infinity, fixes the variables with
   L_i = U_i (X_i := L_i, B_i := fixed) and, when some are fixed or when
   flag != 0 and some column of M lacks its diagonal entry, builds the
   reduced copy: q + M * (fixed values) restricted to the kept rows, M
   restricted to the kept rows and columns (with zero diagonal entries added
   when flag != 0).  Last, the F values at X (fixed variables at their
   value): the function_values slot when present, else M X + q; the reduced
   copy gets those of its kept rows.  Errors (never return):
   "LCP: Start: Empty model.\n",
   "Problem size too large.\n", "LCP: Initialize: L > U.\n",
   "LCP: Start: all variables fixed.\n".  Warns
   "LCP: Start: %d fixed variables encountered.\n". */
void LCP_Start(LCP *lcp, int flag);
/* Takes the solution x and statuses basis of the problem in use, writes
   them into the full X and B (fixed variables keep X_i = L_i, B_i = fixed),
   repairs B against X, L and U (printing "LCP modified basis.\n" on the log
   when anything changed) and calls the finish slot with X. */
void LCP_Finish(LCP *lcp, const DenseVector *x, const IDenseVector *basis);

/* The problem in use. */
int LCP_GetNumVariables(LCP *lcp);
int LCP_GetNumNonzeros(LCP *lcp);
DenseVector *LCP_GetLowerBounds(LCP *lcp);
DenseVector *LCP_GetUpperBounds(LCP *lcp);
DenseVector *LCP_GetPoint(LCP *lcp);
DenseVector *LCP_GetQ(LCP *lcp);
IDenseVector *LCP_GetBasis(LCP *lcp);
SparseMatrix *LCP_GetM(LCP *lcp);
/* The full problem. */
DenseVector *LCP_GetOriginalPoint(LCP *lcp);
IDenseVector *LCP_GetOriginalBasis(LCP *lcp);
DenseVector *LCP_GetOriginalQ(LCP *lcp);
SparseMatrix *LCP_GetOriginalM(LCP *lcp);
/* Number of LCP records created and not yet destroyed. */
int LCP_CountLive(void);
/* Name of row i (1-based) of the problem in use into buf (len bytes with
   terminator): the constraint_name slot on the full index, else "f[%5d]". */
void LCP_GetConstraintName(LCP *lcp, int i, char *buf, int len);

TOLMIR_END_C

#endif
