/* Further operations on DenseVector (doubles) and IDenseVector (32-bit
   ints) for the plug-ins' numerical modules, beyond the container core
   (core/dense_vector.h, core/idense_vector.h), and AccurateSum3.

   Conventions of the whole family:
   - Elements are addressed 1-based.
   - Destination first.  The count n is the size of the first source (0
     when that is negative); the destination's size becomes n; an empty
     first source gives an empty destination and reads nothing else.  The
     destination may be any of the sources (each element is read before the
     same element is written).
   - No operation allocates or grows a capacity: the caller sizes the
     destination.  Appends write after the current size without a capacity
     test.
   - Arguments named "array" (p, q, w, l, u, ...) are vectors of which only
     the data is read: their size is not looked at and must be at least n.
   - Integer arithmetic is done in 64 bits and the result stored in the
     32-bit element modulo 2^32.  That equals 32-bit arithmetic wherever
     nothing overflows and is defined where it would: -INT_MIN (Negate, SMul
     and SDiv by -1, LinearCombination and Axpy with -1) and INT_MIN / -1
     are INT_MIN, INT_MIN mod -1 is 0.  Absolute values are taken in 64 bits:
     SumAbs, OneNorm, TwoNorm, SumSquares and Dot return exact 64-bit
     integers converted to double (|INT_MIN| = 2147483648); the int-valued
     InfNorm, InfNormValue and MinAbs report |INT_MIN| as INT_MIN (the
     2^31 wrapped), having compared it as the largest magnitude.
   - Integer division and remainder truncate toward zero (the remainder has
     the dividend's sign).  A divisor 0 is the internal Error
     "IDenseVector(<line>): <operation>: division by zero" (does not return).
   - Double comparisons are IEEE: a NaN equals nothing, -0.0 equals 0.0. */
#ifndef TOLMIR_EXTRA_VECTOR_OPERATIONS_H
#define TOLMIR_EXTRA_VECTOR_OPERATIONS_H

#include "tolmir_config.h"
#include "tolmir_output.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"

TOLMIR_BEGIN_C

/* ======================= DenseVector ================================== */

/* Reference count + 1; returns the new count. */
int DenseVector_Reference(DenseVector *v);
int DenseVector_GetCapacity(const DenseVector *v);
/* One line "%5d   %20.19e\n" (index, value) per entry that is not 0.0 (a
   NaN is printed, -0.0 is not), through Output_Printf with the mode. */
void DenseVector_DisplayNonzeros(const DenseVector *v, OutputMode mode);
/* Size n, every entry -1.0. */
void DenseVector_MinusOnes(DenseVector *v, int n);
/* Size n, entry i = a + (i - 1) * b; b = 0 is DenseVector_Fill. */
void DenseVector_Sequence(DenseVector *v, int n, double a, double b);
/* Append k entries 1.0 / -1.0. */
void DenseVector_AppendOnes(DenseVector *v, int k);
void DenseVector_AppendMinusOnes(DenseVector *v, int k);
/* Appends a, a + b, ..., a + (k - 1) b (b = 0: k copies of a); returns the
   next term a + k b, or 0.0 when b = 0 or k <= 0. */
double DenseVector_AppendSequence(DenseVector *v, int k, double a, double b);
/* Appends the entries of w (w may be v: its entries before the call);
   returns the new size. */
int DenseVector_AppendVector(DenseVector *v, const DenseVector *w);
/* Every entry == oldValue becomes newValue; returns how many (a NaN never
   matches; -0.0 and 0.0 match each other). */
int DenseVector_Replace(DenseVector *v, double oldValue, double newValue);
/* Entry i += 1.0, -= 1.0. */
void DenseVector_Increment(DenseVector *v, int i);
void DenseVector_Decrement(DenseVector *v, int i);
/* Entry i = v_i / a. */
void DenseVector_DivValue(DenseVector *v, int i, double a);
/* Entries == a, != a, < a, <= a, >= a, > a (a NaN entry counts only as
   not equal). */
int DenseVector_CountEqual(const DenseVector *v, double a);
int DenseVector_CountNotEqual(const DenseVector *v, double a);
int DenseVector_CountLess(const DenseVector *v, double a);
int DenseVector_CountLessEqual(const DenseVector *v, double a);
int DenseVector_CountGreaterEqual(const DenseVector *v, double a);
int DenseVector_CountGreater(const DenseVector *v, double a);
/* Plain sums in index order; 0.0 for an empty vector.  OneNorm = SumAbs;
   InfNormValue = the value of DenseVector_InfNorm. */
double DenseVector_Sum(const DenseVector *v);
double DenseVector_SumAbs(const DenseVector *v);
double DenseVector_OneNorm(const DenseVector *v);
double DenseVector_InfNormValue(const DenseVector *v);
/* Smallest (largest) entry and its index, the first of equals; 0.0 and 0
   for an empty vector.  Strictly smaller (larger) entries replace, so a NaN
   is never taken unless it is entry 1, and then it stays. */
void DenseVector_Min(double *value, int *index, const DenseVector *v);
void DenseVector_Max(double *value, int *index, const DenseVector *v);
/* Smallest (largest) of the first k entries of the array; 0.0 for k <= 0. */
double DenseVector_MinValue(const DenseVector *x, int k);
double DenseVector_MaxValue(const DenseVector *x, int k);
/* Smallest (largest) x_i + y_i over i = 1 .. k; 0.0 for k <= 0. */
double DenseVector_MinSum(const DenseVector *x, const DenseVector *y, int k);
double DenseVector_MaxSum(const DenseVector *x, const DenseVector *y, int k);
/* Sum of the first k entries; 0.0 for k <= 0. */
double DenseVector_PartialSum(const DenseVector *x, int k);
/* v_i = 1 / v_i in place. */
void DenseVector_Invert(DenseVector *v);
/* dst_i = v_i + a, v_i - a (a = 0.0: a copy). */
void DenseVector_AddScalar(DenseVector *dst, const DenseVector *v, double a);
void DenseVector_SubScalar(DenseVector *dst, const DenseVector *v, double a);
/* dst_i = v_i / a (a = 1.0 copies, a = -1.0 negates by the sign bit). */
void DenseVector_SDiv(DenseVector *dst, const DenseVector *v, double a);
/* dst_i = a / v_i (a = 0.0 gives zeros, even where v_i is 0 or NaN). */
void DenseVector_SQuotient(DenseVector *dst, double a, const DenseVector *v);
/* dst_i = a when a < v_i (MinScalar) / a > v_i (MaxScalar), else v_i: a
   NaN on either side gives v_i. */
void DenseVector_MinScalar(DenseVector *dst, const DenseVector *v, double a);
void DenseVector_MaxScalar(DenseVector *dst, const DenseVector *v, double a);
/* dst_i = min / max of abs(x_i) and abs(y_i); n = size of y; the array x. */
void DenseVector_ElementMinAbs(DenseVector *dst, const DenseVector *y, const DenseVector *x);
void DenseVector_ElementMaxAbs(DenseVector *dst, const DenseVector *y, const DenseVector *x);
/* dst = x - a y (DenseVector_Axpy with -a). */
void DenseVector_SubScaled(DenseVector *dst, const DenseVector *x, const DenseVector *y, double a);
/* dst_i = x_i + p_i q_i, x_i - p_i q_i, x_i + p_i / q_i, x_i - p_i / q_i. */
void DenseVector_AddProduct(DenseVector *dst, const DenseVector *x, const DenseVector *p,
                            const DenseVector *q);
void DenseVector_SubProduct(DenseVector *dst, const DenseVector *x, const DenseVector *p,
                            const DenseVector *q);
void DenseVector_AddQuotient(DenseVector *dst, const DenseVector *x, const DenseVector *p,
                             const DenseVector *q);
void DenseVector_SubQuotient(DenseVector *dst, const DenseVector *x, const DenseVector *p,
                             const DenseVector *q);
/* n = size of d.  dst_i = 0 when l_i >= x_i and d_i <= 0, or x_i >= u_i and
   d_i >= 0; otherwise median(l_i, x_i + d_i, u_i) - x_i: the step from x to
   the projection of x + d onto the box. */
void DenseVector_ProjectedStep(DenseVector *dst, const DenseVector *d, const DenseVector *x,
                               const DenseVector *l, const DenseVector *u);
/* n = size of d.  dst_i = 0 when l_i >= x_i and d_i <= 0; else min(d_i, 0)
   when x_i >= u_i; else d_i. */
void DenseVector_FreeDirection(DenseVector *dst, const DenseVector *d, const DenseVector *x,
                               const DenseVector *l, const DenseVector *u);
/* dst = v + the vectors of the null-terminated list that follows (the list
   is read in groups of four, each added with Add, Add3, Add4 or Add5, left
   to right).  A null or empty v gives an empty dst and reads no list. */
void DenseVector_SumOf(DenseVector *dst, const DenseVector *v, ...);
/* dst = x + y + z (+ w (+ t)), added left to right. */
void DenseVector_Add3(DenseVector *dst, const DenseVector *x, const DenseVector *y,
                      const DenseVector *z);
void DenseVector_Add4(DenseVector *dst, const DenseVector *x, const DenseVector *y,
                      const DenseVector *z, const DenseVector *w);
void DenseVector_Add5(DenseVector *dst, const DenseVector *x, const DenseVector *y,
                      const DenseVector *z, const DenseVector *w, const DenseVector *t);
/* Comparisons of v with the array w over v's size, 1 or 0.  When v is empty
   or w shares v's data: Equal, LessEqual and GreaterEqual give 1, Less and
   Greater 0 (so a vector with a NaN equals itself, not a copy of itself).
   NotEqual = 1 - Equal. */
int DenseVector_Equal(const DenseVector *v, const DenseVector *w);
int DenseVector_NotEqual(const DenseVector *v, const DenseVector *w);
int DenseVector_Less(const DenseVector *v, const DenseVector *w);
int DenseVector_Greater(const DenseVector *v, const DenseVector *w);
int DenseVector_LessEqual(const DenseVector *v, const DenseVector *w);
int DenseVector_GreaterEqual(const DenseVector *v, const DenseVector *w);
/* v'(a x + b y): 0.0 when a = b = 0 or v is empty; b v'y when a = 0;
   a v'x when b = 0. */
double DenseVector_DotCombination(const DenseVector *v, const DenseVector *x, double a,
                                  const DenseVector *y, double b);

/* ======================= IDenseVector ================================= */

int IDenseVector_Reference(IDenseVector *v);
int IDenseVector_GetCapacity(const IDenseVector *v);
/* One line "%5d   %5d\n" (index, value) per nonzero entry. */
void IDenseVector_DisplayNonzeros(const IDenseVector *v, OutputMode mode);
void IDenseVector_MinusOnes(IDenseVector *v, int n);
void IDenseVector_AppendOnes(IDenseVector *v, int k);
void IDenseVector_AppendMinusOnes(IDenseVector *v, int k);
/* Appends a, a + b, ..., a + (k - 1) b. */
void IDenseVector_AppendSequence(IDenseVector *v, int k, int a, int b);
/* Appends the entries of w; returns the new size. */
int IDenseVector_AppendVector(IDenseVector *v, const IDenseVector *w);
int IDenseVector_Replace(IDenseVector *v, int oldValue, int newValue);
/* Entry i -= a, *= a, /= a, mod a; each returns the new value. */
int IDenseVector_SubValue(IDenseVector *v, int i, int a);
int IDenseVector_MulValue(IDenseVector *v, int i, int a);
int IDenseVector_DivValue(IDenseVector *v, int i, int a);
int IDenseVector_ModValue(IDenseVector *v, int i, int a);
int IDenseVector_CountEqual(const IDenseVector *v, int a);
int IDenseVector_CountNotEqual(const IDenseVector *v, int a);
int IDenseVector_CountLess(const IDenseVector *v, int a);
int IDenseVector_CountLessEqual(const IDenseVector *v, int a);
int IDenseVector_CountGreaterEqual(const IDenseVector *v, int a);
/* Sums of abs(v_i) and of v_i^2, exact in 64 bits, as doubles; OneNorm =
   SumAbs, TwoNorm = sqrt(SumSquares). */
double IDenseVector_SumAbs(const IDenseVector *v);
double IDenseVector_SumSquares(const IDenseVector *v);
double IDenseVector_OneNorm(const IDenseVector *v);
double IDenseVector_TwoNorm(const IDenseVector *v);
/* Largest abs(v_i) and its index (first of equals); 0 and 0 when empty. */
void IDenseVector_InfNorm(int *value, int *index, const IDenseVector *v);
int IDenseVector_InfNormValue(const IDenseVector *v);
/* Smallest nonzero abs(v_i) and its index: from the first nonzero entry,
   strictly smaller nonzero ones replace; 0 and 0 when empty; 0 and 1 when
   every entry is 0. */
void IDenseVector_MinAbs(int *value, int *index, const IDenseVector *v);
/* Smallest (largest) entry and its index (first of equals); 0 and 0. */
void IDenseVector_Min(int *value, int *index, const IDenseVector *v);
void IDenseVector_Max(int *value, int *index, const IDenseVector *v);
int IDenseVector_MinValue(const IDenseVector *x, int k);
int IDenseVector_MaxValue(const IDenseVector *x, int k);
/* Extreme x_i + y_i over the first k (compared in 64 bits); 0 for k <= 0. */
int IDenseVector_MinSum(const IDenseVector *x, const IDenseVector *y, int k);
int IDenseVector_MaxSum(const IDenseVector *x, const IDenseVector *y, int k);
double IDenseVector_PartialSum(const IDenseVector *x, int k);
void IDenseVector_Negate(IDenseVector *v);
void IDenseVector_AddScalar(IDenseVector *dst, const IDenseVector *v, int a);
void IDenseVector_SubScalar(IDenseVector *dst, const IDenseVector *v, int a);
/* dst_i = a v_i (0 zero-fills, 1 copies, -1 negates). */
void IDenseVector_SMul(IDenseVector *dst, const IDenseVector *v, int a);
/* dst_i = v_i / a (1 copies, -1 negates), v_i mod a (1 gives zeros). */
void IDenseVector_SDiv(IDenseVector *dst, const IDenseVector *v, int a);
void IDenseVector_SMod(IDenseVector *dst, const IDenseVector *v, int a);
/* dst_i = a / v_i, a mod v_i (a = 0 gives zeros without dividing). */
void IDenseVector_SQuotient(IDenseVector *dst, int a, const IDenseVector *v);
void IDenseVector_SRemainder(IDenseVector *dst, int a, const IDenseVector *v);
void IDenseVector_Add(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y);
void IDenseVector_Sub(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y);
void IDenseVector_ElementProduct(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y);
void IDenseVector_ElementQuotient(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y);
void IDenseVector_ElementRemainder(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y);
/* dst = x + a y (0 copies x); SubScaled: x - a y. */
void IDenseVector_Axpy(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y, int a);
void IDenseVector_SubScaled(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y, int a);
/* dst = a x + b y, tested in this order: x empty gives an empty dst; a = 0
   is SMul(y, b); b = 0 SMul(x, a); a = 1 Axpy(x, y, b); b = 1 Axpy(y, x, a). */
void IDenseVector_LinearCombination(IDenseVector *dst, const IDenseVector *x, int a,
                                    const IDenseVector *y, int b);
/* dst_i = x_i + p_i q_i, x_i - p_i q_i, x_i + p_i / q_i, x_i - p_i / q_i,
   x_i + p_i mod q_i, x_i - p_i mod q_i. */
void IDenseVector_AddProduct(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                             const IDenseVector *q);
void IDenseVector_SubProduct(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                             const IDenseVector *q);
void IDenseVector_AddQuotient(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                              const IDenseVector *q);
void IDenseVector_SubQuotient(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                              const IDenseVector *q);
void IDenseVector_AddRemainder(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                               const IDenseVector *q);
void IDenseVector_SubRemainder(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                               const IDenseVector *q);
/* dst_i = the median of x_i, p_i and q_i. */
void IDenseVector_Mid(IDenseVector *dst, const IDenseVector *x, const IDenseVector *p,
                      const IDenseVector *q);
void IDenseVector_SumOf(IDenseVector *dst, const IDenseVector *v, ...);
void IDenseVector_Add3(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y,
                       const IDenseVector *z);
void IDenseVector_Add4(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y,
                       const IDenseVector *z, const IDenseVector *w);
void IDenseVector_Add5(IDenseVector *dst, const IDenseVector *x, const IDenseVector *y,
                       const IDenseVector *z, const IDenseVector *w, const IDenseVector *t);
int IDenseVector_Equal(const IDenseVector *v, const IDenseVector *w);
int IDenseVector_NotEqual(const IDenseVector *v, const IDenseVector *w);
int IDenseVector_Less(const IDenseVector *v, const IDenseVector *w);
int IDenseVector_Greater(const IDenseVector *v, const IDenseVector *w);
int IDenseVector_LessEqual(const IDenseVector *v, const IDenseVector *w);
int IDenseVector_GreaterEqual(const IDenseVector *v, const IDenseVector *w);
/* 2-norm of v - w (differences exact in 64 bits). */
double IDenseVector_Distance(const IDenseVector *v, const IDenseVector *w);
/* Sum of the 64-bit products v_i w_i, accumulated as a double. */
double IDenseVector_Dot(const IDenseVector *v, const IDenseVector *w);
/* v'(a x + b y) in double arithmetic; 0.0 when a = b = 0 or v is empty;
   b v'y when a = 0; a v'x when b = 0. */
double IDenseVector_DotCombination(const IDenseVector *v, const IDenseVector *x, int a,
                                   const IDenseVector *y, int b);

/* ======================= AccurateSum3 ================================= */

/* a + b + c summed in an order that limits cancellation: the values are
   sorted a >= b >= c; all non-negative: (c + b) + a; all non-positive:
   (a + b) + c; mixed signs: the two sums of b (b > 0: with c and of a with
   c; b < 0: with a and of a with c) are formed and the smaller in magnitude
   gets the remaining value added; b = 0: a + c. */
double AccurateSum3(double a, double b, double c);

TOLMIR_END_C

#endif
