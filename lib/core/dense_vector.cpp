// Dense vectors: reference-counted double arrays addressed 1-based.
#include "core/dense_vector.h"

#include <stddef.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/error.h"
#include "core/memory.h"
#include "tolmir_output.h"

namespace {

// The element count of the elementwise operations: the size of the first
// source, 0 when that is negative.
inline int ElementCount(const DenseVector *x) { return x->size > 0 ? x->size : 0; }

// dst_i = op(x_i, y_i) for the ElementCount(x) elements; dst may be x or y.
template <class Op>
inline void Elementwise(DenseVector *dst, const DenseVector *x, const DenseVector *y, Op op) {
  const int n = ElementCount(x);
  double *d = dst->data;
  const double *a = x->data;
  const double *b = y->data;
  for (int i = 0; i < n; ++i) d[i] = op(a[i], b[i]);
  dst->size = n;
}

}  // namespace

extern "C" {

// Adapts DenseVector_Destroy to the void pointer callback that Error_Guard takes, so a half-built
// vector is released when its array cannot be allocated.
static void ReleasePartial(void *v) { DenseVector_Destroy((DenseVector *)v); }

DenseVector *DenseVector_Create(int n) {
  if (n < 1) n = 1;
  DenseVector *v = (DenseVector *)Memory_AllocateArray(1, sizeof(DenseVector));
  v->data = NULL;
  v->capacity = 0;
  v->size = 0;
  v->refcount = 1;
  // All four fields are set before the guard is armed, because the release callback reads refcount
  // and data. The guard covers just the array allocation; once that succeeds the vector belongs to
  // the caller.
  Error_Guard(ReleasePartial, v);
  v->data = (double *)Memory_AllocateArray(n, sizeof(double));
  Error_Unguard();
  v->capacity = n;
  return v;
}

void DenseVector_Destroy(DenseVector *v) {
  if (v == NULL) return;
  // The test uses the count before the decrement: 2 becomes 1 and the vector lives on, 1 becomes 0
  // and the array is freed before the record that points to it.
  if (v->refcount-- <= 1) {
    Memory_Free(v->data);
    Memory_Free(v);
  }
}

// Growth replaces the array, so a pointer taken earlier from DenseVector_Array is stale after a
// call that grows the vector. A smaller n never shrinks it.
void DenseVector_Size(DenseVector *v, int n) {
  if (n < 1) n = 1;
  if (v->capacity < n) {
    // Growth does not keep the contents: free first so that the peak use is
    // one array, then allocate the larger one.
    Memory_Free(v->data);
    v->data = NULL;
    v->capacity = 0;  // a failed allocation leaves an empty vector
    v->data = (double *)Memory_AllocateArray(n, sizeof(double));
    v->capacity = n;
  }
}

// With a map the elements are scattered: source (5, 6, 7) with map (2, 0, 1) has two positive
// entries, so the result has size 2 and holds (7, 5). Positive map entries are expected to lie in
// 1 .. m; the loop does not check them. When two entries name the same target, the later source
// element wins.
void DenseVector_Clone(DenseVector *dst, const DenseVector *src, const IDenseVector *map) {
  const int n = src->size;
  if (map == NULL) {
    // The identity test matters because memcpy must not be given overlapping arrays, and n > 0
    // keeps a negative size from turning into a huge size_t.
    if (n > 0 && dst != src) memcpy(dst->data, src->data, (size_t)n * sizeof(double));
    dst->size = n;
    return;
  }
  if (n <= 0) {
    dst->size = n;
    return;
  }
  // In place, the zero fill below would wipe source elements before they are read.
  if (dst == src) {
    Error(TOLMIR_INTERNAL_FORMAT, "DenseVector", 188, "Clone", "cannot partial clone in place");
  }
  const int m = IDenseVector_CountGreater(map, 0);
  if (m == 0) {
    dst->size = 0;
    return;
  }
  double *d = dst->data;
  const double *s = src->data;
  const int *p = map->data;
  // Targets that no source element reaches must still be defined. This happens when the map is
  // longer than the source or repeats a target: map (1, 1) gives m = 2, but only position 1 is
  // written.
  for (int i = 0; i < m; ++i) d[i] = 0.0;
  dst->size = m;
  for (int k = 0; k < n; ++k) {
    if (p[k] >= 1) d[p[k] - 1] = s[k];
  }
}

void DenseVector_Display(const DenseVector *v, OutputMode mode) {
  for (int i = 0; i < v->size; ++i) Output_Printf(mode, "%5d   %20.19e\n", i + 1, v->data[i]);
}

void DenseVector_Fill(DenseVector *v, int n, double value) {
  double *d = v->data;
  for (int i = 0; i < n; ++i) d[i] = value;
  v->size = n;
}

void DenseVector_Zero(DenseVector *v, int n) { DenseVector_Fill(v, n, 0.0); }

void DenseVector_Ones(DenseVector *v, int n) { DenseVector_Fill(v, n, 1.0); }

void DenseVector_AppendValue(DenseVector *v, int k, double value) {
  if (k == 0) return;
  // Starts just past the last element in use: with size 2 and k = 3, data[2] .. data[4] are
  // written and the size becomes 5.
  double *d = v->data + v->size;
  for (int i = 0; i < k; ++i) d[i] = value;
  v->size += k;
}

void DenseVector_AppendZeros(DenseVector *v, int k) { DenseVector_AppendValue(v, k, 0.0); }

// ---- Reductions ------------------------------------------------------------

double DenseVector_TwoNorm(const DenseVector *x) {
  const int n = x->size;
  const double *a = x->data;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int i = 0;
  // Four separate partial sums let the additions run independently. For n = 6 this loop takes
  // elements 1 to 4 and the tail adds 5 and 6 to s0. Regrouping the sums can change the last bits
  // of the result.
  for (; i + 4 <= n; i += 4) {
    s0 += a[i] * a[i];
    s1 += a[i + 1] * a[i + 1];
    s2 += a[i + 2] * a[i + 2];
    s3 += a[i + 3] * a[i + 3];
  }
  for (; i < n; ++i) s0 += a[i] * a[i];
  return sqrt((s0 + s1) + (s2 + s3));
}

void DenseVector_InfNorm(double *value, int *index, const DenseVector *x) {
  const int n = x->size;
  const double *a = x->data;
  double best = 0.0;
  int at = 0;
  if (n > 0) {
    // A NaN element makes the norm NaN (at its first position), so that a
    // residual measured with it can never pass for small.
    best = fabs(a[0]);
    at = 1;
    // best == best is false only for NaN, so the scan stops at the first one and its index stays.
    for (int i = 1; i < n && best == best; ++i) {
      const double t = fabs(a[i]);
      // A NaN fails t > best, hence the extra test t != t. The strict comparison keeps the first
      // of equal values: (-3, 3, 2) gives 3 at index 1.
      if (t > best || t != t) {
        best = t;
        at = i + 1;
      }
    }
  }
  *value = best;
  *index = at;
}

void DenseVector_MinAbs(double *value, int *index, const DenseVector *x) {
  const int n = x->size;
  const double *a = x->data;
  if (n <= 0) {
    *value = 0.0;
    *index = 0;
    return;
  }
  double best = 0.0;
  // Stays 1 when no element has a positive absolute value.
  int at = 1;
  int i = 0;
  // Leading elements that are not positive in absolute value (zeros, NaN)
  // only carry the value along; the first positive one fixes the index.
  for (; i < n; ++i) {
    best = fabs(a[i]);
    if (best > 0.0) {
      at = i + 1;
      // The break skips the loop's own increment, so i is moved on here and the second loop starts
      // after the element just taken.
      ++i;
      break;
    }
  }
  for (; i < n; ++i) {
    const double t = fabs(a[i]);
    // Zeros fail the first test and NaN fails both. For (0, -4, 0, 2, -2) the first loop stops
    // with 4 at index 2, then 2 at index 4 replaces it and the equal last value does not.
    if (t > 0.0 && t < best) {
      best = t;
      at = i + 1;
    }
  }
  *value = best;
  *index = at;
}

double DenseVector_Distance(const DenseVector *x, const DenseVector *y) {
  const int n = x->size;
  const double *a = x->data;
  const double *b = y->data;
  double s0 = 0.0, s1 = 0.0;
  int i = 0;
  // Same splitting as in DenseVector_TwoNorm, with two partial sums; an odd last element goes to
  // s0.
  for (; i + 2 <= n; i += 2) {
    const double d0 = a[i] - b[i];
    const double d1 = a[i + 1] - b[i + 1];
    s0 += d0 * d0;
    s1 += d1 * d1;
  }
  for (; i < n; ++i) {
    const double d0 = a[i] - b[i];
    s0 += d0 * d0;
  }
  return sqrt(s0 + s1);
}

double DenseVector_Dot(const DenseVector *x, const DenseVector *y) {
  const int n = x->size;
  const double *a = x->data;
  const double *b = y->data;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int i = 0;
  // Grouped exactly as in DenseVector_TwoNorm, so the dot product of a vector with itself adds the
  // same squares in the same order.
  for (; i + 4 <= n; i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i) s0 += a[i] * b[i];
  return (s0 + s1) + (s2 + s3);
}

// ---- Elementwise operations ---------------------------------------------------
// n is the size of the first source; an empty (or negative) n writes nothing
// and leaves the destination with size 0.

void DenseVector_Negate(DenseVector *x) {
  const int n = x->size;
  double *a = x->data;
  for (int i = 0; i < n; ++i) {
    uint64_t bits;
    memcpy(&bits, &a[i], sizeof bits);
    // The top bit of an IEEE double is its sign. Going through memcpy reads the bits without
    // breaking the aliasing rules.
    bits ^= UINT64_C(0x8000000000000000);
    memcpy(&a[i], &bits, sizeof bits);
  }
}

void DenseVector_SMul(DenseVector *dst, const DenseVector *x, double a) {
  const int n = ElementCount(x);
  double *d = dst->data;
  const double *s = x->data;
  if (a == 0.0) {
    // Stored rather than multiplied, since 0.0 times an infinity or NaN would be NaN.
    for (int i = 0; i < n; ++i) d[i] = 0.0;
  } else if (a == 1.0) {
    if (dst != x && n > 0) memmove(d, s, (size_t)n * sizeof(double));
  } else if (a == -1.0) {
    for (int i = 0; i < n; ++i) d[i] = -s[i];
  } else {
    for (int i = 0; i < n; ++i) d[i] = s[i] * a;
  }
  dst->size = n;
}

void DenseVector_Add(DenseVector *dst, const DenseVector *x, const DenseVector *y) {
  Elementwise(dst, x, y, [](double a, double b) { return a + b; });
}

void DenseVector_Sub(DenseVector *dst, const DenseVector *x, const DenseVector *y) {
  Elementwise(dst, x, y, [](double a, double b) { return a - b; });
}

void DenseVector_ElementProduct(DenseVector *dst, const DenseVector *x, const DenseVector *y) {
  Elementwise(dst, x, y, [](double a, double b) { return a * b; });
}

void DenseVector_ElementQuotient(DenseVector *dst, const DenseVector *x, const DenseVector *y) {
  Elementwise(dst, x, y, [](double a, double b) { return a / b; });
}

void DenseVector_ElementMin(DenseVector *dst, const DenseVector *x, const DenseVector *y) {
  // A comparison with NaN is false, so the element of x is kept then, as it is for equal values.
  Elementwise(dst, x, y, [](double a, double b) { return (b < a) ? b : a; });
}

void DenseVector_ElementMax(DenseVector *dst, const DenseVector *x, const DenseVector *y) {
  Elementwise(dst, x, y, [](double a, double b) { return (b > a) ? b : a; });
}

void DenseVector_Axpy(DenseVector *dst, const DenseVector *x, const DenseVector *y, double a) {
  const int n = ElementCount(x);
  double *d = dst->data;
  const double *p = x->data;
  const double *q = y->data;
  // With a zero factor y is not read at all, so an infinity or NaN in it cannot reach the result.
  if (a == 0.0) {
    if (dst != x && n > 0) memmove(d, p, (size_t)n * sizeof(double));
  } else if (a == 1.0) {
    for (int i = 0; i < n; ++i) d[i] = p[i] + q[i];
  } else if (a == -1.0) {
    for (int i = 0; i < n; ++i) d[i] = p[i] - q[i];
  } else {
    for (int i = 0; i < n; ++i) d[i] = q[i] * a + p[i];
  }
  dst->size = n;
}

// Passes the special factors on to SMul and Axpy, which save multiplications. The order of the
// tests decides which source sets the size: with a and b both zero the first one applies, and the
// result is zeros in the size of y.
void DenseVector_LinearCombination(DenseVector *dst, const DenseVector *x, double a,
                                   const DenseVector *y, double b) {
  if (x->size <= 0) {
    dst->size = 0;
  } else if (a == 0.0) {
    DenseVector_SMul(dst, y, b);
  } else if (b == 0.0) {
    DenseVector_SMul(dst, x, a);
  } else if (a == 1.0) {
    DenseVector_Axpy(dst, x, y, b);
  } else if (b == 1.0) {
    // The sources trade places because Axpy scales its second one: a = 2, b = 1 becomes y + 2 * x.
    // The size now comes from y.
    DenseVector_Axpy(dst, y, x, a);
  } else {
    const int n = x->size;
    double *d = dst->data;
    const double *p = x->data;
    const double *q = y->data;
    for (int i = 0; i < n; ++i) d[i] = p[i] * a + q[i] * b;
    dst->size = n;
  }
}

void DenseVector_Mid(DenseVector *dst, const DenseVector *x, const DenseVector *l,
                     const DenseVector *u) {
  const int n = ElementCount(x);
  double *d = dst->data;
  const double *xs = x->data;
  const double *ls = l->data;
  const double *us = u->data;
  for (int i = 0; i < n; ++i) {
    const double v = xs[i], p = ls[i], q = us[i];
    double r;
    // Each branch already knows how x compares with l, so at most two more comparisons find the
    // median. With l = 1 and u = 3, x = 0 gives 1 and x = 5 gives 3. With crossed bounds l = 3 and
    // u = 1, x = 2 gives 2 and x = 4 gives 3.
    if (v < p) {
      r = (p < q) ? p : ((q > v) ? q : v);
    } else {
      r = (q < p) ? p : ((q > v) ? v : q);
    }
    // Stored only after all three inputs were read, so dst may be x, l or u.
    d[i] = r;
  }
  dst->size = n;
}

}  // extern "C"
