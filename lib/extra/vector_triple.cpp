// The vector triple: a point with its bound multipliers.
#include "extra/vector_triple.h"

#include <stddef.h>

#include <math.h>

#include "core/memory.h"

extern "C" {

// Keeps a point and its two multiplier vectors together in one reference-counted record. Creation
// and growth only reserve room; the entry count starts at 0, so the loops visit nothing until
// SetSize or Clone sets it. The projection and the two multiplier routines then rewrite the
// vectors in place, while the distance routines only read their triples.
VectorTriple *VectorTriple_Create(int n) {
  VectorTriple *t = (VectorTriple *)Memory_AllocateArray(1, sizeof(VectorTriple));
  t->capacity = n;
  t->size = 0;
  t->x = DenseVector_Create(n);
  t->lower = DenseVector_Create(n);
  t->upper = DenseVector_Create(n);
  t->refcount = 1;
  return t;
}

void VectorTriple_Destroy(VectorTriple *t) {
  if (t == NULL) return;
  // The test sees the count before the decrement: 2 drops to 1 and the triple survives, 1 drops to
  // 0 and it is freed.
  if (t->refcount-- <= 1) {
    DenseVector_Destroy(t->x);
    DenseVector_Destroy(t->lower);
    DenseVector_Destroy(t->upper);
    Memory_Free(t);
  }
}

int VectorTriple_Reference(VectorTriple *t) { return ++t->refcount; }

void VectorTriple_Size(VectorTriple *t, int n) {
  if (t->capacity < n) t->capacity = n;
  // Passing the capacity rather than n keeps a smaller request from shrinking anything: capacity
  // 10 with n = 4 still asks for 10.
  DenseVector_Size(t->x, t->capacity);
  DenseVector_Size(t->lower, t->capacity);
  DenseVector_Size(t->upper, t->capacity);
}

void VectorTriple_Clone(VectorTriple *dst, const VectorTriple *src) {
  if (dst == src) return;
  VectorTriple_Size(dst, src->size);
  dst->size = src->size;
  DenseVector_Clone(dst->x, src->x, NULL);
  DenseVector_Clone(dst->lower, src->lower, NULL);
  DenseVector_Clone(dst->upper, src->upper, NULL);
}

void VectorTriple_SetSize(VectorTriple *t, int n) {
  t->size = n;
  DenseVector_SetSize(t->x, n);
  DenseVector_SetSize(t->lower, n);
  DenseVector_SetSize(t->upper, n);
}

DenseVector *VectorTriple_GetX(const VectorTriple *t) { return t->x; }
DenseVector *VectorTriple_GetLower(const VectorTriple *t) { return t->lower; }
DenseVector *VectorTriple_GetUpper(const VectorTriple *t) { return t->upper; }

void VectorTriple_Project(VectorTriple *t, MCP *mcp) {
  const double *l = MCP_GetLowerBounds(mcp)->data;
  const double *u = MCP_GetUpperBounds(mcp)->data;
  double *x = t->x->data, *lo = t->lower->data, *up = t->upper->data;
  for (int i = 0; i < t->size; ++i) {
    // The multiplier tests need the point as it was before clamping. With l = 0, a = -1 and b = 2,
    // x becomes 0 and the multiplier 2 stays.
    const double a = x[i], b = lo[i], c = up[i];
    if (a < l[i]) x[i] = l[i];
    if (a > u[i]) x[i] = u[i];
    if (b < 0.0 || (a > l[i] && b > 0.0)) lo[i] = 0.0;
    if (c < 0.0 || (a < u[i] && c > 0.0)) up[i] = 0.0;
  }
}

void VectorTriple_MultipliersFromF(VectorTriple *t, MCP *mcp, const Evaluation *e) {
  const double *l = MCP_GetLowerBounds(mcp)->data;
  const double *u = MCP_GetUpperBounds(mcp)->data;
  const double *f = Evaluation_GetF(e)->data;
  const double *x = t->x->data;
  for (int i = 0; i < t->size; ++i) {
    // The comparison is exact, so x must sit precisely on the bound, as Project leaves it. When l
    // equals u, the sign of F picks the side: F = -3 gives lower 0 and upper 3.
    t->lower->data[i] = (x[i] == l[i] && f[i] > 0.0) ? f[i] : 0.0;
    t->upper->data[i] = (x[i] == u[i] && f[i] < 0.0) ? -f[i] : 0.0;
  }
}

void VectorTriple_MultipliersFromBasis(VectorTriple *t, MCP *mcp, const Evaluation *e,
                                       const IDenseVector *status) {
  const double *f = Evaluation_GetF(e)->data;
  const int *s = status->data;
  for (int i = 0; i < t->size; ++i) {
    // The status decides here, so x need not equal its bound exactly.
    t->lower->data[i] = (s[i] == 3 && f[i] > 0.0) ? f[i] : 0.0;
    t->upper->data[i] = (s[i] == 4 && f[i] < 0.0) ? -f[i] : 0.0;
  }
}

double VectorTriple_Distance(const VectorTriple *t1, const VectorTriple *t2) {
  double s = 0.0;
  for (int i = 0; i < t1->size; ++i) {
    // Folding the multipliers into x lets points on the same bound differ: x = 0 with lower 2
    // against x = 0 with lower 0.5 gives -2 + 0.5 = -1.5.
    const double d = (t1->x->data[i] - t1->lower->data[i] + t1->upper->data[i]) -
                     (t2->x->data[i] - t2->lower->data[i] + t2->upper->data[i]);
    s += d * d;
  }
  return sqrt(s);
}

double VectorTriple_DistanceX(const VectorTriple *t1, const VectorTriple *t2) {
  // A struct copy, so setting its size leaves the vector owned by t1 unchanged.
  DenseVector x1 = *t1->x;
  x1.size = t1->size;
  return DenseVector_Distance(&x1, t2->x);
}

}  // extern "C"
