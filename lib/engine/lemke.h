/* Lemke's complementary pivoting method on the box-constrained linear model:
   the process-wide work state, its lifetime, the basis repair and the driver.

   The extended system for a model with n variables has n rows and 4n+1
   columns, every column with a value, and A x + q = 0 always holds:
     1..n      z_i  column i of M        bounds [l_i, u_i]
     n+1..2n   w_i  -e_i                 [0, +infinity]
     2n+1..3n  v_i  +e_i                 [0, +infinity]
     3n+1..4n  a_i  +e_i (a repair may move its entry to another row)
                                         [lemke_artificial_minimum, _maximum]
     4n+1      t    covering column d    [0, +infinity]
   All positions and column indices are 1-based. */
#ifndef TOLMIR_ENGINE_LEMKE_H
#define TOLMIR_ENGINE_LEMKE_H

#include "tolmir_solver.h"

TOLMIR_BEGIN_C

/* Records of the containers, the model and the basis layer (declared in
   core/dense_vector.h, core/idense_vector.h, core/sparse_matrix.h, core/lcp.h
   and factor/basis.h). */
typedef struct DenseVector DenseVector;
typedef struct IDenseVector IDenseVector;
typedef struct SparseMatrix SparseMatrix;
typedef struct LCP LCP;
typedef struct Basis Basis;

/* Result of Lemke_Run and of the pivot loop.  Code 2 is never produced. */
typedef int Lemke_Status;
enum {
  LEMKE_SOLVED = 1,       /* t left the basis, reached 0 entering, or never had to enter */
  LEMKE_RAY = 3,          /* no variable blocks the entering variable */
  LEMKE_SINGULAR = 4,     /* Basis_Replace reported a singular basis */
  LEMKE_CYCLE = 5,        /* a cycle was detected */
  LEMKE_RESET_FAILED = 6, /* recomputed basic values violated their bounds */
  LEMKE_PIVOT_LIMIT = 7,  /* the minor iteration (pivot) limit was reached */
  LEMKE_TIME_LIMIT = 8    /* the job time limit was exceeded */
};

/* Directions of the entering variable (pivot record field direction). */
enum {
  LEMKE_DIRECTION_INCREASE = 0,
  LEMKE_DIRECTION_DECREASE = 1,
  LEMKE_DIRECTION_EITHER = 2, /* chosen by the ratio test */
  LEMKE_DIRECTION_UP = 3,     /* increase, as chosen by the ratio test */
  LEMKE_DIRECTION_DOWN = 4    /* decrease, as chosen by the ratio test */
};

/* Bound at which the leaving variable leaves (pivot record field bound). */
enum { LEMKE_BOUND_LOWER = 0, LEMKE_BOUND_UPPER = 1, LEMKE_BOUND_NONE = 2 };

/* One pivot, written by the pivot rule and consumed by the pivot step. */
typedef struct Lemke_PivotRecord {
  double t;             /* value of t before this pivot */
  double tNew;          /* value of t after this pivot */
  double enteringValue; /* current value of the entering variable */
  double leavingValue;  /* value the leaving variable takes when it leaves */
  double theta;         /* step length of the entering variable */
  int direction;        /* LEMKE_DIRECTION_* */
  int bound;            /* LEMKE_BOUND_* */
  int entering;         /* column of the entering variable */
  int leaving;          /* column of the leaving variable; -1 none */
  int row;              /* basis position that leaves; 0 own bound; -1 ray */
} Lemke_PivotRecord;

/* The work state.  Owns A and every vector; borrows the Basis handle from the
   workspace pool (on which it holds one reference) and the job timer. */
typedef struct Lemke_State {
  int maxN;
  int maxNnz;
  int n;
  int nnz;
  int rowCapacity;  /* maxN */
  int colCapacity;  /* 4 maxN + 1 */
  int nnzCapacity;  /* 4 maxN + maxNnz */
  int rows;         /* n of the current run */
  int cols;         /* 4n + 1 of the current run */
  int matrixNonzeros;
  int basisStart;
  int pointStart;
  int outputMode;
  int basisStartUsed;
  int pointStartUsed;
  int outputUsed;
  int logUsed;
  SparseMatrix *A;
  DenseVector *q;
  DenseVector *lower;
  DenseVector *upper;
  DenseVector *x;
  DenseVector *xB;
  IDenseVector *basis;
  Lemke_PivotRecord pivot;
  DenseVector *bestX;
  DenseVector *bestXB;
  IDenseVector *bestBasis;
  Lemke_PivotRecord bestPivot;
  double bestT;
  double cycleMark;
  IDenseVector *artificialMap;
  void *jobTimer;
  double timeLimit;
  int minorLimit;
  int pivotCount;
  int resetCount;
  IDenseVector *visitCount;
  int cycleWatch;
  int rayStart;
  int tRow;
  Basis *basisHandle;
  DenseVector *direction;
  DenseVector *work;
  IDenseVector *candidatesUp;
  IDenseVector *candidatesDown;
  /* The candidates of each direction that the second pass must look at
     (those whose exact ratio may not exceed the first pass's step), in the
     same order and with the same signs. */
  IDenseVector *closeUp;
  IDenseVector *closeDown;
  int residualScaled;
  double residualScale;
  int references;
} Lemke_State;

/* Caller-owned covering coefficients (n doubles, 1-based entry k at [k-1]),
   or null.  The next covering-vector start uses them for the positions where
   a w or v is basic and then sets the pointer back to null; the workspace
   pool clears it when it is released. */
extern double *Lemke_StartVector;

/* The global state, or null when none exists. */
Lemke_State *Lemke_GetState(void);

/* Creates the global state for (n, nnz) with one reference, or grows the
   existing one to (n, nnz) and adds a reference.  Returns the state. */
Lemke_State *Lemke_Create(int n, int nnz);
/* Grows the existing state (and the workspace pool) to (n, nnz) without
   changing its reference count; nothing when no state exists. */
void Lemke_Size(int n, int nnz);
/* Drops one reference; the last one frees the state and releases its
   reference on the workspace pool. */
void Lemke_Destroy(void);

/* Repairs the current basis after Basis_Factor failed: puts slack and
   artificial columns in place of the dependent ones and factors again, for at
   most lemke_rank_deficiency_iterations passes.  1 when the basis is repaired
   and factored, 0 when not.  The model is read only for constraint names. */
int Lemke_Factor(LCP *model);

/* Solves the current linear model once (see the driver for the steps).
   Reads info's outputMode, basisStart and pointStart; writes seconds,
   majorIterations (pivots of the run), outputUsed, basisStartUsed and
   pointStartUsed.  jobTimer may be null (no time limit).  The solution point
   and basis statuses go to the model through LCP_Finish. */
Lemke_Status Lemke_Run(LCP *model, Information *info, void *jobTimer);

/* For the jump target of an interrupted solve: when a Lemke_Run is in
   progress, releases what it holds (its reference on the state, its own
   timer) and marks it ended; otherwise does nothing.  Returns the pivots
   the interrupted run made (0 without one), which the solve counts. */
int Lemke_AbortRun(void);

/* For a host that left a call by a non-local exit and reclaims the memory
   of that call itself: forgets the state, the run in progress and the start
   vector without releasing anything. */
void Lemke_Abandon(void);

/* For the release of a solve a host left by a non-local exit: destroys the
   timer of the run in progress, clears the start vector and sets the
   state's reference count back to count, the holders it had before that
   solve; count 0 frees the state (its reference on the workspace pool is
   not dropped: the caller restores the pool's count).  Lemke_References
   is the count now, 0 without a state. */
void Lemke_RestoreReferences(int count);
int Lemke_References(void);

TOLMIR_END_C

#endif
