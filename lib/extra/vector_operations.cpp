// Further elementwise, reduction, comparison and display operations on
// double and integer vectors, and the three-term accurate sum.
#include "extra/vector_operations.h"

#include <stdarg.h>
#include <stddef.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/error.h"

namespace {

// A negative size counts as empty, so the loops built on this do not run and the results get size
// 0.
inline int Count(int size) { return size > 0 ? size : 0; }

// The 32-bit element of a 64-bit result, modulo 2^32 (no overflow).
inline int Wrap(int64_t v) { return (int)(uint32_t)(uint64_t)v; }

// Widening comes before the negation because -INT_MIN does not fit in an int; here it becomes
// 2147483648.
inline int64_t Abs64(int v) { return v < 0 ? -(int64_t)v : (int64_t)v; }

// Integer quotient and remainder in 64 bits; a zero divisor is an Error
// naming the operation.
inline int64_t Quotient(int64_t a, int64_t b, const char *operation, int line) {
  // Error does not return, so the division below is not reached with b = 0. In 64 bits INT_MIN /
  // -1 is 2147483648, which callers then fold with Wrap; the same division in 32 bits would
  // overflow. line is the caller's __LINE__.
  if (b == 0) Error(TOLMIR_INTERNAL_FORMAT, "IDenseVector", line, operation, "division by zero");
  return a / b;
}
inline int64_t Remainder(int64_t a, int64_t b, const char *operation, int line) {
  // The remainder takes the sign of the dividend, so -7 and 3 give -1. Working in 64 bits also
  // makes INT_MIN % -1 a plain 0.
  if (b == 0) Error(TOLMIR_INTERNAL_FORMAT, "IDenseVector", line, operation, "division by zero");
  return a % b;
}

// dst_i = op(v_i) over v's size.
template <class V, class Op>
void Map1(V *dst, const V *v, Op op) {
  // The length is read before anything is written, and entry i depends on entry i alone, so dst
  // may be v. Capacity is not checked: dst must already have room for n entries.
  const int n = Count(v->size);
  for (int i = 0; i < n; ++i) dst->data[i] = op(v->data[i]);
  dst->size = n;
}

// dst_i = op(x_i, y_i) over x's size.
template <class V, class Op>
void Map2(V *dst, const V *x, const V *y, Op op) {
  // Only x's size counts; y must hold at least that many entries. dst may be x or y, as each index
  // is read before it is written.
  const int n = Count(x->size);
  for (int i = 0; i < n; ++i) dst->data[i] = op(x->data[i], y->data[i]);
  dst->size = n;
}

// dst_i = op(x_i, p_i, q_i) over x's size.
template <class V, class Op>
void Map3(V *dst, const V *x, const V *p, const V *q, Op op) {
  // As in Map2, the first operand sets the length and dst may be any of the operands, which is
  // what lets SumOf accumulate in place.
  const int n = Count(x->size);
  for (int i = 0; i < n; ++i) dst->data[i] = op(x->data[i], p->data[i], q->data[i]);
  dst->size = n;
}

template <class V, class T>
void Fill(V *v, int n, T value) {
  for (int i = 0; i < n; ++i) v->data[i] = value;
  v->size = n;
}

// Positions are computed from the old size, so the size may change only after the loop: size 3 and
// k = 2 fill data[3] and data[4], then size becomes 5. A k of 0 or less changes nothing.
template <class V, class T>
void Append(V *v, int k, T value) {
  for (int i = 0; i < k; ++i) v->data[v->size + i] = value;
  if (k > 0) v->size += k;
}

template <class V>
int AppendVector(V *v, const V *w) {
  // Taken before v->size moves, so appending a vector to itself doubles it once: [1, 2] becomes
  // [1, 2, 1, 2]. The caller must have provided the capacity.
  const int k = Count(w->size);
  // memmove: w may be v itself (its first k entries are copied behind).
  if (k > 0) memmove(v->data + v->size, w->data, (size_t)k * sizeof(v->data[0]));
  v->size += k;
  return v->size;
}

template <class V, class Pred>
int CountIf(const V *v, Pred pred) {
  const int n = Count(v->size);
  int c = 0;
  for (int i = 0; i < n; ++i) c += pred(v->data[i]) ? 1 : 0;
  return c;
}

// Returns the number of entries changed. Matching is by ==, so for doubles -0.0 matches 0.0 and a
// NaN is never found.
template <class V, class T>
int Replace(V *v, T oldValue, T newValue) {
  const int n = Count(v->size);
  int c = 0;
  for (int i = 0; i < n; ++i) {
    if (v->data[i] == oldValue) {
      v->data[i] = newValue;
      ++c;
    }
  }
  return c;
}

// First extreme entry: `better(a, b)` says a replaces the current best b.
template <class V, class T, class Better>
void Extreme(T *value, int *index, const V *v, Better better) {
  const int n = Count(v->size);
  // Index 0 is reserved for the empty vector; real positions are 1-based.
  if (n == 0) {
    *value = 0;
    *index = 0;
    return;
  }
  T best = v->data[0];
  int at = 1;
  for (int i = 1; i < n; ++i) {
    // Both callers' tests are strict, so the earliest of equal entries wins: the minimum of [3, 1,
    // 1] is 1 at index 2. A NaN in a later entry fails the comparison and is passed over, while a
    // NaN in the first entry stays the best.
    if (better(v->data[i], best)) {
      best = v->data[i];
      at = i + 1;
    }
  }
  *value = best;
  *index = at;
}

// Works on the first k entries without looking at the size, so k must not exceed the filled part.
// T appears only in the return type and cannot be deduced, which is why callers spell out both V
// and T.
template <class V, class T, class Better>
T ExtremeValue(const V *x, int k, Better better) {
  if (k <= 0) return 0;
  T best = x->data[0];
  for (int i = 1; i < k; ++i) {
    if (better(x->data[i], best)) best = x->data[i];
  }
  return best;
}

// The comparisons of v with w: `empty` is the answer for an empty v or a w
// sharing v's data, else 1 when pred holds for every pair.
template <class V, class Pred>
int CompareAll(const V *v, const V *w, int empty, Pred pred) {
  const int n = Count(v->size);
  // Vectors sharing data are answered without looking at the entries, so a vector compares equal
  // to itself even if it holds a NaN. The strict comparisons pass 0 here and the others pass 1.
  if (n == 0 || v->data == w->data) return empty;
  for (int i = 0; i < n; ++i) {
    // The first failing pair settles the answer. w must hold at least as many entries as v, since
    // only v's size is used.
    if (!pred(v->data[i], w->data[i])) return 0;
  }
  return 1;
}

// SumOf: dst = v, then the list in groups of up to four.
template <class V, class Add, class Add3, class Add4, class Add5>
void SumOf(V *dst, const V *v, va_list list, Add add, Add3 add3, Add4 add4, Add5 add5) {
  // An empty or null v yields an empty result and the list is not read at all, since v's size
  // governs every addition that follows.
  if (v == NULL || v->size <= 0) {
    dst->size = 0;
    return;
  }
  // memcpy does not allow overlapping buffers, so the copy is skipped when dst already is v. From
  // here on dst holds the running sum, and a list entry that is dst itself would add that sum.
  if (dst != v) {
    memcpy(dst->data, v->data, (size_t)v->size * sizeof(v->data[0]));
    dst->size = v->size;
  }
  // Each pass takes up to four addends and stops at the first null, so the list must end with a
  // null pointer. With six addends the first pass uses add5 on four of them, the second uses add3
  // on the last two and finds the null.
  for (;;) {
    const V *a = va_arg(list, const V *);
    if (a == NULL) return;
    const V *b = va_arg(list, const V *);
    if (b == NULL) {
      add(dst, dst, a);
      return;
    }
    const V *c = va_arg(list, const V *);
    if (c == NULL) {
      add3(dst, dst, a, b);
      return;
    }
    const V *d = va_arg(list, const V *);
    if (d == NULL) {
      add4(dst, dst, a, b, c);
      return;
    }
    add5(dst, dst, a, b, c, d);
  }
}

inline double Median(double a, double b, double c) {
  // The middle one of three for every ordering (ties included).
  if (a > b) {
    const double t = a;
    a = b;
    b = t;
  }
  // a <= b
  if (c <= a) return a;
  if (c >= b) return b;
  return c;
}

// The same clamp on ints, used by IDenseVector_Mid: (7, 2, 4) swaps to a = 2, b = 7 and returns 4.
inline int MedianInt(int a, int b, int c) {
  if (a > b) {
    const int t = a;
    a = b;
    b = t;
  }
  if (c <= a) return a;
  if (c >= b) return b;
  return c;
}

}  // namespace

extern "C" {

/* ======================= DenseVector ================================== */

int DenseVector_Reference(DenseVector *v) { return ++v->refcount; }
int DenseVector_GetCapacity(const DenseVector *v) { return v->capacity; }

void DenseVector_DisplayNonzeros(const DenseVector *v, OutputMode mode) {
  const int n = Count(v->size);
  for (int i = 0; i < n; ++i) {
    // Rows are numbered from 1. -0.0 equals 0.0 and is left out, whereas a NaN differs from 0.0
    // and is printed.
    if (v->data[i] != 0.0) Output_Printf(mode, "%5d   %20.19e\n", i + 1, v->data[i]);
  }
}

void DenseVector_MinusOnes(DenseVector *v, int n) { Fill(v, n, -1.0); }

void DenseVector_Sequence(DenseVector *v, int n, double a, double b) {
  if (b == 0.0) {
    Fill(v, n, a);
    return;
  }
  // Each entry is computed from i rather than from its predecessor, so rounding errors do not
  // build up along the sequence. a = 1, b = 0.5, n = 3 gives 1, 1.5, 2.
  for (int i = 0; i < n; ++i) v->data[i] = a + i * b;
  v->size = n;
}

void DenseVector_AppendOnes(DenseVector *v, int k) { Append(v, k, 1.0); }
void DenseVector_AppendMinusOnes(DenseVector *v, int k) { Append(v, k, -1.0); }

double DenseVector_AppendSequence(DenseVector *v, int k, double a, double b) {
  if (k <= 0) return 0.0;
  if (b == 0.0) {
    Append(v, k, a);
    return 0.0;
  }
  for (int i = 0; i < k; ++i) v->data[v->size + i] = a + i * b;
  v->size += k;
  // With a nonzero step the result is the value that would come next, ready to continue the
  // sequence: a = 1, b = 2, k = 3 stores 1, 3, 5 and returns 7.
  return a + k * b;
}

int DenseVector_AppendVector(DenseVector *v, const DenseVector *w) { return AppendVector(v, w); }

int DenseVector_Replace(DenseVector *v, double oldValue, double newValue) {
  return Replace(v, oldValue, newValue);
}

// i is 1-based, here and in the other single-entry operations, and must lie in 1 .. size.
void DenseVector_Increment(DenseVector *v, int i) { v->data[i - 1] += 1.0; }
void DenseVector_Decrement(DenseVector *v, int i) { v->data[i - 1] -= 1.0; }
void DenseVector_DivValue(DenseVector *v, int i, double a) { v->data[i - 1] /= a; }

int DenseVector_CountEqual(const DenseVector *v, double a) {
  return CountIf(v, [a](double x) { return x == a; });
}
// A NaN entry is counted here and by none of the other count operations, because every other
// comparison with NaN is false.
int DenseVector_CountNotEqual(const DenseVector *v, double a) {
  return CountIf(v, [a](double x) { return x != a; });
}
int DenseVector_CountLess(const DenseVector *v, double a) {
  return CountIf(v, [a](double x) { return x < a; });
}
int DenseVector_CountLessEqual(const DenseVector *v, double a) {
  return CountIf(v, [a](double x) { return x <= a; });
}
int DenseVector_CountGreaterEqual(const DenseVector *v, double a) {
  return CountIf(v, [a](double x) { return x >= a; });
}
int DenseVector_CountGreater(const DenseVector *v, double a) {
  return CountIf(v, [a](double x) { return x > a; });
}

// A negative size is harmless, since the loop in PartialSum then does not run and the sum is 0.0.
double DenseVector_Sum(const DenseVector *v) { return DenseVector_PartialSum(v, v->size); }

double DenseVector_SumAbs(const DenseVector *v) {
  const int n = Count(v->size);
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += fabs(v->data[i]);
  return s;
}

double DenseVector_OneNorm(const DenseVector *v) { return DenseVector_SumAbs(v); }

double DenseVector_InfNormValue(const DenseVector *v) {
  double value;
  int index;
  DenseVector_InfNorm(&value, &index, v);
  return value;
}

void DenseVector_Min(double *value, int *index, const DenseVector *v) {
  Extreme(value, index, v, [](double a, double b) { return a < b; });
}
void DenseVector_Max(double *value, int *index, const DenseVector *v) {
  Extreme(value, index, v, [](double a, double b) { return a > b; });
}

double DenseVector_MinValue(const DenseVector *x, int k) {
  return ExtremeValue<DenseVector, double>(x, k, [](double a, double b) { return a < b; });
}
double DenseVector_MaxValue(const DenseVector *x, int k) {
  return ExtremeValue<DenseVector, double>(x, k, [](double a, double b) { return a > b; });
}

// The smallest of the pairwise sums, not the sum of the two minima: [1, 4] and [5, 1] give min(6,
// 5) = 5. k must not exceed the filled part of either vector.
double DenseVector_MinSum(const DenseVector *x, const DenseVector *y, int k) {
  if (k <= 0) return 0.0;
  double best = x->data[0] + y->data[0];
  for (int i = 1; i < k; ++i) {
    const double s = x->data[i] + y->data[i];
    if (s < best) best = s;
  }
  return best;
}

// Largest pairwise sum over the first k entries; [1, 4] and [5, 1] give 6. As with the other
// bounded reductions, k <= 0 yields 0.0.
double DenseVector_MaxSum(const DenseVector *x, const DenseVector *y, int k) {
  if (k <= 0) return 0.0;
  double best = x->data[0] + y->data[0];
  for (int i = 1; i < k; ++i) {
    const double s = x->data[i] + y->data[i];
    if (s > best) best = s;
  }
  return best;
}

double DenseVector_PartialSum(const DenseVector *x, int k) {
  double s = 0.0;
  for (int i = 0; i < k; ++i) s += x->data[i];
  return s;
}

// Done in place. A zero entry becomes an infinity under IEEE arithmetic and no Error is raised.
void DenseVector_Invert(DenseVector *v) {
  Map1(v, v, [](double x) { return 1.0 / x; });
}

void DenseVector_AddScalar(DenseVector *dst, const DenseVector *v, double a) {
  // Adding 0.0 leaves the values equal, so the arithmetic is replaced by a copy.
  if (a == 0.0) {
    DenseVector_Clone(dst, v, NULL);
    return;
  }
  Map1(dst, v, [a](double x) { return x + a; });
}

void DenseVector_SubScalar(DenseVector *dst, const DenseVector *v, double a) {
  if (a == 0.0) {
    DenseVector_Clone(dst, v, NULL);
    return;
  }
  Map1(dst, v, [a](double x) { return x - a; });
}

void DenseVector_SDiv(DenseVector *dst, const DenseVector *v, double a) {
  // Division by 1 or -1 is exact and equals multiplication by the same number. Other divisors are
  // applied directly, not through 1 / a, which would round twice.
  if (a == 1.0 || a == -1.0) {
    DenseVector_SMul(dst, v, a);
    return;
  }
  Map1(dst, v, [a](double x) { return x / a; });
}

void DenseVector_SQuotient(DenseVector *dst, double a, const DenseVector *v) {
  // With a zero numerator no division takes place, so a 0.0 in v does not turn into the NaN of 0.0
  // / 0.0.
  if (a == 0.0) {
    DenseVector_Zero(dst, Count(v->size));
    return;
  }
  Map1(dst, v, [a](double x) { return a / x; });
}

void DenseVector_MinScalar(DenseVector *dst, const DenseVector *v, double a) {
  // When x is NaN the comparison is false and x is returned, so NaNs in v survive; the maximum
  // below behaves alike.
  Map1(dst, v, [a](double x) { return a < x ? a : x; });
}
void DenseVector_MaxScalar(DenseVector *dst, const DenseVector *v, double a) {
  Map1(dst, v, [a](double x) { return a > x ? a : x; });
}

// The result is the magnitude, with the sign lost: -3 and 2 give 2, and ElementMaxAbs gives 3. The
// length comes from y, the first source argument.
void DenseVector_ElementMinAbs(DenseVector *dst, const DenseVector *y, const DenseVector *x) {
  Map2(dst, y, x, [](double b, double a) {
    const double s = fabs(a), t = fabs(b);
    return s < t ? s : t;
  });
}
void DenseVector_ElementMaxAbs(DenseVector *dst, const DenseVector *y, const DenseVector *x) {
  Map2(dst, y, x, [](double b, double a) {
    const double s = fabs(a), t = fabs(b);
    return s > t ? s : t;
  });
}

void DenseVector_SubScaled(DenseVector *dst, const DenseVector *x, const DenseVector *y, double a) {
  // Negating a double is exact, so this reuse loses nothing. The integer version cannot do the
  // same.
  DenseVector_Axpy(dst, x, y, -a);
}

// Passing dst as x accumulates products in place. x sets the length in this and the three
// operations that follow, and p and q must be at least as long.
void DenseVector_AddProduct(DenseVector *dst, const DenseVector *x, const DenseVector *p,
                            const DenseVector *q) {
  Map3(dst, x, p, q, [](double a, double b, double c) { return a + b * c; });
}
void DenseVector_SubProduct(DenseVector *dst, const DenseVector *x, const DenseVector *p,
                            const DenseVector *q) {
  Map3(dst, x, p, q, [](double a, double b, double c) { return a - b * c; });
}
void DenseVector_AddQuotient(DenseVector *dst, const DenseVector *x, const DenseVector *p,
                             const DenseVector *q) {
  Map3(dst, x, p, q, [](double a, double b, double c) { return a + b / c; });
}
void DenseVector_SubQuotient(DenseVector *dst, const DenseVector *x, const DenseVector *p,
                             const DenseVector *q) {
  Map3(dst, x, p, q, [](double a, double b, double c) { return a - b / c; });
}

void DenseVector_ProjectedStep(DenseVector *dst, const DenseVector *d, const DenseVector *x,
                               const DenseVector *l, const DenseVector *u) {
  const int n = Count(d->size);
  for (int i = 0; i < n; ++i) {
    const double di = d->data[i], xi = x->data[i], li = l->data[i], ui = u->data[i];
    // At or beyond a bound, with d not pointing back inside, the step is zero. This matters for a
    // point outside: x = -1, l = 0, d = -1 would otherwise give 0 - (-1) = 1, a move against d.
    if ((li >= xi && di <= 0.0) || (xi >= ui && di >= 0.0)) {
      dst->data[i] = 0.0;
    } else {
      // The trial point is clamped to the bounds and turned back into a step: l = 0, u = 10, x =
      // 8, d = 5 gives 10 - 8 = 2.
      dst->data[i] = Median(li, xi + di, ui) - xi;
    }
  }
  dst->size = n;
}

// Unlike ProjectedStep, this drops only the components blocked by a bound and does not shorten the
// rest: x = 8, d = 5, u = 10 keeps 5 although x + d passes the bound.
void DenseVector_FreeDirection(DenseVector *dst, const DenseVector *d, const DenseVector *x,
                               const DenseVector *l, const DenseVector *u) {
  const int n = Count(d->size);
  for (int i = 0; i < n; ++i) {
    const double di = d->data[i], xi = x->data[i];
    if (l->data[i] >= xi && di <= 0.0) {
      dst->data[i] = 0.0;
    } else if (xi >= u->data[i]) {
      // Only an inward move survives at the upper bound. A fixed entry with l = x = u ends at 0
      // either way: a negative d is caught by the lower-bound test above, a positive one here.
      dst->data[i] = di < 0.0 ? di : 0.0;
    } else {
      dst->data[i] = di;
    }
  }
  dst->size = n;
}

void DenseVector_Add3(DenseVector *dst, const DenseVector *x, const DenseVector *y,
                      const DenseVector *z) {
  // The terms are added from left to right, so for doubles the order of the arguments can affect
  // the rounding.
  Map3(dst, x, y, z, [](double a, double b, double c) { return a + b + c; });
}

void DenseVector_Add4(DenseVector *dst, const DenseVector *x, const DenseVector *y,
                      const DenseVector *z, const DenseVector *w) {
  const int n = Count(x->size);
  for (int i = 0; i < n; ++i) dst->data[i] = x->data[i] + y->data[i] + z->data[i] + w->data[i];
  dst->size = n;
}

void DenseVector_Add5(DenseVector *dst, const DenseVector *x, const DenseVector *y,
                      const DenseVector *z, const DenseVector *w, const DenseVector *t) {
  const int n = Count(x->size);
  for (int i = 0; i < n; ++i) {
    dst->data[i] = x->data[i] + y->data[i] + z->data[i] + w->data[i] + t->data[i];
  }
  dst->size = n;
}

void DenseVector_SumOf(DenseVector *dst, const DenseVector *v, ...) {
  va_list list;
  va_start(list, v);
  // The fixed-count additions are passed as the group operations. The caller's list must be closed
  // by a null pointer, and all vectors must be at least as long as v.
  SumOf(dst, v, list, DenseVector_Add, DenseVector_Add3, DenseVector_Add4, DenseVector_Add5);
  va_end(list);
}

// An empty v counts as equal. A pair containing a NaN is unequal unless both vectors share their
// data.
int DenseVector_Equal(const DenseVector *v, const DenseVector *w) {
  return CompareAll(v, w, 1, [](double a, double b) { return a == b; });
}
int DenseVector_NotEqual(const DenseVector *v, const DenseVector *w) {
  // Exact complement of Equal, hence 0 for an empty v.
  return 1 - DenseVector_Equal(v, w);
}
// Every pair must satisfy the relation, so this is not the negation of GreaterEqual: [1, 3]
// against [2, 2] gives 0 for both.
int DenseVector_Less(const DenseVector *v, const DenseVector *w) {
  return CompareAll(v, w, 0, [](double a, double b) { return a < b; });
}
int DenseVector_Greater(const DenseVector *v, const DenseVector *w) {
  return CompareAll(v, w, 0, [](double a, double b) { return a > b; });
}
int DenseVector_LessEqual(const DenseVector *v, const DenseVector *w) {
  return CompareAll(v, w, 1, [](double a, double b) { return a <= b; });
}
int DenseVector_GreaterEqual(const DenseVector *v, const DenseVector *w) {
  return CompareAll(v, w, 1, [](double a, double b) { return a >= b; });
}

// Computes v'(a x + b y) without a temporary vector for the combination.
double DenseVector_DotCombination(const DenseVector *v, const DenseVector *x, double a,
                                  const DenseVector *y, double b) {
  const int n = Count(v->size);
  if (n == 0 || (a == 0.0 && b == 0.0)) return 0.0;
  // A vector whose coefficient is zero is not read, so infinities or NaNs in it cannot reach the
  // result.
  if (a == 0.0) return b * DenseVector_Dot(v, y);
  if (b == 0.0) return a * DenseVector_Dot(v, x);
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += v->data[i] * (a * x->data[i] + b * y->data[i]);
  return s;
}

/* ======================= IDenseVector ================================= */

int IDenseVector_Reference(IDenseVector *v) { return ++v->refcount; }
int IDenseVector_GetCapacity(const IDenseVector *v) { return v->capacity; }

void IDenseVector_DisplayNonzeros(const IDenseVector *v, OutputMode mode) {
  const int n = Count(v->size);
  for (int i = 0; i < n; ++i) {
    if (v->data[i] != 0) Output_Printf(mode, "%5d   %5d\n", i + 1, v->data[i]);
  }
}

void IDenseVector_MinusOnes(IDenseVector *v, int n) { Fill(v, n, -1); }
void IDenseVector_AppendOnes(IDenseVector *v, int k) { Append(v, k, 1); }
void IDenseVector_AppendMinusOnes(IDenseVector *v, int k) { Append(v, k, -1); }

void IDenseVector_AppendSequence(IDenseVector *v, int k, int a, int b) {
  // Widening i and a first keeps the product and the sum inside 64 bits; only the stored value
  // wraps. a = 5, b = -2, k = 3 appends 5, 3, 1.
  for (int i = 0; i < k; ++i) v->data[v->size + i] = Wrap((int64_t)a + (int64_t)i * b);
  if (k > 0) v->size += k;
}

int IDenseVector_AppendVector(IDenseVector *v, const IDenseVector *w) { return AppendVector(v, w); }

int IDenseVector_Replace(IDenseVector *v, int oldValue, int newValue) {
  return Replace(v, oldValue, newValue);
}

int IDenseVector_SubValue(IDenseVector *v, int i, int a) {
  // The new entry is stored and also returned. Going through 64 bits makes INT_MIN - 1 wrap to
  // INT_MAX instead of overflowing.
  return v->data[i - 1] = Wrap((int64_t)v->data[i - 1] - a);
}
int IDenseVector_MulValue(IDenseVector *v, int i, int a) {
  return v->data[i - 1] = Wrap((int64_t)v->data[i - 1] * a);
}
// The quotient is truncated toward zero, so -7 divided by 2 leaves -3. A zero divisor ends in the
// Error with the entry unchanged.
int IDenseVector_DivValue(IDenseVector *v, int i, int a) {
  return v->data[i - 1] = Wrap(Quotient(v->data[i - 1], a, "DivValue", __LINE__));
}
int IDenseVector_ModValue(IDenseVector *v, int i, int a) {
  return v->data[i - 1] = Wrap(Remainder(v->data[i - 1], a, "ModValue", __LINE__));
}

int IDenseVector_CountEqual(const IDenseVector *v, int a) {
  return CountIf(v, [a](int x) { return x == a; });
}
int IDenseVector_CountNotEqual(const IDenseVector *v, int a) {
  return CountIf(v, [a](int x) { return x != a; });
}
int IDenseVector_CountLess(const IDenseVector *v, int a) {
  return CountIf(v, [a](int x) { return x < a; });
}
int IDenseVector_CountLessEqual(const IDenseVector *v, int a) {
  return CountIf(v, [a](int x) { return x <= a; });
}
int IDenseVector_CountGreaterEqual(const IDenseVector *v, int a) {
  return CountIf(v, [a](int x) { return x >= a; });
}

double IDenseVector_SumAbs(const IDenseVector *v) {
  const int n = Count(v->size);
  int64_t s = 0;  // at most 2^31 * 2^31 = 2^62: no overflow
  for (int i = 0; i < n; ++i) s += Abs64(v->data[i]);
  return (double)s;
}

double IDenseVector_SumSquares(const IDenseVector *v) {
  const int n = Count(v->size);
  double s = 0.0;
  // Each product is at most 2^62 and fits in 64 bits, but the sum of two such squares may already
  // reach 2^63, so the total is kept as a double.
  for (int i = 0; i < n; ++i) s += (double)((int64_t)v->data[i] * v->data[i]);
  return s;
}

double IDenseVector_OneNorm(const IDenseVector *v) { return IDenseVector_SumAbs(v); }
double IDenseVector_TwoNorm(const IDenseVector *v) { return sqrt(IDenseVector_SumSquares(v)); }

void IDenseVector_InfNorm(int *value, int *index, const IDenseVector *v) {
  const int n = Count(v->size);
  int64_t best = 0;
  int at = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t t = Abs64(v->data[i]);
    // The at == 0 test takes the first entry unconditionally, so an all-zero vector reports index
    // 1 and only an empty one reports 0. Comparing in 64 bits lets INT_MIN rank as the largest
    // magnitude.
    if (at == 0 || t > best) {
      best = t;
      at = i + 1;
    }
  }
  *value = Wrap(best);
  *index = at;
}

int IDenseVector_InfNormValue(const IDenseVector *v) {
  int value, index;
  IDenseVector_InfNorm(&value, &index, v);
  return value;
}

void IDenseVector_MinAbs(int *value, int *index, const IDenseVector *v) {
  const int n = Count(v->size);
  if (n == 0) {
    *value = 0;
    *index = 0;
    return;
  }
  int64_t best = 0;
  int at = 1;
  for (int i = 0; i < n; ++i) {
    const int64_t t = Abs64(v->data[i]);
    // Zeros are passed over, and best == 0 means that no nonzero entry has been seen yet. [0, -4,
    // 3, -3] gives 3 at index 3, the earlier of the tie; an all-zero vector gives 0 at index 1.
    if (t != 0 && (best == 0 || t < best)) {
      best = t;
      at = i + 1;
    }
  }
  *value = Wrap(best);
  *index = at;
}

void IDenseVector_Min(int *value, int *index, const IDenseVector *v) {
  Extreme(value, index, v, [](int a, int b) { return a < b; });
}
void IDenseVector_Max(int *value, int *index, const IDenseVector *v) {
  Extreme(value, index, v, [](int a, int b) { return a > b; });
}

int IDenseVector_MinValue(const IDenseVector *x, int k) {
  return ExtremeValue<IDenseVector, int>(x, k, [](int a, int b) { return a < b; });
}
int IDenseVector_MaxValue(const IDenseVector *x, int k) {
  return ExtremeValue<IDenseVector, int>(x, k, [](int a, int b) { return a > b; });
}

int IDenseVector_MinSum(const IDenseVector *x, const IDenseVector *y, int k) {
  if (k <= 0) return 0;
  // The sums are compared before wrapping. In 32 bits INT_MAX + 1 would turn into the most
  // negative value and win wrongly as the minimum.
  int64_t best = (int64_t)x->data[0] + y->data[0];
  for (int i = 1; i < k; ++i) {
    const int64_t s = (int64_t)x->data[i] + y->data[i];
    if (s < best) best = s;
  }
  return Wrap(best);
}

int IDenseVector_MaxSum(const IDenseVector *x, const IDenseVector *y, int k) {
  if (k <= 0) return 0;
  int64_t best = (int64_t)x->data[0] + y->data[0];
  for (int i = 1; i < k; ++i) {
    const int64_t s = (int64_t)x->data[i] + y->data[i];
    if (s > best) best = s;
  }
  return Wrap(best);
}

double IDenseVector_PartialSum(const IDenseVector *x, int k) {
  int64_t s = 0;  // k < 2^31 terms of magnitude <= 2^31: fits in 63 bits
  for (int i = 0; i < k; ++i) s += x->data[i];
  return (double)s;
}

void IDenseVector_Negate(IDenseVector *v) {
  // Negation is done in 64 bits; INT_MIN wraps back to itself.
  Map1(v, v, [](int x) { return Wrap(-(int64_t)x); });
}

void IDenseVector_AddScalar(IDenseVector *dst, const IDenseVector *v, int a) {
  Map1(dst, v, [a](int x) { return Wrap((int64_t)x + a); });
}
void IDenseVector_SubScalar(IDenseVector *dst, const IDenseVector *v, int a) {
  Map1(dst, v, [a](int x) { return Wrap((int64_t)x - a); });
}

void IDenseVector_SMul(IDenseVector *dst, const IDenseVector *v, int a) {
  Map1(dst, v, [a](int x) { return Wrap((int64_t)x * a); });
}

void IDenseVector_SDiv(IDenseVector *dst, const IDenseVector *v, int a) {
  // The divisor is tested once before the loop, so the Error is raised even for an empty v and
  // before dst is touched.
  if (a == 0) Quotient(0, 0, "SDiv", __LINE__);
  Map1(dst, v, [a](int x) { return Wrap((int64_t)x / a); });
}

void IDenseVector_SMod(IDenseVector *dst, const IDenseVector *v, int a) {
  if (a == 0) Remainder(0, 0, "SMod", __LINE__);
  // Remainders keep the sign of the entry: -7 with a = 3 gives -1.
  Map1(dst, v, [a](int x) { return Wrap((int64_t)x % a); });
}

void IDenseVector_SQuotient(IDenseVector *dst, int a, const IDenseVector *v) {
  // A zero numerator gives zeros without looking at v, so zero entries raise no Error in this
  // case.
  if (a == 0) {
    IDenseVector_Zero(dst, Count(v->size));
    return;
  }
  // Each entry of v is a divisor and is tested as it is met. An Error at entry i comes after the
  // earlier entries of dst have been written.
  Map1(dst, v, [a](int x) { return Wrap(Quotient(a, x, "SQuotient", __LINE__)); });
}

void IDenseVector_SRemainder(IDenseVector *dst, int a, const IDenseVector *v) {
  if (a == 0) {
    IDenseVector_Zero(dst, Count(v->size));
    return;
  }
  Map1(dst, v, [a](int x) { return Wrap(Remainder(a, x, "SRemainder", __LINE__)); });
}

void IDenseVector_Add(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y) {
  Map2(dst, x, y, [](int a, int b) { return Wrap((int64_t)a + b); });
}
void IDenseVector_Sub(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y) {
  Map2(dst, x, y, [](int a, int b) { return Wrap((int64_t)a - b); });
}
void IDenseVector_ElementProduct(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y) {
  // The low 32 bits of the product are kept, so 65536 * 65536 gives 0.
  Map2(dst, x, y, [](int a, int b) { return Wrap((int64_t)a * b); });
}
void IDenseVector_ElementQuotient(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y) {
  Map2(dst, x, y, [](int a, int b) { return Wrap(Quotient(a, b, "ElementQuotient", __LINE__)); });
}
void IDenseVector_ElementRemainder(IDenseVector *dst, const IDenseVector *x,
                                   const IDenseVector *y) {
  Map2(dst, x, y, [](int a, int b) { return Wrap(Remainder(a, b, "ElementRemainder", __LINE__)); });
}

void IDenseVector_Axpy(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y, int a) {
  // With a = 0 the result is x alone and y is not read.
  if (a == 0) {
    IDenseVector_Clone(dst, x, NULL);
    return;
  }
  // The product is at most 2^62 in magnitude, so adding p cannot overflow 64 bits before the wrap.
  Map2(dst, x, y, [a](int p, int q) { return Wrap((int64_t)p + (int64_t)a * q); });
}

void IDenseVector_SubScaled(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y,
                            int a) {
  // x - a y directly: -a would overflow for a = INT_MIN.
  if (a == 0) {
    IDenseVector_Clone(dst, x, NULL);
    return;
  }
  Map2(dst, x, y, [a](int p, int q) { return Wrap((int64_t)p - (int64_t)a * q); });
}

void IDenseVector_LinearCombination(IDenseVector *dst, const IDenseVector *x, int a,
                                    const IDenseVector *y, int b) {
  // Settled before the branches, because the one for a = 0 takes its length from y and would
  // otherwise return entries for an empty x.
  if (x->size <= 0) {
    dst->size = 0;
    return;
  }
  if (a == 0) {
    IDenseVector_SMul(dst, y, b);
  } else if (b == 0) {
    IDenseVector_SMul(dst, x, a);
  } else if (a == 1) {
    IDenseVector_Axpy(dst, x, y, b);
  } else if (b == 1) {
    // The roles are swapped so that y is the unscaled vector: a x + y becomes y + a x. The result
    // then has y's length, so x and y are expected to be equally long.
    IDenseVector_Axpy(dst, y, x, a);
  } else {
    // With all four factors INT_MIN the sum is 2^62 + 2^62 = 2^63, one more than a signed 64-bit
    // value can hold, hence the unsigned addition.
    Map2(dst, x, y, [a, b](int p, int q) {
      // Each product fits in 63 bits; their sum is taken modulo 2^64.
      return Wrap((int64_t)((uint64_t)((int64_t)a * p) + (uint64_t)((int64_t)b * q)));
    });
  }
}

void IDenseVector_AddProduct(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                             const IDenseVector *q) {
  Map3(dst, x, p, q, [](int a, int b, int c) {
    // Only the low 32 bits matter in the end: 1 + 65536 * 65536 = 2^32 + 1 is stored as 1.
    return Wrap((int64_t)((uint64_t)(int64_t)a + (uint64_t)((int64_t)b * c)));
  });
}
void IDenseVector_SubProduct(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                             const IDenseVector *q) {
  Map3(dst, x, p, q, [](int a, int b, int c) {
    return Wrap((int64_t)((uint64_t)(int64_t)a - (uint64_t)((int64_t)b * c)));
  });
}
void IDenseVector_AddQuotient(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                              const IDenseVector *q) {
  Map3(dst, x, p, q, [](int a, int b, int c) {
    // The quotient is truncated before it is added: 1 + 7 / 2 gives 4. A zero in q raises the
    // Error after the earlier entries have been stored.
    return Wrap((int64_t)a + Quotient(b, c, "AddQuotient", __LINE__));
  });
}
void IDenseVector_SubQuotient(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                              const IDenseVector *q) {
  Map3(dst, x, p, q, [](int a, int b, int c) {
    return Wrap((int64_t)a - Quotient(b, c, "SubQuotient", __LINE__));
  });
}
void IDenseVector_AddRemainder(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                               const IDenseVector *q) {
  Map3(dst, x, p, q, [](int a, int b, int c) {
    return Wrap((int64_t)a + Remainder(b, c, "AddRemainder", __LINE__));
  });
}
void IDenseVector_SubRemainder(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                               const IDenseVector *q) {
  Map3(dst, x, p, q, [](int a, int b, int c) {
    return Wrap((int64_t)a - Remainder(b, c, "SubRemainder", __LINE__));
  });
}

void IDenseVector_Mid(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                      const IDenseVector *q) {
  // With p_i <= q_i this clamps x_i into [p_i, q_i]: x = 9, p = 0, q = 5 gives 5. Reversed bounds
  // give the same result.
  Map3(dst, x, p, q, MedianInt);
}

void IDenseVector_Add3(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y,
                       const IDenseVector *z) {
  // The first term is widened, so the whole sum runs in 64 bits and wraps once at the end; the
  // four- and five-term forms do the same.
  Map3(dst, x, y, z, [](int a, int b, int c) { return Wrap((int64_t)a + b + c); });
}

void IDenseVector_Add4(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y,
                       const IDenseVector *z, const IDenseVector *w) {
  const int n = Count(x->size);
  for (int i = 0; i < n; ++i) {
    dst->data[i] = Wrap((int64_t)x->data[i] + y->data[i] + z->data[i] + w->data[i]);
  }
  dst->size = n;
}

void IDenseVector_Add5(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y,
                       const IDenseVector *z, const IDenseVector *w, const IDenseVector *t) {
  const int n = Count(x->size);
  for (int i = 0; i < n; ++i) {
    dst->data[i] =
        Wrap((int64_t)x->data[i] + y->data[i] + z->data[i] + w->data[i] + t->data[i]);
  }
  dst->size = n;
}

void IDenseVector_SumOf(IDenseVector *dst, const IDenseVector *v, ...) {
  va_list list;
  va_start(list, v);
  // Wrapping addition gives the same result however the terms are grouped, so the groups of four
  // do not influence the sum, unlike the rounding of the double version.
  SumOf(dst, v, list, IDenseVector_Add, IDenseVector_Add3, IDenseVector_Add4, IDenseVector_Add5);
  va_end(list);
}

int IDenseVector_Equal(const IDenseVector *v, const IDenseVector *w) {
  return CompareAll(v, w, 1, [](int a, int b) { return a == b; });
}
int IDenseVector_NotEqual(const IDenseVector *v, const IDenseVector *w) {
  return 1 - IDenseVector_Equal(v, w);
}
int IDenseVector_Less(const IDenseVector *v, const IDenseVector *w) {
  return CompareAll(v, w, 0, [](int a, int b) { return a < b; });
}
int IDenseVector_Greater(const IDenseVector *v, const IDenseVector *w) {
  return CompareAll(v, w, 0, [](int a, int b) { return a > b; });
}
int IDenseVector_LessEqual(const IDenseVector *v, const IDenseVector *w) {
  return CompareAll(v, w, 1, [](int a, int b) { return a <= b; });
}
int IDenseVector_GreaterEqual(const IDenseVector *v, const IDenseVector *w) {
  return CompareAll(v, w, 1, [](int a, int b) { return a >= b; });
}

double IDenseVector_Distance(const IDenseVector *v, const IDenseVector *w) {
  const int n = Count(v->size);
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    // The difference can reach 2^32 - 1, too large for an int but exact as a double. Squaring is
    // left to doubles.
    const double d = (double)((int64_t)v->data[i] - w->data[i]);
    s += d * d;
  }
  return sqrt(s);
}

double IDenseVector_Dot(const IDenseVector *v, const IDenseVector *w) {
  const int n = Count(v->size);
  double s = 0.0;
  // The product is exact in 64 bits and may be rounded on conversion once it exceeds 2^53; the
  // running sum is a double and does not wrap.
  for (int i = 0; i < n; ++i) s += (double)((int64_t)v->data[i] * w->data[i]);
  return s;
}

double IDenseVector_DotCombination(const IDenseVector *v, const IDenseVector *x, int a,
                                   const IDenseVector *y, int b) {
  const int n = Count(v->size);
  if (n == 0 || (a == 0 && b == 0)) return 0.0;
  if (a == 0) return b * IDenseVector_Dot(v, y);
  if (b == 0) return a * IDenseVector_Dot(v, x);
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    // The coefficients become doubles before multiplying, so large products round instead of
    // wrapping as they do in LinearCombination.
    s += v->data[i] * ((double)a * x->data[i] + (double)b * y->data[i]);
  }
  return s;
}

/* ======================= AccurateSum3 ================================= */

double AccurateSum3(double a, double b, double c) {
  double t;
  // Three exchanges sort the terms so that a >= b >= c: the first two bring the largest into a,
  // the third orders the remaining pair. The sign tests below rely on this order.
  if (b > a) {
    t = a;
    a = b;
    b = t;
  }
  if (c > a) {
    t = a;
    a = c;
    c = t;
  }
  if (c > b) {
    t = b;
    b = c;
    c = t;
  }
  // With no negative term nothing cancels, and adding the smallest terms first keeps the rounding
  // error low.
  if (c >= 0.0) return (c + b) + a;
  // All terms are zero or negative, so a and b are the ones nearest to zero and again go first.
  if (a <= 0.0) return (a + b) + c;
  // Here a >= b > 0 > c. c is first added to whichever positive term leaves the smaller remainder,
  // so the cancellation happens before small parts are rounded away. For 1e16, 1, -1e16, s1 is 0
  // and the result 1; starting with b + c would lose the 1 and give 0.
  if (b > 0.0) {
    const double s1 = a + c, s2 = b + c;
    return fabs(s2) > fabs(s1) ? s1 + b : s2 + a;
  }
  // The mirrored case a > 0 > b >= c: a is paired with the negative term that cancels it best. For
  // 1e16, -1, -1e16, s2 is 0 and the result is -1.
  if (b < 0.0) {
    const double s1 = a + b, s2 = a + c;
    return fabs(s2) > fabs(s1) ? s1 + c : s2 + b;
  }
  // The middle term is zero here, so one addition, rounded once, is enough.
  return a + c;
}

}  // extern "C"
