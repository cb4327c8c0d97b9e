// Sparse LU kernels: the Markowitz pivot search (lu1mar) and its helpers:
// column tops (lu1mxc), the largest column top (lu2max) and the unit
// columns of slacks (lu1slk).
//
// Every argument is passed by address and every index is 1-based (see
// factor/lusol.h).  The kernels neither allocate nor print.
#include <math.h>

#include "factor/lusol_internal.h"

namespace {

// Stability test and ratio of one candidate a(lc) of column j (top at lc1,
// length len, top magnitude amax).  Returns false when the candidate fails
// the threshold test; otherwise aij is its magnitude and cmax the ratio
// used by the tie-break (largest other element / amax for the top, amax /
// aij for any other element).
inline bool Candidate(const LusolReal &a, int lc, int lc1, int len, double amax, bool tcp,
                      double aijtol, double Ltol, double *aij, double *cmax) {
  if (lc == lc1) {
    *aij = amax;
    double other = 0.0;
    for (int l = lc1 + 1; l <= lc1 + len - 1; l++) other = LusolMaxMagnitude(other, fabs(a(l)));
    *cmax = other / amax;
    return true;
  }
  const double value = fabs(a(lc));
  if (tcp) {
    if (value < aijtol) return false;
  } else {
    if (value * Ltol < amax) return false;
  }
  *aij = value;
  *cmax = amax / value;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// lu1mar: Markowitz search for a pivot (ibest, jbest) minimising
// (r - 1)(c - 1) over at most maxcol columns and maxrow rows of the shortest
// classes, subject to the threshold test (partial: |aij| Ltol >= the column
// top; complete: |aij| >= aijtol).  mbest is the count of the chosen pivot;
// ibest = jbest = 0 and mbest = -1 when none was found.
// ---------------------------------------------------------------------------
extern "C" void lu1mar(int *m_, int *n_, int *lena_, int *maxmn_, int *tcp_, double *aijtol_,
                       double *Ltol_, int *maxcol_, int *maxrow_, int *ibest_, int *jbest_,
                       int *mbest_, double *a_, int *indc_, int *indr_, int *ip_, int *iq_,
                       int *lenc_, int *lenr_, int *locc_, int *locr_, int *iploc_,
                       int *iqloc_) {
  (void)lena_;
  const int m = *m_, n = *n_, maxmn = *maxmn_;
  const bool tcp = *tcp_ != 0;
  const double aijtol = *aijtol_, Ltol = *Ltol_;
  const int maxcol = *maxcol_, maxrow = *maxrow_;
  LusolReal a{a_};
  LusolInt indc{indc_}, indr{indr_}, ip{ip_}, iq{iq_}, lenc{lenc_}, lenr{lenr_}, locc{locc_},
      locr{locr_}, iploc{iploc_}, iqloc{iqloc_};

  const double gamma = 2.0;
  double abest = 0.0, lbest = 0.0;
  int ibest = 0, jbest = 0, kbest = maxmn + 1, mbest = -1;
  int ncol = 0, nrow = 0;

  // Takes the candidate (i, j) with Markowitz factors nz1 and len1 when it
  // beats the best so far; returns true when it was taken.
  auto consider = [&](int i, int j, int nz1, int len1, double aij, double cmax) -> bool {
    const int merit = nz1 * len1;
    if (merit == mbest) {
      if (lbest <= gamma && cmax <= gamma) {
        if (abest >= aij) return false;
      } else {
        if (lbest <= cmax) return false;
      }
    }
    ibest = i;
    jbest = j;
    kbest = len1;
    mbest = merit;
    abest = aij;
    lbest = cmax;
    return true;
  };

  if (maxmn >= 1) {
    for (int nz = 1; nz <= maxmn; nz++) {
      const int nz1 = nz - 1;
      if (kbest <= nz1) break;

      // Columns of length nz.
      if (!(ibest > 0 && ncol >= maxcol) && nz <= m) {
        const int lq1 = iqloc(nz);
        const int lq2 = nz < m ? iqloc(nz + 1) - 1 : n;
        for (int lq = lq1; lq <= lq2; lq++) {
          ncol++;
          const int j = iq(lq);
          const int lc1 = locc(j), lc2 = lc1 + nz - 1;
          const double amax = fabs(a(lc1));
          if (!(tcp && amax < aijtol)) {
            for (int lc = lc1; lc <= lc2; lc++) {
              const int i = indc(lc);
              const int len1 = lenr(i) - 1;
              if (len1 > kbest) continue;
              double aij, cmax;
              if (!Candidate(a, lc, lc1, nz, amax, tcp, aijtol, Ltol, &aij, &cmax)) continue;
              if (consider(i, j, nz1, len1, aij, cmax) && nz == 1) goto done;
            }
          }
          if (ibest > 0 && ncol >= maxcol) break;
        }
      }

      if (kbest <= nz) break;

      // Rows of length nz.
      if (!(ibest > 0 && nrow >= maxrow) && nz <= n) {
        const int lp1 = iploc(nz);
        const int lp2 = nz < n ? iploc(nz + 1) - 1 : m;
        for (int lp = lp1; lp <= lp2; lp++) {
          nrow++;
          const int i = ip(lp);
          const int lr1 = locr(i), lr2 = lr1 + nz - 1;
          for (int lr = lr1; lr <= lr2; lr++) {
            const int j = indr(lr);
            const int len1 = lenc(j) - 1;
            if (len1 > kbest) continue;
            const int lc1 = locc(j), lc2 = lc1 + len1;
            const double amax = fabs(a(lc1));
            const int lc = lc1 + LusolFindIndex(indc.at(lc1), lc2 - lc1 + 1, i);
            if (lc > lc2) continue;  // not reached with consistent files
            double aij, cmax;
            if (!Candidate(a, lc, lc1, len1 + 1, amax, tcp, aijtol, Ltol, &aij, &cmax)) continue;
            if (tcp && aij < aijtol) continue;
            if (consider(i, j, nz1, len1, aij, cmax) && nz == 1) goto done;
          }
          if (ibest > 0 && nrow >= maxrow) break;
        }
      }

      if (ibest > 0 && nrow >= maxrow && ncol >= maxcol) break;
      if (ibest > 0) kbest = mbest / nz;
    }
  }

done:
  *ibest_ = ibest;
  *jbest_ = jbest;
  *mbest_ = mbest;
}

// ---------------------------------------------------------------------------
// lu1mxc: for each column j = q(k), k = k1..k2, moves its element of largest
// magnitude (the first of equal maxima) to the top of the column.
// ---------------------------------------------------------------------------
extern "C" void lu1mxc(int *k1_, int *k2_, int *q_, double *a_, int *indc_, int *lenc_,
                       int *locc_) {
  const int k1 = *k1_, k2 = *k2_;
  LusolInt q{q_}, indc{indc_}, lenc{lenc_}, locc{locc_};
  LusolReal a{a_};
  for (int k = k1; k <= k2; k++) {
    const int j = q(k);
    const int len = lenc(j);
    if (len <= 0) continue;
    // The search is done in line: columns are short, and a library call
    // per column costs more than the search.  The element taken is the
    // first of the largest magnitudes after the top that exceeds the top's
    // (NaNs are passed over; a NaN top stays).
    const int lc1 = locc(j);
    int l = lc1;
    const double amax = fabs(a(lc1));
    if (len > 1 && amax == amax) {
      const double big = LusolMaxAbs(a.at(lc1 + 1), len - 1, amax);
      if (big > amax) l = lc1 + 1 + LusolFindAbs(a.at(lc1 + 1), len - 1, big);
    }
    if (l > lc1) LusolSwapElements(a, indc, lc1, l);
  }
}

// ---------------------------------------------------------------------------
// lu2max: the largest column top |a(locc(j))| over j = q(k), k = k1..k2
// (the first of equal values), with its column jmax and row imax.  Nothing
// is returned when k1 > k2.
// ---------------------------------------------------------------------------
extern "C" void lu2max(int *k1_, int *k2_, int *q_, double *a_, int *indc_, int *locc_,
                       double *aijmax_, int *imax_, int *jmax_) {
  const int k1 = *k1_, k2 = *k2_;
  if (k1 > k2) return;
  LusolInt q{q_}, indc{indc_}, locc{locc_};
  LusolReal a{a_};
  double aijmax = -1.0;
  int imax = 0, jmax = 0;
  for (int k = k1; k <= k2; k++) {
    const int j = q(k);
    const int lc = locc(j);
    const double amax = fabs(a(lc));
    if (amax > aijmax) {
      aijmax = amax;
      imax = indc(lc);
      jmax = j;
    }
  }
  *aijmax_ = aijmax;
  *imax_ = imax;
  *jmax_ = jmax;
}

// ---------------------------------------------------------------------------
// lu1slk: w(1:n) = 0, then w(j) = 1 for every column of length 1 whose value
// has magnitude exactly 1 (the column of a slack).
// ---------------------------------------------------------------------------
extern "C" void lu1slk(int *m_, int *n_, int *lena_, int *iq_, int *iqloc_, double *a_,
                       int *locc_, double *w_) {
  (void)lena_;
  const int m = *m_, n = *n_;
  LusolInt iq{iq_}, iqloc{iqloc_}, locc{locc_};
  LusolReal a{a_}, w{w_};
  for (int j = 1; j <= n; j++) w(j) = 0.0;
  if (m < 1) return;
  const int lq1 = iqloc(1);
  const int lq2 = m > 1 ? iqloc(2) - 1 : n;
  for (int lq = lq1; lq <= lq2; lq++) {
    const int j = iq(lq);
    if (fabs(a(locc(j))) == 1.0) w(j) = 1.0;
  }
}
