/* Non-monotone stabilization: the process-wide, reference-counted state
   (memory of merit values and checkpoints) and the entry point of the
   stabilization step.

   The state is created, grown and released with the solver state
   (engine/solver.h); the step grows it to the current n and nms_memory_size
   at every initialization.  Capacities only grow. */
#ifndef TOLMIR_ENGINE_NMS_STATE_H
#define TOLMIR_ENGINE_NMS_STATE_H

#include "tolmir_solver.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/lcp.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

/* One checkpoint.  Owns its five vectors. */
typedef struct NMS_Checkpoint {
  DenseVector *point;           /* x at the checkpoint (capacity n) */
  DenseVector *normalPoint;     /* z at the checkpoint */
  DenseVector *newtonPoint;     /* Lemke point of the iteration right after it */
  DenseVector *newtonNormalPoint; /* its normal-map point */
  DenseVector *memory;          /* merit values, entries 1 .. count in use (capacity memory) */
  double reference;             /* R = max(0, memory entries in use) */
  double delta;                 /* the state's delta when the checkpoint was taken */
  double merit;                 /* merit value at point */
  double proximal;              /* proximal_perturbation when it was taken */
  int iteration;                /* history count at which it was taken */
  int count;                    /* memory entries in use */
  int maxN;                     /* capacity n */
  int maxMemory;                /* capacity memory */
  int n;                        /* set at initialization */
  int memorySize;               /* set at initialization; bounds count */
} NMS_Checkpoint;

/* The state, one per process.  Owns both checkpoints. */
typedef struct NMS_State {
  NMS_Checkpoint *checkpoint;     /* the current checkpoint; its memory defines R */
  NMS_Checkpoint *best;           /* copy of the checkpoint with the smallest merit */
  double delta;                   /* step bound for accepting a Newton point untested */
  int maxN;                       /* vector capacity */
  int maxMemory;                  /* memory capacity */
  int n;                          /* problem size at the last initialization */
  int memory;                     /* memory size at the last initialization */
  int refcount;
} NMS_State;

/* The global state, null when none exists. */
extern NMS_State *NMS_Global;

/* Creates the state for (n, memory) with one reference, or adds a reference
   and grows the existing one.  Arguments below 1 count as 1. */
void NMS_Create(int n, int memory);
/* Grows the state and both checkpoints to at least (n, memory) (capacities
   only, contents of grown vectors lost); nothing when no state exists. */
void NMS_Size(int n, int memory);
/* Drops a reference; the last one destroys both checkpoints and the state.
   Nothing when no state exists. */
void NMS_Destroy(void);
/* Forgets the global state without releasing it (non-local exit whose host
   reclaims the memory). */
void NMS_Abandon(void);
/* For the release of a solve a host left by a non-local exit: sets the
   state's reference count back to count, the holders it had before that
   solve; count 0 frees it.  NMS_References is the count now, 0 without a
   state. */
void NMS_RestoreReferences(int count);
int NMS_References(void);

/* Copies every vector and scalar of src into dst (dst grown as needed). */
void NMS_CopyCheckpoint(NMS_Checkpoint *dst, const NMS_Checkpoint *src);

/* Result codes of NMS_Step (the major log prints them as letters). */
enum {
  NMS_NEWTON = 0,      /* Newton point accepted within the step bound, no memory update */
  NMS_NEWTON_TEST = 1, /* accepted within the step bound by the non-monotone test */
  NMS_MSTEP = 2,       /* accepted by the non-monotone test (M-step) */
  NMS_SEARCH = 3,      /* searched from the current point, the checkpoint */
  NMS_WATCHDOG = 4,    /* returned to the checkpoint and searched */
  NMS_GRADIENT = 5,    /* gradient step */
  NMS_FAILED = 7       /* failure: the driver restarts */
};

/* The stabilization step after a Lemke run (defined in engine/nms_step.cpp): decides whether the Lemke point
   (LMCP_GetSolution) becomes the next iterate, or searches, returns to a
   checkpoint or takes a gradient step.  May change x, z (working size), *k
   (the driver's history count) and the option proximal_perturbation; on
   return the evaluation holds F at the new x (the Jacobian is evaluated by
   the caller).  Reads info's shortStep and forceGradient; writes step,
   functionEvaluations, gradientEvaluations (0) and outputUsed (0).  status
   (the Lemke status) is not used.  Returns one of the codes above. */
int NMS_Step(MCP *problem, LCP *model, int status, Information *info, DenseVector *x, DenseVector *z,
             Evaluation *evaluation, int *k);

TOLMIR_END_C

#endif
