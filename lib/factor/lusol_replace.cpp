// Sparse LU kernels: column replacement (lu8rpc), a Bartels-Golub update of
// A = L U for rectangular and singular A, and its helpers: removal of the
// old column from U (lu7zap), insertion of the new one (lu7add),
// elimination below the rank (lu7elm), cyclic shifts of a permutation
// (lu7cyc) and the choice of the last pivot of the triangle (lu7rnk).  The
// forward sweep (lu7for) is in lusol_sweep.cpp.
//
// Every argument is passed by address and every index is 1-based (see
// factor/lusol.h).  The kernels neither allocate nor print.
#include <math.h>

#include "factor/lusol_internal.h"

// ---------------------------------------------------------------------------
// lu7zap: deletes the elements of column jzap from rows ip(1..nrank) of U
// (stopping at the row whose pivot column is jzap) and returns kzap with
// iq(kzap) = jzap.  Freed positions get indr = 0.
// ---------------------------------------------------------------------------
extern "C" void lu7zap(int *m_, int *n_, int *jzap_, int *kzap_, int *lena_, int *lenU_,
                       int *lrow_, int *nrank_, double *a_, int *indr_, int *ip_, int *iq_,
                       int *lenr_, int *locr_) {
  (void)m_;
  (void)lena_;
  const int n = *n_, jzap = *jzap_, nrank = *nrank_;
  LusolReal a{a_};
  LusolInt indr{indr_}, ip{ip_}, iq{iq_}, lenr{lenr_}, locr{locr_};
  int lenU = *lenU_, lrow = *lrow_;
  int kzap = 0;
  bool found = false;

  for (int k = 1; k <= nrank; k++) {
    const int i = ip(k);
    const int leni = lenr(i);
    if (leni > 0) {
      const int lr1 = locr(i), lr2 = lr1 + leni - 1;
      for (int lr = lr1; lr <= lr2; lr++) {
        if (indr(lr) == jzap) {
          a(lr) = a(lr2);
          indr(lr) = indr(lr2);
          indr(lr2) = 0;
          lenr(i) = leni - 1;
          lenU--;
          break;
        }
      }
    }
    kzap = k;
    if (iq(k) == jzap) {
      found = true;
      break;
    }
  }
  if (!found) {
    for (int k = nrank + 1; k <= n; k++) {
      kzap = k;
      if (iq(k) == jzap) break;
    }
  }

  if (lrow > 0 && indr(lrow) == 0) lrow--;
  *kzap_ = kzap;
  *lenU_ = lenU;
  *lrow_ = lrow;
}

// ---------------------------------------------------------------------------
// lu7add: inserts v(ip(k)), k = 1..nrank, with magnitude > small as column
// jadd of U (which has no elements in that column).  klast is the last such
// k (0 if none), vnorm the sum of their magnitudes; inform 0 or 7.
// ---------------------------------------------------------------------------
extern "C" void lu7add(int *m_, int *n_, int *jadd_, double *v_, int *lena_, int *luparm_,
                       double *parmlu_, int *lenL_, int *lenU_, int *lrow_, int *nrank_,
                       double *a_, int *indr_, int *ip_, int *lenr_, int *locr_, int *inform_,
                       int *klast_, double *vnorm_) {
  (void)n_;
  const int jadd = *jadd_, lena = *lena_, nrank = *nrank_;
  LusolReal v{v_}, parmlu{parmlu_}, a{a_};
  LusolInt indr{indr_}, ip{ip_}, lenr{lenr_}, locr{locr_};
  const double small = parmlu(LUSOL_RP_SMALL);
  const int lenL = *lenL_;
  int lenU = *lenU_, lrow = *lrow_;
  int reals = 1;
  int klast = 0, inform = 0;
  double vnorm = 0.0, written = 0.0;

  for (int k = 1; k <= nrank; k++) {
    const int i = ip(k);
    if (fabs(v(i)) <= small) continue;
    klast = k;
    vnorm += fabs(v(i));
    const int leni = lenr(i);

    if (lena - lenL - lrow < leni + 1) {
      lu1rec(m_, &reals, luparm_, &lrow, lena_, a_, indr_, lenr_, locr_);
      if (lena - lenL - lrow < leni + 1) {
        inform = LUSOL_INFORM_NOSTORAGE;
        break;
      }
    }

    if (leni == 0) locr(i) = lrow + 1;
    const int lr1 = locr(i);
    int lr2 = lr1 + leni - 1;
    if (lr2 != lrow && indr(lr2 + 1) != 0) {
      // The position after the row is taken: move the row to the end.
      const int lnew = lrow + 1;
      for (int l = lr1; l <= lr2; l++) {
        lrow++;
        a(lrow) = a(l);
        indr(lrow) = indr(l);
        indr(l) = 0;
      }
      locr(i) = lnew;
      lr2 = lrow;
    }
    lr2++;
    a(lr2) = v(i);
    written = LusolMaxMagnitude(written, fabs(v(i)));
    indr(lr2) = jadd;
    lenr(i) = leni + 1;
    lenU++;
    if (lr2 > lrow) lrow = lr2;
  }

  parmlu(LUSOL_RP_UWRITTEN) = fmax(parmlu(LUSOL_RP_UWRITTEN), written);
  *inform_ = inform;
  *klast_ = klast;
  *vnorm_ = vnorm;
  *lenU_ = lenU;
  *lrow_ = lrow;
}

// ---------------------------------------------------------------------------
// lu7elm: eliminates the entries v(ip(k)), k = nrank+1..m, with the largest
// of them as a new pivot (called only when m > nrank).  inform 0 (none of
// them exceeds small), 1 (the largest, diag, became the pivot of row
// ip(nrank + 1), and a new row of U when jelm > 0) or 7 (no room).
// ---------------------------------------------------------------------------
extern "C" void lu7elm(int *m_, int *n_, int *jelm_, double *v_, int *lena_, int *luparm_,
                       double *parmlu_, int *lenL_, int *lenU_, int *lrow_, int *nrank_,
                       double *a_, int *indc_, int *indr_, int *ip_, int *iq_, int *lenr_,
                       int *locc_, int *locr_, int *inform_, double *diag_) {
  (void)n_;
  (void)iq_;
  (void)locc_;
  const int m = *m_, jelm = *jelm_, lena = *lena_, nrank = *nrank_;
  LusolReal v{v_}, parmlu{parmlu_}, a{a_};
  LusolInt indc{indc_}, indr{indr_}, ip{ip_}, lenr{lenr_}, locr{locr_};
  const double small = parmlu(LUSOL_RP_SMALL);
  int lenL = *lenL_, lenU = *lenU_, lrow = *lrow_;
  int reals = 1;
  const int nrank1 = nrank + 1;
  *diag_ = 0.0;

  if (lena - lenL - lrow < m - nrank) {
    lu1rec(m_, &reals, luparm_, &lrow, lena_, a_, indr_, lenr_, locr_);
    if (lena - lenL - lrow < m - nrank) {
      *inform_ = LUSOL_INFORM_NOSTORAGE;
      *lrow_ = lrow;
      return;
    }
  }

  // Pack the significant entries below the rank as new elements of L,
  // going down from lena - lenL, and find the largest.
  int l = lena - lenL + 1;
  double vmax = 0.0;
  int kmax = 0, lmax = 0;
  for (int k = nrank1; k <= m; k++) {
    const int i = ip(k);
    const double vi = fabs(v(i));
    if (vi <= small) continue;
    l--;
    a(l) = v(i);
    indc(l) = i;
    if (vmax < vi) {
      vmax = vi;
      kmax = k;
      lmax = l;
    }
  }
  if (kmax == 0) {
    *inform_ = 0;
    *lrow_ = lrow;
    return;
  }

  // The largest becomes the pivot; the others become its multipliers.
  const int imax = ip(kmax);
  const double pivot = a(lmax);
  a(lmax) = a(l);
  indc(lmax) = indc(l);
  l++;
  const int lend = lena - lenL;
  for (int ll = l; ll <= lend; ll++) {
    a(ll) = -a(ll) / pivot;
    indr(ll) = imax;
  }
  lenL += lend - l + 1;
  ip(kmax) = ip(nrank1);
  ip(nrank1) = imax;
  *diag_ = pivot;

  if (jelm > 0) {
    // The pivot is the only element of a new row of U; it counts in lenU.
    lrow++;
    locr(imax) = lrow;
    lenr(imax) = 1;
    a(lrow) = pivot;
    parmlu(LUSOL_RP_UWRITTEN) = fmax(parmlu(LUSOL_RP_UWRITTEN), fabs(pivot));
    indr(lrow) = jelm;
    lenU++;
  }

  *inform_ = 1;
  *lenL_ = lenL;
  *lenU_ = lenU;
  *lrow_ = lrow;
}

// ---------------------------------------------------------------------------
// lu7cyc: if kfirst < klast, perm(kfirst) moves to position klast and
// perm(kfirst + 1 .. klast) move one place toward the front.
// ---------------------------------------------------------------------------
extern "C" void lu7cyc(int *kfirst_, int *klast_, int *perm_) {
  const int kfirst = *kfirst_, klast = *klast_;
  if (kfirst >= klast) return;
  LusolInt perm{perm_};
  const int first = perm(kfirst);
  for (int k = kfirst; k < klast; k++) perm(k) = perm(k + 1);
  perm(klast) = first;
}

// ---------------------------------------------------------------------------
// lu7rnk: gives position nrank the column of the largest element of row
// ip(nrank) (moved to the front of the row; diag its value).  inform 0 when
// that element exceeds Utol1 and is not in column jsing; otherwise the rank
// falls by one (inform -1) and the row is emptied.
// ---------------------------------------------------------------------------
extern "C" void lu7rnk(int *m_, int *n_, int *jsing_, int *lena_, int *luparm_,
                       double *parmlu_, int *lenL_, int *lenU_, int *lrow_, int *nrank_,
                       double *a_, int *indc_, int *indr_, int *ip_, int *iq_, int *lenr_,
                       int *locc_, int *locr_, int *inform_, double *diag_) {
  (void)m_;
  (void)lena_;
  (void)luparm_;
  (void)lenL_;
  (void)indc_;
  (void)locc_;
  const int n = *n_, jsing = *jsing_;
  LusolReal parmlu{parmlu_}, a{a_};
  LusolInt indr{indr_}, ip{ip_}, iq{iq_}, lenr{lenr_}, locr{locr_};
  const double Utol1 = parmlu(LUSOL_RP_UTOL1);
  int lenU = *lenU_, lrow = *lrow_, nrank = *nrank_;
  double diag = 0.0;

  const int iw = ip(nrank);
  const int lenw = lenr(iw);
  const int l1 = locr(iw), l2 = l1 + lenw - 1;
  if (lenw > 0) {
    double Umax = 0.0;
    int lmax = l1;
    for (int l = l1; l <= l2; l++) {
      if (Umax < fabs(a(l))) {
        Umax = fabs(a(l));
        lmax = l;
      }
    }
    diag = a(lmax);
    const int jmax = indr(lmax);
    // Row iw = ip(nrank) has elements only in columns at positions >= nrank.
    int kmax = nrank;
    for (int k = nrank; k <= n; k++) {
      if (iq(k) == jmax) {
        kmax = k;
        break;
      }
    }
    iq(kmax) = iq(nrank);
    iq(nrank) = jmax;
    a(lmax) = a(l1);
    a(l1) = diag;
    indr(lmax) = indr(l1);
    indr(l1) = jmax;

    if (Umax > Utol1 && jmax != jsing) {
      *inform_ = 0;
      *diag_ = diag;
      return;
    }
  }

  // The rank falls: row iw leaves U.
  *inform_ = -1;
  nrank--;
  if (lenw > 0) {
    lenU -= lenw;
    lenr(iw) = 0;
    for (int l = l1; l <= l2; l++) indr(l) = 0;
    if (l2 == lrow) {
      for (int t = 0; t < l2 && lrow > 0 && indr(lrow) == 0; t++) lrow--;
    }
  }
  *diag_ = diag;
  *lenU_ = lenU;
  *lrow_ = lrow;
  *nrank_ = nrank;
}

// ---------------------------------------------------------------------------
// lu8rpc: replaces column jrep of A and updates L and U (see factor/lusol.h).
// ---------------------------------------------------------------------------
extern "C" void lu8rpc(int *mode1_, int *mode2_, int *m_, int *n_, int *jrep_, double *v_,
                       double *w_, int *lena_, int *luparm_, double *parmlu_, double *a_,
                       int *indc_, int *indr_, int *ip_, int *iq_, int *lenc_, int *lenr_,
                       int *locc_, int *locr_, int *inform_, double *diag_, double *vnorm_) {
  LusolCheckInterrupt();
  const int mode1 = *mode1_, mode2 = *mode2_, m = *m_, n = *n_, jrep = *jrep_;
  LusolInt luparm{luparm_}, ip{ip_}, iq{iq_}, lenr{lenr_}, locr{locr_}, indr{indr_};
  LusolReal parmlu{parmlu_}, a{a_};
  parmlu(LUSOL_RP_UWRITTEN) = 0.0;  // raised by the helpers that write U
  const double Utol1 = parmlu(LUSOL_RP_UTOL1);
  const double Utol2 = parmlu(LUSOL_RP_UTOL2);
  int nrank = luparm(LUSOL_IP_NRANK);
  int lenL = luparm(LUSOL_IP_LENL);
  int lenU = luparm(LUSOL_IP_LENU);
  int lrow = luparm(LUSOL_IP_LROW);
  const int nrank0 = nrank;
  double diag = 0.0, vnorm = 0.0;
  int inform = 0;
  int krep = 0, klast = 0;
  bool singlr = false;

  if (jrep < 1 || jrep > n) {
    inform = LUSOL_INFORM_FAILURE;
    goto finish;
  }

  // Take the old column out of U (or only find its position).
  if (mode1 == 0) {
    for (krep = n; krep >= 1; krep--)
      if (iq(krep) == jrep) break;
  } else {
    lu7zap(m_, n_, jrep_, &krep, lena_, &lenU, &lrow, &nrank, a_, indr_, ip_, iq_, lenr_, locr_);
  }

  // Put the new column into U.
  if (mode2 == 0) {
    klast = 0;
  } else {
    if (mode2 == 1) {
      int mode = 1, linform = 0;
      lu6sol(&mode, m_, n_, v_, w_, lena_, luparm_, parmlu_, a_, indc_, indr_, ip_, iq_, lenc_,
             lenr_, locc_, locr_, &linform);
    }
    lu7add(m_, n_, jrep_, v_, lena_, luparm_, parmlu_, &lenL, &lenU, &lrow, &nrank, a_, indr_,
           ip_, lenr_, locr_, &inform, &klast, &vnorm);
    if (inform == LUSOL_INFORM_NOSTORAGE) goto finish;
  }

  if (mode2 == 0 && krep > nrank) goto rank;

  if (mode2 != 0 && nrank < m) {
    // Eliminate the part of the new column below the rank.
    lu7elm(m_, n_, jrep_, v_, lena_, luparm_, parmlu_, &lenL, &lenU, &lrow, &nrank, a_, indc_,
           indr_, ip_, iq_, lenr_, locc_, locr_, &inform, &diag);
    if (inform == LUSOL_INFORM_NOSTORAGE) goto finish;
    if (inform == 1) {
      // The new pivot is part of the new column within U, so it counts in
      // vnorm: the instability and singularity tests below compare the new
      // diagonal with the whole column, not with its part above the rank.
      vnorm += fabs(diag);
      nrank++;
      klast = nrank;
      if (krep < nrank && nrank > n) {
        // A factorization of full column rank (n < m) cannot gain rank:
        // the new pivot row takes the place of the row of the replaced
        // column.  Column jrep goes to the last position, the new row
        // (with its single element in column jrep) to position n, and the
        // old row of column jrep to position n + 1, where the sweep over
        // positions krep..n eliminates all of it.
        lu7cyc(&krep, &nrank, ip_);
        lu7cyc(&krep, n_, iq_);
        lu7for(m_, n_, &krep, &nrank, lena_, luparm_, parmlu_, &lenL, &lenU, &lrow, a_, indc_,
               indr_, ip_, iq_, lenr_, locc_, locr_, &inform, &diag);
        if (inform == LUSOL_INFORM_NOSTORAGE) goto finish;
        nrank = n;
        krep = n;
        const int iw = ip(n);
        diag = lenr(iw) > 0 ? a(locr(iw)) : 0.0;
        if (vnorm < Utol2 * fabs(diag)) {
          inform = LUSOL_INFORM_UNSTABLE;
          goto finish;
        }
        goto check;
      }
      if (krep < nrank) {
        // Column jrep lies inside the old triangle, at krep, and the new
        // row ip(nrank) holds the single element (vmax, jrep).  Rotating
        // rows and columns krep..nrank as for a plain update would leave
        // the new row at nrank - 1 without an element in its column
        // whenever the old row of jrep has none there.  Instead column
        // jrep goes to position nrank, next to the new row, and the old
        // row of jrep (which lost its diagonal) to position nrank - 1,
        // where it is swept and should find its diagonal in the column
        // that moved there.
        int k2 = nrank - 1;
        lu7cyc(&krep, &nrank, iq_);
        lu7cyc(&krep, &k2, ip_);
        int k1 = krep;
        lu7for(m_, n_, &k1, &k2, lena_, luparm_, parmlu_, &lenL, &lenU, &lrow,
               a_, indc_, indr_, ip_, iq_, lenr_, locc_, locr_, &inform, &diag);
        if (inform == LUSOL_INFORM_NOSTORAGE) goto finish;
        const bool swapLast = inform != 0 || fabs(diag) <= Utol1;
        if (swapLast) {
          // No usable diagonal there: the two last positions change
          // places, the new row (element in jrep only) becomes the pivot of
          // position nrank - 1 and the old row the last one, swept against
          // it; the last position then gets the best column of its row.
          int t = ip(k2);
          ip(k2) = ip(nrank);
          ip(nrank) = t;
          t = iq(k2);
          iq(k2) = iq(nrank);
          iq(nrank) = t;
          int kk = k2;
          lu7for(m_, n_, &kk, &nrank, lena_, luparm_, parmlu_, &lenL, &lenU, &lrow, a_, indc_,
                 indr_, ip_, iq_, lenr_, locc_, locr_, &inform, &diag);
          if (inform == LUSOL_INFORM_NOSTORAGE) goto finish;
        }
        // The new diagonal of column jrep against the new column.
        int jsing = 0;
        {
          int kj = 0;
          for (int k = nrank - 1; k <= nrank; k++)
            if (iq(k) == jrep) kj = k;
          const int iw = kj > 0 ? ip(kj) : 0;
          const double dj = (iw > 0 && lenr(iw) > 0 && indr(locr(iw)) == jrep) ? a(locr(iw)) : 0.0;
          if (vnorm < Utol2 * fabs(dj)) {
            diag = dj;
            inform = LUSOL_INFORM_UNSTABLE;
            goto finish;
          }
          // When the new row stands last, a diagonal negligible against the
          // new column makes the rank fall there, as in a plain update.
          if (!swapLast && fabs(dj) <= Utol2 * vnorm) jsing = jrep;
        }
        int rinform = 0;
        lu7rnk(m_, n_, &jsing, lena_, luparm_, parmlu_, &lenL, &lenU, &lrow, &nrank, a_, indc_,
               indr_, ip_, iq_, lenr_, locc_, locr_, &rinform, &diag);
        goto rank;
      }
    }
  }

  // With U empty (rank 0) there is no triangle to restore.
  if (nrank == 0) goto rank;

  if (nrank < n) {
    if (krep < nrank) {
      klast = nrank;
    } else {
      const int t = iq(krep);
      iq(krep) = iq(nrank);
      iq(nrank) = t;
      krep = nrank;
    }
  }

  // Move row and column krep to position klast and sweep out the spike.
  if (krep <= klast) {
    lu7cyc(&krep, &klast, ip_);
    lu7cyc(&krep, &klast, iq_);
    lu7for(m_, n_, &krep, &klast, lena_, luparm_, parmlu_, &lenL, &lenU, &lrow, a_, indc_, indr_,
           ip_, iq_, lenr_, locc_, locr_, &inform, &diag);
    if (inform == LUSOL_INFORM_NOSTORAGE) goto finish;
    krep = klast;
    if (vnorm < Utol2 * fabs(diag)) {
      inform = LUSOL_INFORM_UNSTABLE;
      goto finish;
    }
  }

  // Is the new diagonal usable?
check:
  {
    const int iw = ip(krep);
    if (lenr(iw) == 0) {
      singlr = true;
      diag = 0.0;
    } else {
      const int l1 = locr(iw);
      if (indr(l1) != jrep) {
        singlr = true;
        diag = 0.0;
      } else {
        diag = a(l1);
        singlr = fabs(diag) <= Utol1 || fabs(diag) <= Utol2 * vnorm;
      }
    }
  }
  if (singlr && krep < nrank) {
    // Column jrep goes to the end and its row to position nrank.
    lu7cyc(&krep, &nrank, ip_);
    lu7cyc(&krep, n_, iq_);
    lu7for(m_, n_, &krep, &nrank, lena_, luparm_, parmlu_, &lenL, &lenU, &lrow, a_, indc_, indr_,
           ip_, iq_, lenr_, locc_, locr_, &inform, &diag);
    if (inform == LUSOL_INFORM_NOSTORAGE) goto finish;
  }

  if (singlr || nrank < n) {
    int jsing = singlr ? jrep : 0;
    int rinform = 0;
    lu7rnk(m_, n_, &jsing, lena_, luparm_, parmlu_, &lenL, &lenU, &lrow, &nrank, a_, indc_, indr_,
           ip_, iq_, lenr_, locc_, locr_, &rinform, &diag);
  }

rank:
  inform = nrank - nrank0;

finish:
  luparm(LUSOL_IP_INFORM) = inform;
  luparm(LUSOL_IP_NUPDAT) += 1;
  luparm(LUSOL_IP_NRANK) = nrank;
  luparm(LUSOL_IP_LENL) = lenL;
  luparm(LUSOL_IP_LENU) = lenU;
  luparm(LUSOL_IP_LROW) = lrow;
  *inform_ = inform;
  *diag_ = diag;
  *vnorm_ = vnorm;
}
