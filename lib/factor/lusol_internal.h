/* Private helpers shared by the sparse LU kernels (lusol_*.cpp): 1-based
   array views and the helpers of one kernel module that another module
   calls.  Nothing here is used outside lib/factor/lusol_*.cpp. */
#ifndef TOLMIR_FACTOR_LUSOL_INTERNAL_H
#define TOLMIR_FACTOR_LUSOL_INTERNAL_H

#include "factor/lusol.h"

/* A 1-based view of a caller-owned array: x(l) is p[l - 1].  Trivially
   destructible, so it may live in frames that an interrupt jump crosses.
   Always inlined, so that debug builds stay fast enough for the tests. */
template <class T>
struct LusolArray {
  T *p;
  __attribute__((always_inline)) T &operator()(int l) const { return p[l - 1]; }
  /* The sub-array that starts at element l (1-based view of x(l), x(l+1), ...). */
  __attribute__((always_inline)) T *at(int l) const { return p + (l - 1); }
};

typedef LusolArray<double> LusolReal;
typedef LusolArray<int> LusolInt;

/* fmax of two magnitudes (non-negative or NaN), in line and without
   branches where the machine has SSE2: the larger one, a NaN operand giving
   the other, as fmax gives (the library call costs more than the
   comparison in the loops over every element). */
#if defined(__SSE2__)
#include <emmintrin.h>
static inline double LusolMaxMagnitude(double x, double y) {
  const __m128d vx = _mm_set_sd(x), vy = _mm_set_sd(y);
  const __m128d larger = _mm_max_sd(vy, vx);     /* y > x ? y : x; x if y is a NaN */
  const __m128d xNaN = _mm_cmpunord_sd(vx, vx);  /* all ones when x is a NaN */
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(xNaN, vy), _mm_andnot_pd(xNaN, larger)));
}
#else
static inline double LusolMaxMagnitude(double x, double y) { return (x < y || x != x) ? y : x; }
#endif

/* Swaps the elements at l and lc1 (a value and its index in ind). */
static inline void LusolSwapElements(LusolReal a, LusolInt ind, int lc1, int l) {
  const double value = a(l);
  a(l) = a(lc1);
  a(lc1) = value;
  const int index = ind(l);
  ind(l) = ind(lc1);
  ind(lc1) = index;
}

/* Scans of the kernels, a few elements at a time where the machine has
   vector instructions (SSE2).  Each returns what the plain loop returns,
   so the factors do not depend on which is used; LUSOL_LINEAR_COLUMN_SEARCH
   (defined before this header is first included) selects the plain loops.
   static: a copy built with the plain loops may live in the same program. */
#if defined(__SSE2__) && !defined(LUSOL_LINEAR_COLUMN_SEARCH)
#include <emmintrin.h>
#define LUSOL_VECTOR_SCANS 1
#endif

/* The first k in 0..count-1 with p[k] == x, else count (0-based). */
static inline int LusolFindIndex(const int *p, int count, int x) {
  int k = 0;
#ifdef LUSOL_VECTOR_SCANS
  const __m128i key = _mm_set1_epi32(x);
  for (; k + 8 <= count; k += 8) {
    const __m128i lo = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(p + k)), key);
    const __m128i hi = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(p + k + 4)), key);
    const int mask = _mm_movemask_ps(_mm_castsi128_ps(lo)) |
                     (_mm_movemask_ps(_mm_castsi128_ps(hi)) << 4);
    if (mask != 0) return k + __builtin_ctz((unsigned)mask);
  }
#endif
  while (k < count && p[k] != x) k++;
  return k;
}

/* The largest of start and |p[k]|, k = 0..count-1, passing over NaNs (as
   the plain loop "if (|p[k]| > max) max = |p[k]|" does); start is not a
   NaN. */
static inline double LusolMaxAbs(const double *p, int count, double start) {
  int k = 0;
  double big = start;
#ifdef LUSOL_VECTOR_SCANS
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  __m128d m0 = _mm_set1_pd(start), m1 = m0;
  for (; k + 4 <= count; k += 4) {
    /* maxpd returns its second operand when the first is a NaN. */
    m0 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(p + k), magnitude), m0);
    m1 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(p + k + 2), magnitude), m1);
  }
  m0 = _mm_max_pd(m0, m1);
  const double lanes[2] = {_mm_cvtsd_f64(m0), _mm_cvtsd_f64(_mm_unpackhi_pd(m0, m0))};
  big = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
#endif
  for (; k < count; k++) {
    const double t = p[k] < 0.0 ? -p[k] : p[k];
    if (t > big) big = t;
  }
  return big;
}

/* The first k in 0..count-1 with |p[k]| == value, else count. */
static inline int LusolFindAbs(const double *p, int count, double value) {
  int k = 0;
#ifdef LUSOL_VECTOR_SCANS
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  const __m128d key = _mm_set1_pd(value);
  for (; k + 4 <= count; k += 4) {
    const __m128d lo = _mm_cmpeq_pd(_mm_and_pd(_mm_loadu_pd(p + k), magnitude), key);
    const __m128d hi = _mm_cmpeq_pd(_mm_and_pd(_mm_loadu_pd(p + k + 2), magnitude), key);
    const int mask = _mm_movemask_pd(lo) | (_mm_movemask_pd(hi) << 2);
    if (mask != 0) return k + __builtin_ctz((unsigned)mask);
  }
#endif
  while (k < count && (p[k] < 0.0 ? -p[k] : p[k]) != value) k++;
  return k;
}

/* One interrupt check of the kernels: with a jump buffer registered and an
   interrupt pending it does not return; otherwise the status is ignored. */
void LusolCheckInterrupt(void);
/* The check of the factorization kernels: the interrupt check, and with a
   jump buffer registered the running solve's deadline as well (see
   Interrupt_CheckDeadline): once it has passed the check does not return. */
void LusolCheckDeadline(void);

TOLMIR_BEGIN_C

/* One pass of the Gaussian elimination over the columns of the pivot row
   (lusol_elimination.cpp); lfirst returns 0 when done, else the position
   of the pivot row to resume at after a compression of the column file. */
void lu1gau(int *m, int *melim, int *ncold, int *nspare, double *small,
            int *lpivc1, int *lpivc2, int *lfirst, int *lpivr2, int *lfree,
            int *minfre, int *ilast, int *jlast, int *lrow, int *lcol,
            int *lu, int *nfill, double *a, int *indc, int *indr, int *lenc,
            int *lenr, int *locc, int *locr, int *mark, double *al,
            int *markl, double *au, int *ifill, int *jfill);

/* Inserts the pending fill of one elimination step into the row file. */
void lu1pen(int *m, int *melim, int *ncold, int *nspare, int *ilast,
            int *lpivc1, int *lpivc2, int *lpivr1, int *lpivr2, int *lrow,
            int *lenc, int *lenr, int *locc, int *locr, int *indc, int *indr,
            int *ifill, int *jfill);

TOLMIR_END_C

#endif
