/* Integer vectors: reference-counted arrays of 32-bit ints (index lists,
   renumbering maps, basis statuses, the structure arrays of a sparse matrix).

   Conventions of the whole module:
   - Elements are addressed 1-based: element i lives at data[i - 1].
   - Only IDenseVector_Create and IDenseVector_Size allocate or look at the
     capacity.  Every other operation trusts the caller to have sized the
     destination; sizes beyond the capacity are caller errors, not tested.
   - IDenseVector_Size grows the capacity only, and a vector that grows loses
     its contents (its size field is kept, its elements are undefined).
   - Operations that write take the destination first; destination and source
     may be the same vector (each element is read before it is written).
   - A renumbering map holds, for each old position k, the new 1-based
     position map_k of element k, or 0 / a negative value when the element is
     dropped.  The positive entries must be distinct and cover 1 .. m, where
     m = IDenseVector_CountGreater(map, 0).
   - The record and its array are owned by the record and allocated through
     the memory service; an allocation failure is the service's Error. */
#ifndef TOLMIR_CORE_IDENSE_VECTOR_H
#define TOLMIR_CORE_IDENSE_VECTOR_H

#include "tolmir_config.h"
#include "tolmir_output.h"

TOLMIR_BEGIN_C

typedef struct IDenseVector {
  int *data;    /* capacity elements, owned by the record */
  int capacity; /* elements the array holds, always at least 1 */
  int size;     /* elements in use, 0 <= size <= capacity */
  int refcount; /* reference count, 1 after creation */
} IDenseVector;

/* ---- Lifetime and capacity ------------------------------------------- */

/* New vector with capacity max(n, 1), size 0 and reference count 1.  The
   caller owns the one reference. */
IDenseVector *IDenseVector_Create(int n);
/* Drops one reference; at the last one (count 1 or less) frees the array and
   the record.  Null is ignored. */
void IDenseVector_Destroy(IDenseVector *v);
/* n below 1 counts as 1.  When capacity < n the array is freed and a new one
   of n elements allocated: contents lost, size unchanged.  Otherwise nothing
   happens (elements kept). */
void IDenseVector_Size(IDenseVector *v, int n);

/* ---- Element access (inline, no checks) ------------------------------- */

/* The data array: element i (1-based) at position i - 1.  Owned by v. */
static inline int *IDenseVector_Array(const IDenseVector *v) { return v->data; }
/* Current size. */
static inline int IDenseVector_GetDimension(const IDenseVector *v) { return v->size; }
/* Sets the size to n and nothing else (no capacity test). */
static inline void IDenseVector_SetDimension(IDenseVector *v, int n) { v->size = n; }
/* Alias of IDenseVector_SetDimension, the name the build's later modules use. */
static inline void IDenseVector_SetSize(IDenseVector *v, int n) { v->size = n; }
/* Element i (1-based). */
static inline int IDenseVector_Value(const IDenseVector *v, int i) { return v->data[i - 1]; }
/* Stores element i (1-based). */
static inline void IDenseVector_SetValue(IDenseVector *v, int i, int value) { v->data[i - 1] = value; }
/* Element i (1-based) += 1. */
static inline void IDenseVector_Increment(IDenseVector *v, int i) { v->data[i - 1] += 1; }
/* Element i (1-based) -= 1. */
static inline void IDenseVector_Decrement(IDenseVector *v, int i) { v->data[i - 1] -= 1; }
/* Element i (1-based) += a. */
static inline void IDenseVector_AddValue(IDenseVector *v, int i, int a) { v->data[i - 1] += a; }

/* ---- Copy, fill and append -------------------------------------------- */

/* Without a map (null): copies elements 1 .. src.size unless dst is src;
   dst.size = src.size.
   With a map: src.size <= 0 gives dst.size = src.size and nothing else; dst
   equal to src is the internal Error "cannot partial clone in place";
   otherwise m = IDenseVector_CountGreater(map, 0) over the whole map,
   elements 1 .. m of dst are zeroed, dst.size = m and dst[map_k] = src[k] for
   k = 1 .. src.size with map_k >= 1.  The map must hold at least src.size
   entries and dst capacity m. */
void IDenseVector_Clone(IDenseVector *dst, const IDenseVector *src, const IDenseVector *map);
/* One line "%5d   %5d\n" (i, element i) per element through Output_Printf
   with the given mode; nothing for size 0. */
void IDenseVector_Display(const IDenseVector *v, OutputMode mode);
/* Size n (0 .. capacity), elements 1 .. n set to 0, 1 or value. */
void IDenseVector_Zero(IDenseVector *v, int n);
void IDenseVector_Ones(IDenseVector *v, int n);
void IDenseVector_Fill(IDenseVector *v, int n, int value);
/* Size n, element i = start + (i - 1) * step; step 0 is the fill with start,
   (n, 1, 1) the identity list 1 .. n. */
void IDenseVector_Sequence(IDenseVector *v, int n, int start, int step);
/* k = 0: nothing.  Else elements size+1 .. size+k = 0 (value) and size += k;
   needs k >= 0 and size + k <= capacity (not tested). */
void IDenseVector_AppendZeros(IDenseVector *v, int k);
void IDenseVector_AppendValue(IDenseVector *v, int k, int value);

/* ---- Reductions and clamping ------------------------------------------ */

/* Number of elements greater than a; 0 for size <= 0. */
int IDenseVector_CountGreater(const IDenseVector *v, int a);
/* Sum of the elements as a double (each converted before it is added, so no
   integer overflow); 0.0 for size <= 0. */
double IDenseVector_Sum(const IDenseVector *v);
/* dst_i = min(src_i, c) / max(src_i, c); dst.size = src.size (0 for an empty
   source).  dst may be src. */
void IDenseVector_MinScalar(IDenseVector *dst, const IDenseVector *src, int c);
void IDenseVector_MaxScalar(IDenseVector *dst, const IDenseVector *src, int c);

TOLMIR_END_C

#endif
