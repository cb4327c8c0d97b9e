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

/* One interrupt check of the kernels: with a jump buffer registered and an
   interrupt pending it does not return; otherwise the status is ignored. */
void LusolCheckInterrupt(void);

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
