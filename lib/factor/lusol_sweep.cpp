// Sparse LU kernels: the forward sweep of the column replacement (lu7for).
// After the replacement has rotated the pivot order, row ip(klast) of U is
// a spike with elements in columns that precede position klast; the sweep
// eliminates them with the rows ip(kfirst .. klast - 1), interchanging rows
// where that keeps the multipliers below Ltol2, and appends the multipliers
// to L.  The column order is never changed.
//
// Every argument is passed by address and every index is 1-based (see
// factor/lusol.h).  The kernels neither allocate nor print.
#include <math.h>

#include "factor/lusol_internal.h"

// ---------------------------------------------------------------------------
// lu7for: inform 0 (row ip(klast) has its diagonal, moved to the front of
// the row; diag its value), 1 (row ip(klast) has no element in column
// iq(klast); diag = 0) or 7 (no room even after a compression; the update
// is incomplete and locc may not be zero).  locc must be zero on entry and
// is zero again after 0 and 1.
// ---------------------------------------------------------------------------
extern "C" void lu7for(int *m_, int *n_, int *kfirst_, int *klast_, int *lena_, int *luparm_,
                       double *parmlu_, int *lenL_, int *lenU_, int *lrow_, double *a_,
                       int *indc_, int *indr_, int *ip_, int *iq_, int *lenr_, int *locc_,
                       int *locr_, int *inform_, double *diag_) {
  const int m = *m_, n = *n_, kfirst = *kfirst_, klast = *klast_, lena = *lena_;
  LusolInt indc{indc_}, indr{indr_}, ip{ip_}, iq{iq_}, lenr{lenr_},
      locc{locc_}, locr{locr_};
  LusolReal parmlu{parmlu_}, a{a_};
  const double Ltol = parmlu(LUSOL_RP_LTOL2);
  const double small = parmlu(LUSOL_RP_SMALL);
  const double Uspace = parmlu(LUSOL_RP_USPACE);
  int lenL = *lenL_, lenU = *lenU_, lrow = *lrow_;
  int inform = 0;
  double diag = 0.0, written = 0.0;
  int reals = 1;

  int kbegin = kfirst;
  bool swappd = false;

  for (;;) {
    // One pass over row iw = ip(klast).
    LusolCheckInterrupt();
    const int iw = ip(klast);
    int lenw = lenr(iw);
    if (lenw == 0) {
      inform = 1;
      diag = 0.0;
      break;
    }
    int l1 = locr(iw);
    int l2 = l1 + lenw - 1;
    int jfirst = iq(kbegin);

    if (kbegin < klast) {
      // Room for row iw to move to the end and fill completely, together
      // with the multipliers of this pass.
      if (lena - lenL - lrow < n + 1) {
        lu1rec(m_, &reals, luparm_, &lrow, lena_, a_, indr_, lenr_, locr_);
        l1 = locr(iw);
        l2 = l1 + lenw - 1;
        if (lena - lenL - lrow < n + 1) {
          *inform_ = LUSOL_INFORM_NOSTORAGE;
          *diag_ = 0.0;
          *lenL_ = lenL;
          *lenU_ = lenU;
          *lrow_ = lrow;
          return;
        }
      }

      // Mark row iw: locc(j) is the position of its element in column j.
      for (int l = l1; l <= l2; l++) locc(indr(l)) = l;

      // Deletes the element of row iw at position lw (column jw): the last
      // element of the row moves into its place.
      auto deleteElement = [&](int lw, int jw) {
        a(lw) = a(l2);
        const int jl = indr(l2);
        indr(lw) = jl;
        indr(l2) = 0;
        locc(jl) = lw;
        locc(jw) = 0;
        lenw--;
        lenU--;
        if (lrow == l2) lrow--;
        l2--;
      };

      const int kend = klast < n ? klast : n;
      for (int k = kbegin; k <= kend; k++) {
        jfirst = iq(k);
        const int lfirst = locc(jfirst);
        if (lfirst == 0 || k == klast) {
          swappd = false;
          continue;
        }
        // Checked at each elimination step: the positions the row has no
        // element in cost a test each and are passed without one.
        LusolCheckInterrupt();
        const double wj = a(lfirst);

        // The candidate pivot row iv: eliminate with it or interchange it
        // with row iw.
        const int iv = ip(k);
        const int lenv = lenr(iv);
        const int lv1 = locr(iv);
        double vj = 0.0;
        bool interchange;
        if (lenv == 0 || indr(lv1) != jfirst) {
          interchange = true;
        } else {
          vj = a(lv1);
          if (swappd)
            interchange = false;
          else if (Ltol * fabs(wj) < fabs(vj))
            interchange = false;
          else if (Ltol * fabs(vj) < fabs(wj))
            interchange = true;
          else
            interchange = lenv > lenw;
        }
        if (interchange) {
          ip(klast) = iv;
          ip(k) = iw;
          kbegin = k;
          swappd = true;
          break;
        }

        // Eliminate: wj leaves row iw; the multiplier goes to L.
        deleteElement(lfirst, jfirst);
        if (fabs(wj) > small) {
          const double amult = -wj / vj;
          const int l = lena - lenL;
          a(l) = amult;
          indr(l) = iv;
          indc(l) = iw;
          lenL++;

          // Add amult times the rest of row iv to row iw.
          for (int lv = lv1 + 1; lv <= lv1 + lenv - 1; lv++) {
            const int jv = indr(lv);
            const int lw = locc(jv);
            if (lw > 0) {
              a(lw) += amult * a(lv);
              written = LusolMaxMagnitude(written, fabs(a(lw)));
              if (fabs(a(lw)) <= small) deleteElement(lw, jv);
            } else {
              // Fill: append at the end of row iw, moving the row to the
              // end of the row file first when the next position is taken.
              if (l2 != lrow && indr(l2 + 1) != 0) {
                const int lnew = lrow + 1;
                for (int l = l1; l <= l2; l++) {
                  lrow++;
                  a(lrow) = a(l);
                  const int j = indr(l);
                  indr(lrow) = j;
                  indr(l) = 0;
                  locc(j) = lrow;
                }
                locr(iw) = lnew;
                l1 = lnew;
                l2 = lrow;
              }
              l2++;
              a(l2) = amult * a(lv);
              written = LusolMaxMagnitude(written, fabs(a(l2)));
              indr(l2) = jv;
              locc(jv) = l2;
              lenw++;
              lenU++;
              if (l2 > lrow) lrow = l2;
            }
          }
        }
        swappd = false;
      }

      lenr(iw) = lenw;
      if (lenw == 0) {
        inform = 1;
        diag = 0.0;
        break;
      }
      for (int l = l1; l <= l2; l++) locc(indr(l)) = 0;
    }

    // The diagonal: the element of row iw in column jfirst goes to the
    // front of the row.
    int ldiag = 0;
    for (int l = l1; l <= l2; l++) {
      if (indr(l) == jfirst) {
        ldiag = l;
        break;
      }
    }
    if (ldiag == 0) {
      inform = 1;
      diag = 0.0;
      break;
    }
    diag = a(ldiag);
    a(ldiag) = a(l1);
    indr(ldiag) = indr(l1);
    a(l1) = diag;
    indr(l1) = jfirst;
    if (!swappd) {
      inform = 0;
      break;
    }
    // After an interchange, sweep the new row ip(klast) from kbegin on; the
    // first step eliminates (swappd forces it).
  }

  // Keep the row file from growing without bound over many updates.
  if (lrow > (int)(Uspace * lenU + m + n + 1000)) {
    lu1rec(m_, &reals, luparm_, &lrow, lena_, a_, indr_, lenr_, locr_);
  }

  parmlu(LUSOL_RP_UWRITTEN) = fmax(parmlu(LUSOL_RP_UWRITTEN), written);
  *inform_ = inform;
  *diag_ = diag;
  *lenL_ = lenL;
  *lenU_ = lenU;
  *lrow_ = lrow;
}
