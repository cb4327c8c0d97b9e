/* The solver state: the one process-wide record of the solver's working
   data, and the small entry points that create, reference, grow and release
   it (declared in tolmir_solver.h).

   The state owns its ten point and basis vectors, the residual history, the
   LCP model and the linear model's data record (engine/linear_model.h); it
   holds one reference on the Workspace, the Lemke state and the
   stabilization state.  The caller owns the problem.  The three triples
   (start, current, best) always have the same capacity.  Vectors are
   addressed 1-based; the residual history is a ring indexed from 0. */
#ifndef TOLMIR_ENGINE_SOLVER_H
#define TOLMIR_ENGINE_SOLVER_H

#include "tolmir_solver.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/lcp.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

struct SolverState {
  int maxN;                 /* capacity n, at least 1 */
  int maxNnz;               /* capacity nnz, at least 1 */
  int n;                    /* working n of the problem being solved; 0 after creation */
  int nnz;                  /* its Jacobian entries; 0 after creation */
  DenseVector *x0;          /* the caller's start point projected into the bounds */
  DenseVector *z0;          /* normal-map point belonging to x0 */
  IDenseVector *b0;         /* BasisStatus codes of the start */
  DenseVector *x;           /* current point */
  DenseVector *z;           /* its normal-map point */
  IDenseVector *b;          /* current basis statuses */
  DenseVector *bestX;       /* point with the smallest residual of this solve */
  DenseVector *bestZ;
  IDenseVector *bestB;
  DenseVector *previous;    /* x before each major step; scratch of the linear model */
  double startResidual;     /* residual at x0; infinity until x0 is evaluated in this solve */
  double residual;          /* residual at x */
  double bestResidual;      /* residual at the best point */
  int majorIterations;
  int minorIterations;      /* Lemke pivots of all runs of this solve */
  int crashIterations;
  int functionEvaluations;
  int gradientEvaluations;  /* evaluations of F with the Jacobian */
  int restarts;             /* restarts granted */
  double seconds;           /* last reading of the solve's timer */
  int gradientSteps;
  int consecutiveGradientSteps; /* since the last restart */
  int shortStep;            /* set by the crash, handed to the next stabilization step */
  int meritCode;            /* ResidualFunction of the residual: 0 normal map, 1 Fischer */
  int historyCount;         /* k: major iterations since the start or last restart, plus 1 */
  DenseVector *history;     /* ring of the last residual_size residuals (slots 0-based) */
  Information lemkeInfo;    /* the record handed to Lemke_Run */
  LCP *model;               /* the linear model Lemke's method solves */
  MCP *problem;             /* the problem being solved (not owned) */
  int refcount;
};

/* The global state, null when none exists. */
extern SolverState *SolverState_Global;

/* Cleared at every solve start, set when proximal_perturbation is positive
   after a crash (read by the restart schedule). */
extern int Solver_ProximalFlag;

/* For a host whose error service leaves a solve by a non-local exit and
   that reclaims every block the library allocated in that call (the MEX
   plug-ins: the host frees what mxMalloc gave once the call has ended).
   Forgets every process-wide work record (solver state, linear model data,
   workspace pool, Lemke and stabilization states, crash references, records
   under construction) without releasing it, clears the Lemke start vector and the interrupt jump target
   and disarms the interrupt detection, so that the next solve starts from
   nothing.  Harmless when no solve was left: after a completed solve
   without a Tolmir_Create of the host nothing is held.  A host that does
   not reclaim the memory itself needs no call: the library releases the
   records of a solve left by a jump at its next exported call (see
   Solve_ReleaseAbandoned). */
void Tolmir_Abandon(void);

/* Tolmir_Create and Tolmir_Destroy without the recovery of an abandoned
   solve that the exported forms run first: for the solve driver, which
   creates and releases the state while it runs. */
void Solver_Create(int n, int nnz);
void Solver_Destroy(void);
/* The state's reference count (0 without a state), and the release of a
   solve left by a non-local exit: the count set back to count, the holders
   the state had before that solve; count 0 frees the state, its vectors,
   its model and the linear model's data without dropping its references on
   the Lemke and stabilization states and the pool (the caller restores
   their counts). */
int Solver_References(void);
void Solver_RestoreReferences(int count);

TOLMIR_END_C

#endif
