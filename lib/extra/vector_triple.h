/* VectorTriple: a point x with the multipliers of its lower and upper
   bounds, a primal-dual point of a box-constrained problem.  Operations
   create and size the triple, make it consistent with an MCP's working
   bounds, derive the multipliers from F or from basis statuses and measure
   distances between triples.

   The record owns its three vectors and is reference counted; it is
   allocated through the memory service.  The vectors have the triple's size
   after VectorTriple_SetSize.  All loops run over i = 1 .. size of the
   (first) triple; the MCP's bounds and the evaluation's F must hold at
   least that many entries. */
#ifndef TOLMIR_EXTRA_VECTOR_TRIPLE_H
#define TOLMIR_EXTRA_VECTOR_TRIPLE_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/idense_vector.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

typedef struct VectorTriple {
  int capacity;       /* capacity of each vector */
  int size;           /* entries in use */
  DenseVector *x;     /* the point */
  DenseVector *lower; /* multipliers of the lower bounds, >= 0 */
  DenseVector *upper; /* multipliers of the upper bounds, >= 0 */
  int refcount;       /* reference count, 1 after creation */
} VectorTriple;

/* Capacity n, size 0, three vectors of capacity n, reference count 1 (the
   caller's). */
VectorTriple *VectorTriple_Create(int n);
/* Drops a reference; at the last one destroys the vectors and the record.
   Null is ignored. */
void VectorTriple_Destroy(VectorTriple *t);
int VectorTriple_Reference(VectorTriple *t);
/* capacity = max(capacity, n); each vector sized to it (contents lost when a
   vector grows).  Never shrinks. */
void VectorTriple_Size(VectorTriple *t, int n);
/* Nothing when dst is src; else dst grown to src's size, then the size and
   the three vectors copied. */
void VectorTriple_Clone(VectorTriple *dst, const VectorTriple *src);
/* size = n for the record and each vector. */
void VectorTriple_SetSize(VectorTriple *t, int n);
DenseVector *VectorTriple_GetX(const VectorTriple *t);
DenseVector *VectorTriple_GetLower(const VectorTriple *t);
DenseVector *VectorTriple_GetUpper(const VectorTriple *t);
/* With a = x_i, b = lower_i, c = upper_i read before any change and l, u
   the MCP's working bounds: x_i = l_i when a < l_i, u_i when a > u_i;
   lower_i = 0 when b < 0 or (a > l_i and b > 0); upper_i = 0 when c < 0 or
   (a < u_i and c > 0).  A positive multiplier survives only where x was at
   or beyond its bound. */
void VectorTriple_Project(VectorTriple *t, MCP *mcp);
/* lower_i = F_i when x_i == l_i and F_i > 0, else 0; upper_i = -F_i when
   x_i == u_i and F_i < 0, else 0. */
void VectorTriple_MultipliersFromF(VectorTriple *t, MCP *mcp, const Evaluation *e);
/* lower_i = F_i when status_i is 3 (at lower bound) and F_i > 0, else 0;
   upper_i = -F_i when status_i is 4 (at upper bound) and F_i < 0, else 0.
   The MCP is not read. */
void VectorTriple_MultipliersFromBasis(VectorTriple *t, MCP *mcp, const Evaluation *e,
                                       const IDenseVector *status);
/* 2-norm over i of (x1_i - lower1_i + upper1_i) - (x2_i - lower2_i + upper2_i). */
double VectorTriple_Distance(const VectorTriple *t1, const VectorTriple *t2);
/* 2-norm of x1 - x2. */
double VectorTriple_DistanceX(const VectorTriple *t1, const VectorTriple *t2);

TOLMIR_END_C

#endif
