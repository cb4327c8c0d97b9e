/* Dense vectors: reference-counted arrays of doubles, the vector type every
   numerical module works on.

   Conventions of the whole module:
   - Elements are addressed 1-based: element i lives at data[i - 1].
   - Only DenseVector_Create and DenseVector_Size allocate or look at the
     capacity.  Every other operation trusts the caller to have sized the
     destination (the usual pattern: DenseVector_Size to the problem dimension
     when the owner is created or grown, then operations that set the size to
     at most that dimension).  Nothing else is tested.
   - DenseVector_Size grows the capacity only, and a vector that grows loses
     its contents (its size field is kept, its elements are undefined).
   - Operations that write take the destination first.  In every elementwise
     operation the destination may be one of the sources: each element is
     read before the same element is written.  Elementwise operations set the
     destination size to n = size of the first source x; the other sources must
     hold at least n elements.
   - The record and its array are owned by the record and allocated through
     the memory service; an allocation failure is the service's Error. */
#ifndef TOLMIR_CORE_DENSE_VECTOR_H
#define TOLMIR_CORE_DENSE_VECTOR_H

#include "tolmir_config.h"
#include "tolmir_output.h"
#include "core/idense_vector.h"

TOLMIR_BEGIN_C

typedef struct DenseVector {
  double *data; /* capacity elements, owned by the record */
  int capacity; /* elements the array holds, always at least 1 */
  int size;     /* elements in use, 0 <= size <= capacity */
  int refcount; /* reference count, 1 after creation */
} DenseVector;

/* ---- Lifetime and capacity ------------------------------------------- */

/* New vector with capacity max(n, 1), size 0 and reference count 1.  The
   caller owns the one reference. */
DenseVector *DenseVector_Create(int n);
/* Drops one reference; at the last one (count 1 or less) frees the array and
   the record.  Null is ignored. */
void DenseVector_Destroy(DenseVector *v);
/* n below 1 counts as 1.  When capacity < n the array is freed and a new one
   of n elements allocated: contents lost, size unchanged.  Otherwise nothing
   happens (elements kept). */
void DenseVector_Size(DenseVector *v, int n);

/* ---- Element access (inline, no checks) ------------------------------- */

/* The data array: element i (1-based) at position i - 1.  Owned by v. */
static inline double *DenseVector_Array(const DenseVector *v) { return v->data; }
/* Current size. */
static inline int DenseVector_GetDimension(const DenseVector *v) { return v->size; }
/* Sets the size to n and nothing else (no capacity test). */
static inline void DenseVector_SetDimension(DenseVector *v, int n) { v->size = n; }
/* Aliases of GetDimension / SetDimension under the names the presolve and the
   build's later modules use. */
static inline int DenseVector_GetSize(const DenseVector *v) { return v->size; }
static inline void DenseVector_SetSize(DenseVector *v, int n) { v->size = n; }
/* Element i (1-based). */
static inline double DenseVector_Value(const DenseVector *v, int i) { return v->data[i - 1]; }
/* Stores element i (1-based). */
static inline void DenseVector_SetValue(DenseVector *v, int i, double value) { v->data[i - 1] = value; }
/* Element i (1-based) += a, -= a, *= a. */
static inline void DenseVector_AddValue(DenseVector *v, int i, double a) { v->data[i - 1] += a; }
static inline void DenseVector_SubValue(DenseVector *v, int i, double a) { v->data[i - 1] -= a; }
static inline void DenseVector_MulValue(DenseVector *v, int i, double a) { v->data[i - 1] *= a; }

/* ---- Copy, fill and append -------------------------------------------- */

/* Without a map (null): copies elements 1 .. src.size unless dst is src;
   dst.size = src.size (a clone onto itself changes nothing).
   With a map (1-based target positions, <= 0 drops the element):
   src.size <= 0 gives dst.size = src.size and nothing else; dst equal to src
   is the internal Error "cannot partial clone in place" (does not return);
   otherwise m = IDenseVector_CountGreater(map, 0) over the whole map,
   elements 1 .. m of dst are set to 0.0, dst.size = m and dst[map_k] = src[k]
   for k = 1 .. src.size with map_k >= 1.  The map must hold at least src.size
   entries and dst capacity m (not tested). */
void DenseVector_Clone(DenseVector *dst, const DenseVector *src, const IDenseVector *map);
/* One line "%5d   %20.19e\n" (i, element i) per element through
   Output_Printf with the given mode; nothing for size 0. */
void DenseVector_Display(const DenseVector *v, OutputMode mode);
/* Size n (0 .. capacity), elements 1 .. n set to 0.0, 1.0 or value. */
void DenseVector_Zero(DenseVector *v, int n);
void DenseVector_Ones(DenseVector *v, int n);
void DenseVector_Fill(DenseVector *v, int n, double value);
/* k = 0: nothing.  Else elements size+1 .. size+k = 0.0 (value) and
   size += k; needs k >= 0 and size + k <= capacity (not tested). */
void DenseVector_AppendZeros(DenseVector *v, int k);
void DenseVector_AppendValue(DenseVector *v, int k, double value);

/* ---- Reductions (n = size of the first vector; nothing is changed) ---- */

/* sqrt(sum x_i^2), plain sum of squares without scaling; 0.0 for n = 0. */
double DenseVector_TwoNorm(const DenseVector *x);
/* Largest abs(x_i) and its 1-based index, the first of equal values;
   0.0 and 0 for n = 0.  A NaN element gives NaN at the first NaN's index. */
void DenseVector_InfNorm(double *value, int *index, const DenseVector *x);
/* Smallest nonzero abs(x_i) and its 1-based index, the first of equal values;
   0.0 and 0 for n = 0; for a vector with no nonzero element the value is
   abs(x_n) (0.0 for an all-zero vector) and the index 1. */
void DenseVector_MinAbs(double *value, int *index, const DenseVector *x);
/* sqrt(sum (x_i - y_i)^2) over i = 1 .. n; 0.0 for n = 0. */
double DenseVector_Distance(const DenseVector *x, const DenseVector *y);
/* sum x_i * y_i over i = 1 .. n; 0.0 for n = 0. */
double DenseVector_Dot(const DenseVector *x, const DenseVector *y);

/* ---- Elementwise operations ------------------------------------------- */

/* x_i = -x_i in place by flipping the sign bit (0.0 becomes -0.0, NaN keeps
   its payload); size unchanged. */
void DenseVector_Negate(DenseVector *x);
/* dst_i = a * x_i.  a = 0.0 fills with 0.0 (even for infinite or NaN x_i);
   a = 1.0 copies (nothing when dst is x); a = -1.0 stores -x_i. */
void DenseVector_SMul(DenseVector *dst, const DenseVector *x, double a);
/* dst_i = x_i + y_i. */
void DenseVector_Add(DenseVector *dst, const DenseVector *x, const DenseVector *y);
/* dst_i = x_i - y_i. */
void DenseVector_Sub(DenseVector *dst, const DenseVector *x, const DenseVector *y);
/* dst_i = x_i * y_i. */
void DenseVector_ElementProduct(DenseVector *dst, const DenseVector *x, const DenseVector *y);
/* dst_i = x_i / y_i (IEEE division, no test for zero). */
void DenseVector_ElementQuotient(DenseVector *dst, const DenseVector *x, const DenseVector *y);
/* dst_i = y_i when y_i < x_i (ElementMin) / y_i > x_i (ElementMax), else
   x_i; a NaN on either side gives x_i. */
void DenseVector_ElementMin(DenseVector *dst, const DenseVector *x, const DenseVector *y);
void DenseVector_ElementMax(DenseVector *dst, const DenseVector *x, const DenseVector *y);
/* dst_i = x_i + a * y_i.  a = 0.0 copies x (nothing when dst is x); a = 1.0
   and a = -1.0 add and subtract without multiplying. */
void DenseVector_Axpy(DenseVector *dst, const DenseVector *x, const DenseVector *y, double a);
/* dst_i = a * x_i + b * y_i, tested in this order: x empty gives dst.size 0;
   a = 0.0 is SMul(dst, y, b) (size from y); b = 0.0 is SMul(dst, x, a);
   a = 1.0 is Axpy(dst, x, y, b); b = 1.0 is Axpy(dst, y, x, a); else
   x_i * a + y_i * b with size n. */
void DenseVector_LinearCombination(DenseVector *dst, const DenseVector *x, double a,
                                   const DenseVector *y, double b);
/* dst_i = the median of x_i, l_i and u_i for every ordering, ties included;
   with l_i <= u_i the projection min(max(x_i, l_i), u_i). */
void DenseVector_Mid(DenseVector *dst, const DenseVector *x, const DenseVector *l,
                     const DenseVector *u);

TOLMIR_END_C

#endif
