// The non-monotone stabilization state: two checkpoints and the step bound,
// one reference-counted instance per process.
#include "engine/nms_state.h"

#include <stddef.h>
#include <string.h>

#include "core/error.h"

#include "core/general_options.h"
#include "core/memory.h"
#include "tolmir_memory.h"

NMS_State *NMS_Global = NULL;

static int MaxInt(int a, int b) { return a > b ? a : b; }

// A checkpoint with capacities (n, memory): n and memory size 0, five empty
// vectors.  Owned by the caller (NMS_DestroyCheckpoint).
static void NMS_DestroyCheckpoint(NMS_Checkpoint *c);
static void ReleasePartialCheckpoint(void *c) { NMS_DestroyCheckpoint((NMS_Checkpoint *)c); }

static NMS_Checkpoint *NMS_CreateCheckpoint(int n, int memory) {
  NMS_Checkpoint *c = (NMS_Checkpoint *)Memory_AllocateArray(1, sizeof(NMS_Checkpoint));
  memset(c, 0, sizeof *c);
  Error_Guard(ReleasePartialCheckpoint, c);
  c->point = DenseVector_Create(n);
  c->normalPoint = DenseVector_Create(n);
  c->newtonPoint = DenseVector_Create(n);
  c->newtonNormalPoint = DenseVector_Create(n);
  c->memory = DenseVector_Create(memory);
  Error_Unguard();
  c->reference = 0.0;
  c->delta = 0.0;
  c->merit = 0.0;
  c->proximal = 0.0;
  c->iteration = 0;
  c->count = 0;
  c->maxN = n;
  c->maxMemory = memory;
  c->n = 0;
  c->memorySize = 0;
  return c;
}

// Grows the capacities of a checkpoint (contents of grown vectors lost).
// The capacities are recorded once the vectors have grown, so that growth
// an allocation failure cut short is done again by the next call.
static void NMS_SizeCheckpoint(NMS_Checkpoint *c, int n, int memory) {
  if (n > c->maxN) {
    DenseVector_Size(c->point, n);
    DenseVector_Size(c->normalPoint, n);
    DenseVector_Size(c->newtonPoint, n);
    DenseVector_Size(c->newtonNormalPoint, n);
    c->maxN = n;
  }
  if (memory > c->maxMemory) {
    DenseVector_Size(c->memory, memory);
    c->maxMemory = memory;
  }
}

static void NMS_DestroyCheckpoint(NMS_Checkpoint *c) {
  if (c == NULL) return;
  DenseVector_Destroy(c->point);
  DenseVector_Destroy(c->normalPoint);
  DenseVector_Destroy(c->newtonPoint);
  DenseVector_Destroy(c->newtonNormalPoint);
  DenseVector_Destroy(c->memory);
  Memory_Free(c);
}

void NMS_CopyCheckpoint(NMS_Checkpoint *dst, const NMS_Checkpoint *src) {
  if (dst == src) return;
  NMS_SizeCheckpoint(dst, src->maxN, src->maxMemory);
  DenseVector_Clone(dst->point, src->point, NULL);
  DenseVector_Clone(dst->normalPoint, src->normalPoint, NULL);
  DenseVector_Clone(dst->newtonPoint, src->newtonPoint, NULL);
  DenseVector_Clone(dst->newtonNormalPoint, src->newtonNormalPoint, NULL);
  DenseVector_Clone(dst->memory, src->memory, NULL);
  dst->reference = src->reference;
  dst->delta = src->delta;
  dst->merit = src->merit;
  dst->proximal = src->proximal;
  dst->iteration = src->iteration;
  dst->count = src->count;
  dst->n = src->n;
  dst->memorySize = src->memorySize;
}

void NMS_Abandon(void) { NMS_Global = NULL; }

void NMS_Create(int n, int memory) {
  n = Options_AtLeastOne(n);
  memory = Options_AtLeastOne(memory);
  if (NMS_Global != NULL) {
    NMS_Size(n, memory);
    NMS_Global->refcount += 1;
    return;
  }
  NMS_State *s = (NMS_State *)Memory_AllocateArray(1, sizeof(NMS_State));
  memset(s, 0, sizeof *s);
  s->maxN = n;
  s->maxMemory = memory;
  s->refcount = 1;
  // Published before its checkpoints exist, so that the release of a solve
  // left by a jump finds a state whose creation failed part way.
  NMS_Global = s;
  s->checkpoint = NMS_CreateCheckpoint(n, memory);
  s->best = NMS_CreateCheckpoint(n, memory);
}

void NMS_Size(int n, int memory) {
  NMS_State *s = NMS_Global;
  if (s == NULL) return;
  s->maxN = MaxInt(s->maxN, n);
  s->maxMemory = MaxInt(s->maxMemory, memory);
  NMS_SizeCheckpoint(s->checkpoint, s->maxN, s->maxMemory);
  NMS_SizeCheckpoint(s->best, s->maxN, s->maxMemory);
}

void NMS_Destroy(void) {
  NMS_State *s = NMS_Global;
  if (s == NULL) return;
  s->refcount -= 1;
  if (s->refcount > 0) return;
  NMS_DestroyCheckpoint(s->checkpoint);
  NMS_DestroyCheckpoint(s->best);
  Memory_Free(s);
  NMS_Global = NULL;
}

int NMS_References(void) { return NMS_Global != NULL ? NMS_Global->refcount : 0; }

void NMS_RestoreReferences(int count) {
  NMS_State *s = NMS_Global;
  if (s == NULL) return;
  s->refcount = count >= 1 ? count : 1;
  if (count < 1) NMS_Destroy();
}
