// Sparse LU kernels: the dense finish of the factorization.  Once the
// remaining active block is dense and twice its size fits below the stacked
// factors, lu1ful factors it as a dense column-major array with lu1DPP
// (Gaussian elimination with row interchanges; negligible columns are moved
// to the end) and stacks its columns of L and rows of U like the sparse
// steps do.
//
// Every argument is passed by address and every index is 1-based (see
// factor/lusol.h).  The kernels neither allocate nor print.
#include <math.h>

#include "factor/lusol_blas.h"
#include "factor/lusol_internal.h"

// ---------------------------------------------------------------------------
// lu1DPP: factors the m by n array d (leading dimension lda) in place.  The
// multipliers are stored negated below the diagonal (row i of column k gets
// -a(i,k) / a(k,k)); the rows of earlier multipliers are not interchanged
// later.  ipvt(k) is the pivot row of step k (k for rows left without a
// pivot); a column whose remaining part is at most small is counted in
// nsing and swapped to the end, and the swap is applied to iq(1..n).
// ---------------------------------------------------------------------------
extern "C" void lu1DPP(double *d_, int *lda_, int *m_, int *n_, double *small_, int *nsing_,
                       int *ipvt_, int *iq_) {
  const int lda = *lda_, m = *m_, n = *n_;
  const double small = *small_;
  LusolInt ipvt{ipvt_}, iq{iq_};
  const int one = 1;
  // Element (i, j) of d, 1-based.
  auto D = [&](int i, int j) -> double & { return d_[(long)(j - 1) * lda + (i - 1)]; };

  int nsing = 0;
  int k = 1, last = n;
  if (m >= 1 && n >= 1) {
    for (;;) {
      LusolCheckDeadline();
      int len = m - k + 1;
      const int l = idamax_(&len, &D(k, k), &one) + k - 1;
      ipvt(k) = l;

      if (fabs(D(l, k)) <= small) {
        // Negligible column: swap it with the last column still in play.
        nsing++;
        const int jtemp = iq(last);
        iq(last) = iq(k);
        iq(k) = jtemp;
        for (int i = 1; i <= k - 1; i++) {
          const double t = D(i, k);
          D(i, k) = D(i, last);
          D(i, last) = t;
        }
        for (int i = k; i <= m; i++) {
          D(i, k) = D(i, last);
          D(i, last) = 0.0;
        }
        last--;
        if (k <= last) continue;
        break;
      }

      if (k >= m) break;  // the last row needs no elimination

      if (l != k) {
        const double t = D(l, k);
        D(l, k) = D(k, k);
        D(k, k) = t;
      }
      int below = m - k;
      const double scale = -1.0 / D(k, k);
      dscal_(&below, &scale, &D(k + 1, k), &one);
      for (int j = k + 1; j <= last; j++) {
        const double t = D(l, j);
        if (l != k) {
          D(l, j) = D(k, j);
          D(k, j) = t;
        }
        daxpy_(&below, &t, &D(k + 1, k), &one, &D(k + 1, j), &one);
      }
      k++;
      if (k > last) break;
    }
  }

  for (int kk = last + 1; kk <= m; kk++) ipvt(kk) = kk;
  *nsing_ = nsing;
}

// ---------------------------------------------------------------------------
// lu1ful: copies the remaining mleft by nleft block (rows ip(nrowu..m),
// columns iq(nrowu..n)) into d = a(lD), factors it with lu1DPP, copies it
// to a(1 .. lenD) and stacks its columns of L and rows of U below lu1 (only
// the diagonals of U at a(lena - n + k) when L and U are not kept).
// lenL and lenU grow by what is stacked; nsing returns the negligible
// columns.  ipvt is work of length m.
// ---------------------------------------------------------------------------
extern "C" void lu1ful(int *m_, int *n_, int *lena_, int *lenD_, int *lu1_, int *mleft_,
                       int *nleft_, int *nrank_, int *nrowu_, int *lenL_, int *lenU_,
                       int *nsing_, int *keepLU_, double *small_, double *a_, double *d_,
                       int *indc_, int *indr_, int *ip_, int *iq_, int *lenc_, int *lenr_,
                       int *locc_, int *ipinv_, int *ipvt_) {
  const int m = *m_, n = *n_, lena = *lena_, lenD = *lenD_, lu1 = *lu1_;
  const int mleft = *mleft_, nleft = *nleft_, nrank = *nrank_, nrowu = *nrowu_;
  const bool keepLU = *keepLU_ != 0;
  const double small = *small_;
  LusolReal a{a_};
  LusolInt indc{indc_}, indr{indr_}, ip{ip_}, iq{iq_}, lenc{lenc_}, lenr{lenr_}, locc{locc_},
      ipinv{ipinv_}, ipvt{ipvt_};
  int lenL = *lenL_, lenU = *lenU_;
  const int one = 1;

  // The lists may have moved empty rows: rebuild the inverse of ip.
  if (nrank < m) {
    for (int l = 1; l <= m; l++) ipinv(ip(l)) = l;
  }

  // The block, by columns.
  for (int l = 0; l < lenD; l++) d_[l] = 0.0;
  for (int lq = nrowu; lq <= n; lq++) {
    const int j = iq(lq);
    const int lc1 = locc(j), lc2 = lc1 + lenc(j) - 1;
    const long base = (long)(lq - nrowu) * mleft;
    for (int lc = lc1; lc <= lc2; lc++) {
      const int i = indc(lc);
      d_[base + (ipinv(i) - nrowu)] = a(lc);
    }
  }

  int nsing = 0;
  int lda = mleft, mm = mleft, nn = nleft;
  double tol = small;
  lu1DPP(d_, &lda, &mm, &nn, &tol, &nsing, ipvt_, iq.at(nrowu));

  // The factored block moves to the front of a (d lies at the end of the
  // free space, above position lenD, so the copy never overlaps).
  int count = lenD;
  dcopy_(&count, d_, &one, a_, &one);
  auto D = [&](int i, int j) -> double { return a_[(long)(j - 1) * mleft + (i - 1)]; };

  // Stack the columns of L and the rows of U going down from lu1, exactly
  // as the sparse steps do; the row interchanges are applied to ip step by
  // step, so the rows of column k of L are those in force after step k.
  const int ipbase = nrowu - 1;
  const int kmax = mleft < nleft ? mleft : nleft;
  int lu = lu1;
  for (int k = 1; k <= kmax; k++) {
    const int l1 = ipbase + k;
    const int l2 = ipbase + ipvt(k);
    if (l1 != l2) {
      const int t = ip(l1);
      ip(l1) = ip(l2);
      ip(l2) = t;
    }
    const int ibest = ip(l1);
    const int jbest = iq(l1);

    if (keepLU) {
      int nrowd = 1;
      for (int i = k + 1; i <= mleft; i++) {
        const double ai = D(i, k);
        if (fabs(ai) > small) {
          nrowd++;
          lu--;
          a(lu) = ai;
          indc(lu) = ip(ipbase + i);
          indr(lu) = ibest;
        }
      }
      // Backwards, so that the diagonal (always kept) ends up first.
      int ncold = 0;
      for (int j = nleft; j >= k; j--) {
        const double aj = D(k, j);
        if (fabs(aj) > small || j == k) {
          ncold++;
          lu--;
          a(lu) = aj;
          indr(lu) = iq(ipbase + j);
        }
      }
      lenr(ibest) = -ncold;
      lenc(jbest) = -nrowd;
      lenL += nrowd - 1;
      lenU += ncold;
    } else {
      a(lena - n + ipbase + k) = D(k, k);
    }
  }

  *lenL_ = lenL;
  *lenU_ = lenU;
  *nsing_ = nsing;
}
