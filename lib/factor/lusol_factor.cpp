// Sparse LU kernels: the factorization driver (lu1fac), the rank check
// (lu6chk), the compression of the row and column files (lu1rec) and the
// count-ordered permutation lists (lu1pq1, lu1pq2, lu1pq3).
//
// Every argument is passed by address and every index is 1-based (see
// factor/lusol.h).  The kernels neither allocate nor print.
#include <math.h>

#include "core/interrupt.h"
#include "factor/lusol_internal.h"

void LusolCheckInterrupt(void) {
  int status = 0;
  Interrupt_CheckStatus(&status);
}

void LusolCheckDeadline(void) { Interrupt_CheckDeadline(); }

// ---------------------------------------------------------------------------
// lu1rec: compresses one file (columns: ind = indc, len = lenc, loc = locc;
// rows: ind = indr, len = lenr, loc = locr) into positions 1..ltop.  An
// element survives when its index is positive; entries of negative length
// are dropped; every entry of length 0 receives one free position at the
// end.  On exit ltop is the new end of the file and ind(ltop + 1) the entry
// that now ends it (written only while ltop + 1 lies inside the arrays; the
// callers check the room left and give up when it is not enough).
// ---------------------------------------------------------------------------
extern "C" void lu1rec(int *n_, int *reals_, int *luparm_, int *ltop_, int *lena_, double *a_,
                       int *ind_, int *len_, int *loc_) {
  const int n = *n_;
  const bool reals = *reals_ != 0;
  const int lena = *lena_;
  const int ltop = *ltop_;
  LusolInt luparm{luparm_}, ind{ind_}, len{len_}, loc{loc_};
  LusolReal a{a_};

  // Mark the end of every non-empty entry with -(n + i), keeping the index
  // that stood there in len(i).
  int nempty = 0;
  for (int i = 1; i <= n; i++) {
    const int leni = len(i);
    if (leni > 0) {
      const int l = loc(i) + leni - 1;
      len(i) = ind(l);
      ind(l) = -(n + i);
    } else if (leni == 0) {
      nempty++;
    }
  }

  // Squeeze out free positions (-n <= ind <= 0), closing each entry at its
  // end marker.
  int k = 0, klast = 0, ilast = 0;
  for (int l = 1; l <= ltop; l++) {
    const int i = ind(l);
    if (i > 0) {
      k++;
      ind(k) = i;
      if (reals) a(k) = a(l);
    } else if (i < -n) {
      const int entry = -(i + n);
      k++;
      ind(k) = len(entry);
      if (reals) a(k) = a(l);
      loc(entry) = klast + 1;
      len(entry) = k - klast;
      klast = k;
      ilast = entry;
    }
  }

  // Entries of length 0 get one free position each at the end.
  if (nempty > 0) {
    for (int i = 1; i <= n; i++) {
      if (len(i) == 0) {
        k++;
        loc(i) = k;
        ind(k) = 0;
        ilast = i;
      }
    }
  }

  luparm(LUSOL_IP_NCP) += 1;
  *ltop_ = k;
  if (k + 1 <= lena) ind(k + 1) = ilast;
}

// ---------------------------------------------------------------------------
// lu1pq1: iperm(1..m) lists 1..m ordered by len (0 first, then 1, ..., n),
// each class in increasing item order; loc(nz) is the start of class nz;
// inv is the inverse of iperm; num[n] is work.
// ---------------------------------------------------------------------------
extern "C" void lu1pq1(int *m_, int *n_, int *len_, int *iperm_, int *loc_, int *inv_,
                       int *num_) {
  const int m = *m_, n = *n_;
  LusolInt len{len_}, iperm{iperm_}, loc{loc_}, inv{inv_}, num{num_};

  for (int nz = 1; nz <= n; nz++) num(nz) = 0;
  int nzero = 0;
  for (int i = 1; i <= m; i++) {
    const int nz = len(i);
    if (nz == 0)
      nzero++;
    else
      num(nz)++;
  }

  int l = nzero + 1;
  for (int nz = 1; nz <= n; nz++) {
    loc(nz) = l;
    l += num(nz);
    num(nz) = 0;
  }

  int lz = 0;
  for (int i = 1; i <= m; i++) {
    const int nz = len(i);
    if (nz == 0) {
      lz++;
      iperm(lz) = i;
    } else {
      const int pos = loc(nz) + num(nz);
      iperm(pos) = i;
      num(nz)++;
    }
  }

  for (int pos = 1; pos <= m; pos++) inv(iperm(pos)) = pos;
}

// ---------------------------------------------------------------------------
// lu1pq2: moves every item ind(k), k = 1..nzpiv, from its class lenold(k)
// to its class lennew(ind(k)) in the count-ordered list (loc, perm, inv),
// clears ind(k), and adds the total length change to nzchng.
// ---------------------------------------------------------------------------
extern "C" void lu1pq2(int *nzpiv_, int *nzchng_, int *ind_, int *lenold_, int *lennew_,
                       int *loc_, int *perm_, int *inv_) {
  const int nzpiv = *nzpiv_;
  LusolInt ind{ind_}, lenold{lenold_}, lennew{lennew_}, loc{loc_}, perm{perm_}, inv{inv_};
  int nzchng = *nzchng_;

  for (int k = 1; k <= nzpiv; k++) {
    const int j = ind(k);
    ind(k) = 0;
    int nzold = lenold(k);
    const int nznew = lennew(j);
    if (nzold == nznew) continue;

    int l = inv(j);
    int lnew = l;
    nzchng += nznew - nzold;
    if (nzold < nznew) {
      // Longer: step up one class at a time, swapping j with the last item
      // of each class it passes.
      do {
        const int next = nzold + 1;
        lnew = loc(next) - 1;
        if (lnew != l) {
          const int jnew = perm(lnew);
          perm(l) = jnew;
          inv(jnew) = l;
        }
        l = lnew;
        loc(next) = lnew;
        nzold = next;
      } while (nzold < nznew);
    } else {
      // Shorter: step down, swapping j with the first item of each class.
      do {
        lnew = loc(nzold);
        if (lnew != l) {
          const int jnew = perm(lnew);
          perm(l) = jnew;
          inv(jnew) = l;
        }
        l = lnew;
        loc(nzold) = lnew + 1;
        nzold--;
      } while (nzold > nznew);
    }
    perm(lnew) = j;
    inv(j) = lnew;
  }
  *nzchng_ = nzchng;
}

// ---------------------------------------------------------------------------
// lu1pq3: moves the items of iperm(1..n) whose len is 0 to the end, keeping
// the order of both groups; nrank returns the number of the others.
// ---------------------------------------------------------------------------
extern "C" void lu1pq3(int *n_, int *len_, int *iperm_, int *iw_, int *nrank_) {
  const int n = *n_;
  LusolInt len{len_}, iperm{iperm_}, iw{iw_};
  int nrank = 0, nzero = 0;
  for (int k = 1; k <= n; k++) {
    const int i = iperm(k);
    if (len(i) == 0) {
      nzero++;
      iw(nzero) = i;
    } else {
      nrank++;
      iperm(nrank) = i;
    }
  }
  for (int k = 1; k <= nzero; k++) iperm(nrank + k) = iw(k);
  *nrank_ = nrank;
}

// ---------------------------------------------------------------------------
// lu6chk (mode 1): rank check after the factorization.  w(j) becomes the
// largest magnitude in column j of U, negated (w(j) <= 0) for every column
// whose diagonal is at most Utol1 or at most Utol2 w(j).  Writes luparm(10,
// 11, 12, 19), parmlu(13, 14) and, when L and U are kept, parmlu(11, 12).
// ---------------------------------------------------------------------------
extern "C" void lu6chk(int *mode_, int *m_, int *n_, double *w_, int *lena_, int *luparm_,
                       double *parmlu_, double *a_, int *indc_, int *indr_, int *ip_, int *iq_,
                       int *lenc_, int *lenr_, int *locc_, int *locr_, int *inform_) {
  (void)mode_;
  (void)indc_;
  (void)lenc_;
  (void)locc_;
  const int n = *n_;
  const int lena = *lena_;
  LusolInt luparm{luparm_}, indr{indr_}, ip{ip_}, iq{iq_}, lenr{lenr_}, locr{locr_};
  LusolReal parmlu{parmlu_}, a{a_}, w{w_};

  const bool keepLU = luparm(LUSOL_IP_KEEPLU) != 0;
  const int nrank = luparm(LUSOL_IP_NRANK);
  const int lenL = luparm(LUSOL_IP_LENL);
  const double Utol1 = parmlu(LUSOL_RP_UTOL1);
  const double Utol2 = parmlu(LUSOL_RP_UTOL2);

  double Lmax = 0.0, Umax = 0.0, DUmax = 0.0, DUmin = 1.0e30;
  int nsing = 0, jsing = 0, jumin = 0;
  for (int j = 1; j <= n; j++) w(j) = 0.0;

  if (keepLU) {
    for (int l = lena + 1 - lenL; l <= lena; l++) Lmax = LusolMaxMagnitude(Lmax, fabs(a(l)));

    for (int k = 1; k <= nrank; k++) {
      const int i = ip(k);
      const int l1 = locr(i), l2 = l1 + lenr(i) - 1;
      for (int l = l1; l <= l2; l++) {
        const int j = indr(l);
        const double aij = fabs(a(l));
        w(j) = LusolMaxMagnitude(w(j), aij);
        Umax = LusolMaxMagnitude(Umax, aij);
      }
    }

    for (int k = 1; k <= n; k++) {
      const int j = iq(k);
      double diag = 0.0;
      if (k <= nrank) {
        diag = fabs(a(locr(ip(k))));
        DUmax = LusolMaxMagnitude(DUmax, diag);
        if (diag < DUmin) {
          DUmin = diag;
          jumin = j;
        }
      }
      if (diag <= Utol1 || diag <= Utol2 * w(j)) {
        nsing++;
        jsing = j;
        w(j) = -w(j);
      }
    }
  } else {
    // Only the diagonals of U are kept, at a(lena - n + k) for pivot k.
    const int kmax = nrank < n ? nrank : n;
    for (int k = 1; k <= kmax; k++) {
      const int j = iq(k);
      const double diag = fabs(a(lena - n + k));
      w(j) = diag;
      DUmax = LusolMaxMagnitude(DUmax, diag);
      if (diag < DUmin) {
        DUmin = diag;
        jumin = j;
      }
      if (diag <= Utol1) {
        nsing++;
        jsing = j;
        w(j) = -diag;
      }
    }
    if (Utol1 >= 0.0) {
      for (int k = nrank + 1; k <= n; k++) {
        nsing++;
        jsing = iq(k);
        w(jsing) = -w(jsing);
      }
    }
  }

  if (jumin == 0) DUmin = 0.0;
  luparm(LUSOL_IP_NSING) = nsing;
  luparm(LUSOL_IP_JSING) = jsing;
  luparm(LUSOL_IP_JUMIN) = jumin;
  parmlu(LUSOL_RP_DUMAX) = DUmax;
  parmlu(LUSOL_RP_DUMIN) = DUmin;
  if (keepLU) {
    parmlu(LUSOL_RP_LMAX) = Lmax;
    parmlu(LUSOL_RP_UMAX) = Umax;
  }
  const int inform = nsing > 0 ? 1 : 0;
  luparm(LUSOL_IP_INFORM) = inform;
  *inform_ = inform;
}

// ---------------------------------------------------------------------------
// lu1fac: A = L U of the m by n matrix given by nelem triplets.
// ---------------------------------------------------------------------------
extern "C" void lu1fac(int *m_, int *n_, int *nelem_, int *lena_, int *luparm_, double *parmlu_,
                       double *a_, int *indc_, int *indr_, int *ip_, int *iq_, int *lenc_,
                       int *lenr_, int *locc_, int *locr_, int *iploc_, int *iqloc_, int *ipinv_,
                       int *iqinv_, double *w_, int *inform_) {
  const int m = *m_, n = *n_;
  const int nelem = *nelem_;
  const int lena = *lena_;
  LusolInt luparm{luparm_}, indc{indc_}, indr{indr_}, ip{ip_}, iq{iq_}, lenc{lenc_},
      lenr{lenr_}, locc{locc_}, locr{locr_}, iqloc{iqloc_};
  LusolReal parmlu{parmlu_}, a{a_};

  const bool tpp = luparm(LUSOL_IP_PIVOTTYPE) == 0;
  const bool keepLU = luparm(LUSOL_IP_KEEPLU) != 0;
  const double small = parmlu(LUSOL_RP_SMALL);

  int inform = 0;
  luparm(LUSOL_IP_NCP) = 0;
  int minlen = nelem + 2 * (m + n);
  int numL0 = 0, lenL = 0, lenU = 0, lrow = 0, mersum = 0, nUtri = m, nLtri = 0;
  int ndens1 = 0, ndens2 = 0, nrank = 0, nsing = 0, jsing = 0, jumin = 0;
  double Amax = 0.0, Lmax = 0.0, Umax = 0.0, DUmax = 0.0, DUmin = 0.0, Akmax = 0.0;
  int numnz = nelem;

  if (lena < minlen) {
    inform = LUSOL_INFORM_NOSTORAGE;
    goto finish;
  }

  // Drop negligible entries (before their indices are tested), take Amax,
  // check the indices and count the row and column lengths.
  for (int i = 1; i <= m; i++) lenr(i) = 0;
  for (int j = 1; j <= n; j++) lenc(j) = 0;
  for (int l = nelem; l >= 1; l--) {
    const double aij = fabs(a(l));
    if (aij > small) {
      Amax = LusolMaxMagnitude(Amax, aij);
      const int i = indc(l), j = indr(l);
      if (i < 1 || i > m || j < 1 || j > n) {
        inform = LUSOL_INFORM_BADINDEX;
        goto finish;
      }
      lenr(i)++;
      lenc(j)++;
    } else {
      a(l) = a(numnz);
      indc(l) = indc(numnz);
      indr(l) = indr(numnz);
      numnz--;
    }
  }

  {
    // Sort the entries into column order in place by following the chains
    // of displaced entries; a placed entry gets indr = 0.
    int start = 1;
    for (int j = 1; j <= n; j++) {
      locc(j) = start;
      start += lenc(j);
    }
    for (int l = 1; l <= numnz; l++) {
      int jce = indr(l);
      if (jce == 0) continue;
      double ace = a(l);
      int ice = indc(l);
      indr(l) = 0;
      for (;;) {
        const int l2 = locc(jce);
        locc(jce) = l2 + 1;
        const double acep = a(l2);
        const int icep = indc(l2);
        const int jcep = indr(l2);
        a(l2) = ace;
        indc(l2) = ice;
        indr(l2) = 0;
        if (jcep == 0) break;
        ace = acep;
        ice = icep;
        jce = jcep;
      }
    }
    for (int j = 1; j <= n; j++) locc(j) -= lenc(j);

    // Duplicate test, with ip as the mark vector.
    for (int i = 1; i <= m; i++) ip(i) = 0;
    for (int j = 1; j <= n; j++) {
      const int l1 = locc(j), l2 = l1 + lenc(j) - 1;
      for (int l = l1; l <= l2; l++) {
        const int i = indc(l);
        if (ip(i) == j) {
          inform = LUSOL_INFORM_DUPLICATE;
          goto finish;
        }
        ip(i) = j;
      }
    }

    // The row file (column indices only), rows in increasing column order.
    int end = 1;
    for (int i = 1; i <= m; i++) {
      end += lenr(i);
      locr(i) = end;
    }
    for (int j = n; j >= 1; j--) {
      const int l1 = locc(j), l2 = l1 + lenc(j) - 1;
      for (int l = l1; l <= l2; l++) {
        const int i = indc(l);
        const int lr = --locr(i);
        indr(lr) = j;
      }
    }

    // Count-ordered lists of rows and columns; indc beyond the entries is
    // the count vector.
    lu1pq1(m_, n_, lenr_, ip_, iploc_, ipinv_, indc.at(numnz + 1));
    lu1pq1(n_, m_, lenc_, iq_, iqloc_, iqinv_, indc.at(numnz + 1));

    // The numerical factorization.
    lu1fad(m_, n_, &numnz, lena_, luparm_, parmlu_, a_, indc_, indr_, ip_, iq_, lenc_, lenr_,
           locc_, locr_, iploc_, iqloc_, ipinv_, iqinv_, w_, &inform, &lenL, &lenU, &minlen,
           &mersum, &nUtri, &nLtri, &ndens1, &ndens2, &nrank, &Lmax, &Umax, &DUmax, &DUmin,
           &Akmax);
    luparm(LUSOL_IP_NRANK) = nrank;
    luparm(LUSOL_IP_LENL) = lenL;
    if (inform == LUSOL_INFORM_NOSTORAGE) goto finish;
    if (inform != 0) {
      inform = LUSOL_INFORM_FAILURE;
      goto finish;
    }

    if (keepLU) {
      // Pack the factors.  The elimination left the pivot rows of U and
      // columns of L stacked at the back as (u3)(l3)(u2)(l2)(u1)(l1); move
      // the rows of U to the front and the columns of L to the back:
      // (u1)(u2)(u3) ... free ... (l3)(l2)(l1).
      int lu = 0;
      int ll = lena + 1, lm = lena + 1;
      int ltopl = ll - lenL - lenU;
      for (int k = 1; k <= nrank; k++) {
        const int i = ip(k);
        const int lenUk = -lenr(i);
        lenr(i) = lenUk;
        const int j = iq(k);
        const int lenLk = -lenc(j) - 1;
        if (lenLk > 0) {
          numL0++;
          iqloc(numL0) = lenLk;
        }
        if (lu + lenUk < ltopl) {
          // Room: move (lk) to the back element by element.
          for (int t = 0; t < lenLk; t++) {
            ll--;
            lm--;
            a(ll) = a(lm);
            indc(ll) = indc(lm);
            indr(ll) = indr(lm);
          }
        } else {
          // No room: move the whole remaining stack ((lk) on top) to the back.
          const int llBefore = ll;
          for (int l = lm - 1; l >= ltopl; l--) {
            ll--;
            a(ll) = a(l);
            indc(ll) = indc(l);
            indr(ll) = indr(l);
          }
          ltopl = ll;
          ll = llBefore - lenLk;
          lm = ll;
        }
        // Move (uk) to the front.
        locr(i) = lu + 1;
        lm -= lenUk;
        for (int t = 0; t < lenUk; t++) {
          a(lu + 1 + t) = a(lm + t);
          indr(lu + 1 + t) = indr(lm + t);
        }
        lu += lenUk;
      }
      for (int k = 1; k <= numL0; k++) lenc(k) = iqloc(k);

      // Pivots beyond the rank (the zero diagonals that a dense finish
      // stacks for negligible columns) are not part of U: their rows are
      // empty and nothing they left behind may stay inside the row file,
      // where a later compression would attach it to a row of U.
      for (int k = nrank + 1; k <= m; k++) lenr(ip(k)) = 0;
      for (int l = lu + 1; l <= lenU; l++) indr(l) = 0;
      lrow = lu;
      lenU = lu;
      luparm(LUSOL_IP_LENU) = lenU;
    }
    for (int j = 1; j <= n; j++) locc(j) = 0;

    // Rank check.
    int mode = 1;
    double LmaxFad = Lmax, UmaxFad = Umax;
    lu6chk(&mode, m_, n_, w_, lena_, luparm_, parmlu_, a_, indc_, indr_, ip_, iq_, lenc_, lenr_,
           locc_, locr_, &inform);
    nsing = luparm(LUSOL_IP_NSING);
    jsing = luparm(LUSOL_IP_JSING);
    jumin = luparm(LUSOL_IP_JUMIN);
    DUmax = parmlu(LUSOL_RP_DUMAX);
    DUmin = parmlu(LUSOL_RP_DUMIN);
    if (keepLU) {
      Lmax = parmlu(LUSOL_RP_LMAX);
      Umax = parmlu(LUSOL_RP_UMAX);
    } else {
      Lmax = LmaxFad;
      Umax = UmaxFad;
    }
  }

finish:
  *nelem_ = nelem;
  luparm(LUSOL_IP_INFORM) = inform;
  luparm(LUSOL_IP_NSING) = nsing;
  luparm(LUSOL_IP_JSING) = jsing;
  luparm(LUSOL_IP_MINLEN) = minlen;
  luparm(LUSOL_IP_NUPDAT) = 0;
  luparm(LUSOL_IP_NRANK) = nrank;
  luparm(LUSOL_IP_NDENS1) = ndens1;
  luparm(LUSOL_IP_NDENS2) = ndens2;
  luparm(LUSOL_IP_JUMIN) = jumin;
  luparm(LUSOL_IP_NUML0) = numL0;
  luparm(LUSOL_IP_LENL0) = lenL;
  luparm(LUSOL_IP_LENU0) = lenU;
  luparm(LUSOL_IP_LENL) = lenL;
  luparm(LUSOL_IP_LENU) = lenU;
  luparm(LUSOL_IP_LROW) = lrow;
  luparm(LUSOL_IP_MERSUM) = mersum;
  luparm(LUSOL_IP_NUTRI) = nUtri;
  luparm(LUSOL_IP_NLTRI) = nLtri;
  parmlu(LUSOL_RP_AMAX) = Amax;
  parmlu(LUSOL_RP_LMAX) = Lmax;
  parmlu(LUSOL_RP_UMAX) = Umax;
  parmlu(LUSOL_RP_DUMAX) = DUmax;
  parmlu(LUSOL_RP_DUMIN) = DUmin;
  parmlu(LUSOL_RP_AKMAX) = Akmax;
  parmlu(LUSOL_RP_GROWTH) = tpp ? Umax / (Amax + 1.0e-20) : Akmax / (Amax + 1.0e-20);
  *inform_ = inform;
}
