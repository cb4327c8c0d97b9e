// Sparse LU kernels: the elimination loop of the factorization (lu1fad),
// one elimination pass over the columns of the pivot row (lu1gau) and the
// insertion of pending fill into the row file (lu1pen).
//
// The active submatrix is kept twice: as a column file (values in a, row
// indices in indc) and as a row file (column indices in indr), both growing
// from the front of the arrays.  The column of L and the row of U of each
// pivot are stacked from the back, (free) ... (u2)(l2)(u1)(l1).  A free
// position of the column file has indc = 0, of the row file indr = 0.
//
// Every argument is passed by address and every index is 1-based (see
// factor/lusol.h).  The kernels neither allocate nor print.
#include <math.h>
#include <stdint.h>

#include "factor/lusol_internal.h"

// ---------------------------------------------------------------------------
// The position of a row in a long column of the column file.
//
// When the pivot row is taken out of the active matrix, every column of the
// pivot row gives up its element in that row (moved into the row of U, the
// last element of the column taking its place).  Finding that element by
// scanning the column costs the column's length: with a column that has an
// element in nearly every row (a dense covering column) and ~n pivots
// that each reach it, the factorization becomes quadratic.
//
// Instead, one long column at a time keeps a row -> offset map (the
// offset of the row's element from the top of the column).  The map lives
// in w, which is free during the elimination with partial pivoting and,
// with complete pivoting, once the backward triangle is done (before that
// w holds the slack marks the triangle reads; lu6chk overwrites w after
// the elimination in any case).  w has n entries, so only rows
// 1..min(m, n) are mapped.  Offsets are integers below 2^31 and exact in
// a double.
//
// A position read from the map is used only when it lies inside the column
// and holds the row sought, and since a row occurs at most once in a
// column that is exactly the position the scan would find.  Offsets
// survive moves of the whole column (to the end of the file, or by a
// compression), which keep the order of its elements; the changes made
// inside the column here (fill, the last element moved into a gap, the
// largest element swapped to the top) update the map.  While it covers
// every element ("complete"), a miss proves a row absent, and the mapped
// column is then also updated by the elimination through one look-up per
// row of the pivot column instead of a scan, and its largest element is
// found from the elements the step changed instead of a scan.  Anything
// else (dropped elements, garbage in w) leaves at worst a stale entry,
// and the next miss rebuilds the map with one pass over the column.  So
// the factors are the same element for element as with the scan, and the
// column file is the same as well.
//
// LUSOL_LINEAR_COLUMN_SEARCH (a compile-time switch) restores the plain
// scan; the tests build a second copy of the elimination with it to check
// that both give identical factors.
// ---------------------------------------------------------------------------
namespace {

// Columns shorter than this are scanned: a scan of a short column is as
// cheap as a look-up, and a map rebuild is not worth it.
const int kLusolMapMinLength = 32;

// The mapped column is updated through the map (one look-up per row of the
// pivot column) instead of a scan when it is this many times longer than
// the pivot column.
const int kLusolMapUpdateRatio = 4;

struct LusolColumnMap {
  LusolReal pos;  // pos(i): offset of row i from the top of column col (a hint)
  int rows;       // rows 1..rows are mapped (min(m, n))
  int col;        // the mapped column, 0 when none
  bool usable;    // w is free for the map at this point
  // complete: every element of col has its offset in pos, so a probe
  // that misses proves the row absent.  Kept through the changes made here
  // (fill, swaps) and through moves of the whole column (to the end of the
  // file, or by a compression), which keep the order of its elements.
  bool complete;
  // topMax: the top of col is its largest magnitude (the first of equal
  // ones) apart from the elements changed or added since the column tops
  // were last set, the largest of which is changedMax at offset
  // changedOffset from the top (-1: none).  Offsets within a column
  // survive a compression, which keeps the order of the elements.
  bool topMax;
  double changedMax;
  int changedOffset;
};

inline void LusolMapBuild(LusolColumnMap &map, LusolInt indc, int j, int lc1, int last) {
  map.col = j;
  map.complete = true;
  map.topMax = false;
  map.changedOffset = -1;
  for (int l = lc1; l <= last; l++) {
    const int i = indc(l);
    if (i >= 1 && i <= map.rows)
      map.pos(i) = (double)(l - lc1);
    else
      map.complete = false;
  }
}

inline int LusolMapProbe(const LusolColumnMap &map, LusolInt indc, int i, int lc1, int last) {
  if (i < 1 || i > map.rows) return 0;
  const double p = map.pos(i);
  if (p >= 0.0 && p <= (double)(last - lc1)) {
    const int l = lc1 + (int)p;
    if (indc(l) == i) return l;
  }
  return 0;
}

// The position of row i in column j (elements lc1..last, lenj = last -
// lc1 + 1, lenc(j) already lowered by one): the first l in lc1..last - 1
// with indc(l) = i, else last -- exactly what the scan returns.
inline int LusolFindRow(LusolColumnMap &map, LusolInt indc, LusolInt lenc, int i, int j, int lc1,
                        int last) {
#ifndef LUSOL_LINEAR_COLUMN_SEARCH
  const int lenj = last - lc1 + 1;
  if (map.usable && i <= map.rows && lenj >= kLusolMapMinLength) {
    if (map.col == j) {
      const int l = LusolMapProbe(map, indc, i, lc1, last);
      if (l > 0) return l;
    }
    // A miss in the mapped column, or a column longer than the mapped one
    // (or the mapped column is gone): (re)build the map for column j.
    if (map.col == j || map.col == 0 || lenc(map.col) < lenj) {
      LusolMapBuild(map, indc, j, lc1, last);
      const int l = LusolMapProbe(map, indc, i, lc1, last);
      if (l > 0) return l;
    }
  }
#else
  (void)map;
  (void)lenc;
  (void)j;
#endif
  return lc1 + LusolFindIndex(indc.at(lc1), last - lc1, i);
}

// Called after the element at lc of column j (top at lc1, last element at
// last) was taken out and the last element moved into its place.
inline void LusolMapRemoved(LusolColumnMap &map, LusolInt indc, int j, int lc1, int lc,
                            int last) {
#ifndef LUSOL_LINEAR_COLUMN_SEARCH
  if (map.col != j) return;
  if (lc == lc1) map.topMax = false;
  if (map.changedOffset == lc - lc1) map.topMax = false;
  if (map.changedOffset == last - lc1) map.changedOffset = lc - lc1;
  if (lc == last) return;
  const int moved = indc(lc);
  if (moved >= 1 && moved <= map.rows) map.pos(moved) = (double)(lc - lc1);
#else
  (void)map;
  (void)indc;
  (void)j;
  (void)lc1;
  (void)lc;
  (void)last;
#endif
}

// Element at offset `offset` of the mapped column now has magnitude value
// (changed or added).
inline void LusolMapChanged(LusolColumnMap &map, double value, int offset) {
  // A changed top may have fallen below elements left alone; a NaN is
  // passed over by the scan as it is here.
  if (offset == 0) map.topMax = false;
  if (value != value) return;
  if (map.changedOffset < 0 || value > map.changedMax ||
      (value == map.changedMax && offset < map.changedOffset)) {
    map.changedMax = value;
    map.changedOffset = offset;
  }
}

// The element of row i went to offset `offset` of the mapped column.
inline void LusolMapPlace(LusolColumnMap &map, int i, int offset) {
  if (i >= 1 && i <= map.rows)
    map.pos(i) = (double)offset;
  else
    map.complete = false;
}

// Moves the largest element of each column q(k1..k2) to its top, as
// lu1mxc does, with the mapped column handled from what changed in it.
// Those elements are the only ones that can have passed the top, so the
// outcome is the one of the scan: the top stays unless a changed element
// is strictly larger, and then the first of the largest changed ones
// (the elements left alone are at most the top) moves up.
void LusolColumnTops(LusolColumnMap &map, int k1, int k2, int *q_, double *a_, int *indc_,
                     int *lenc_, int *locc_) {
#ifndef LUSOL_LINEAR_COLUMN_SEARCH
  LusolInt q{q_}, indc{indc_}, lenc{lenc_}, locc{locc_};
  LusolReal a{a_};
  int kk = 0;
  if (map.col != 0)
    for (int k = k1; k <= k2; k++)
      if (q(k) == map.col) {
        kk = k;
        break;
      }
  if (kk == 0) {
    lu1mxc(&k1, &k2, q_, a_, indc_, lenc_, locc_);
    return;
  }
  int before = kk - 1, after = kk + 1;
  lu1mxc(&k1, &before, q_, a_, indc_, lenc_, locc_);
  lu1mxc(&after, &k2, q_, a_, indc_, lenc_, locc_);
  const int j = map.col;
  if (lenc(j) <= 0) {
    map.col = 0;
    return;
  }
  const int lc1 = locc(j);
  if (map.topMax) {
    if (map.changedOffset >= 0 && map.changedMax > fabs(a(lc1))) {
      const int l = lc1 + map.changedOffset;
      LusolSwapElements(a, indc, lc1, l);
      LusolMapPlace(map, indc(l), map.changedOffset);
      LusolMapPlace(map, indc(lc1), 0);
    }
  } else {
    const int top = indc(lc1);
    lu1mxc(&kk, &kk, q_, a_, indc_, lenc_, locc_);
    if (indc(lc1) != top) LusolMapBuild(map, indc, j, lc1, lc1 + lenc(j) - 1);
  }
  map.topMax = true;
  map.changedOffset = -1;
#else
  (void)map;
  lu1mxc(&k1, &k2, q_, a_, indc_, lenc_, locc_);
#endif
}

}  // namespace

// ---------------------------------------------------------------------------
// lu1gau: eliminates with the pivot column in every column of the pivot row
// from position lfirst to lpivr2.  mark(i) = -ll for the rows of the pivot
// column (ll their position in the new column of L); al and markl are the a
// and indc slices of the new column of L, au and jfill the a and indr slices
// of the new row of U, ifill the indr slice of the L positions.  Returns
// lfirst = 0 when done, else the position to resume at after the column file
// has been compressed.  Fill that does not fit its row is left pending
// (row index stored as m + i in the column file) and counted in nfill.
// ---------------------------------------------------------------------------
// The mapped column of `map` is kept up to date (positions, changes).
namespace {
void LusolEliminate(LusolColumnMap &map, int *m_, int *melim_, int *nspare_, double *small_,
                    int *lpivc1_, int *lfirst_, int *lpivr2_, int *lfree_, int *minfre_,
                    int *ilast_, int *jlast_, int *lrow_, int *lcol_, int *lu_, int *nfill_,
                    double *a_, int *indc_, int *indr_, int *lenc_, int *lenr_, int *locc_,
                    int *locr_, int *mark_, double *al_, int *markl_, double *au_, int *ifill_,
                    int *jfill_) {
  const int m = *m_, melim = *melim_, nspare = *nspare_;
  const double small = *small_;
  const int lpivc1 = *lpivc1_;
  const int lpivr2 = *lpivr2_, lfree = *lfree_, minfre = *minfre_;
  const int ilast = *ilast_;
  int jlast = *jlast_, lrow = *lrow_, lcol = *lcol_, lu = *lu_, nfill = *nfill_;
  LusolReal a{a_}, al{al_}, au{au_};
  LusolInt indc{indc_}, indr{indr_}, lenc{lenc_}, lenr{lenr_}, locc{locc_}, locr{locr_},
      mark{mark_}, markl{markl_}, ifill{ifill_}, jfill{jfill_};

  int lfirst = 0;
  for (int lr = *lfirst_; lr <= lpivr2; lr++) {
    const int j = indr(lr);
    int lenj = lenc(j);
    if (lfree - lcol < minfre) {
      lfirst = lr;
      break;
    }

    lu++;
    const double uj = au(lu);
    int lc1 = locc(j);
    bool atend = (j == jlast);
    int ndone = 0;

#ifndef LUSOL_LINEAR_COLUMN_SEARCH
    const bool mapped = j == map.col;
#else
    const bool mapped = false;
#endif
    if (lenj > 0) {
      // Update the existing elements of column j in the rows of the pivot
      // column: by a scan of the column, or for the mapped column, when it
      // is much longer than the pivot column, by a look-up of each row of
      // the pivot column.  Each element is updated on its own, so both
      // give the same values, counts and marks.
      const int lc2 = lc1 + lenj - 1;
      int ndrop = 0;
      if (mapped && map.complete && lenj > kLusolMapUpdateRatio * melim) {
        for (int ll = 1; ll <= melim; ll++) {
          const int l = LusolMapProbe(map, indc, indc(lpivc1 + ll - 1), lc1, lc2);
          if (l == 0) continue;
          ndone++;
          markl(ll) = j;
          a(l) += al(ll) * uj;
          const double value = fabs(a(l));
          if (value <= small) ndrop++;
          LusolMapChanged(map, value, l - lc1);
        }
      } else {
        // Four marks at a time: their OR is negative when one of the rows
        // lies in the pivot column, and then the four are done one by one.
        auto update = [&](int l) {
          const int ll = -mark(indc(l));
          if (ll > 0) {
            ndone++;
            markl(ll) = j;
            a(l) += al(ll) * uj;
            const double value = fabs(a(l));
            if (value <= small) ndrop++;
            if (mapped) LusolMapChanged(map, value, l - lc1);
          }
        };
        int l = lc1;
        for (; l + 3 <= lc2; l += 4) {
          if ((mark(indc(l)) | mark(indc(l + 1)) | mark(indc(l + 2)) | mark(indc(l + 3))) >= 0)
            continue;
          update(l);
          update(l + 1);
          update(l + 2);
          update(l + 3);
        }
        for (; l <= lc2; l++) update(l);
      }

      if (ndrop > 0) {
        // Squeeze out the negligible elements and delete them from the row
        // file as well.
        int k = lc1;
        for (int l = lc1; l <= lc2; l++) {
          const int i = indc(l);
          if (fabs(a(l)) > small) {
            a(k) = a(l);
            indc(k) = i;
            k++;
            continue;
          }
          lenj--;
          const int lr1 = locr(i), lr2 = lr1 + lenr(i) - 1;
          for (int lrr = lr1; lrr <= lr2; lrr++) {
            if (indr(lrr) == j) {
              indr(lrr) = indr(lr2);
              break;
            }
          }
          indr(lr2) = 0;
          lenr(i)--;
          if (i == ilast) lrow--;
        }
        for (int l = k; l <= lc2; l++) indc(l) = 0;
        if (atend) lcol = k - 1;
        if (mapped) {
          // The squeeze moved the elements and the changes recorded.
          LusolMapBuild(map, indc, j, lc1, lc1 + lenj - 1);
        }
      }
    }

    if (ndone < melim) {
      // Room for the melim - ndone fill elements: in place when the
      // positions after the end of column j are free and inside the file,
      // otherwise at the end of the column file.
      const int nfillj = melim - ndone;
      if (!atend) {
        const int last = lc1 + lenj - 1;
        bool inPlace = last + nfillj < lcol;
        for (int l = last + 1; inPlace && l <= last + nfillj; l++)
          if (indc(l) != 0) inPlace = false;
        if (!inPlace) {
          for (int t = 0; t < nspare; t++) {
            lcol++;
            indc(lcol) = 0;
          }
          const int lnew = lcol + 1;
          for (int l = lc1; l <= last; l++) {
            lcol++;
            a(lcol) = a(l);
            indc(lcol) = indc(l);
            indc(l) = 0;
          }
          lc1 = lnew;
          locc(j) = lnew;
          atend = true;
          jlast = j;
        }
      }

      // The fill: rows of the pivot column without an element in column j.
      int ll = 0;
      for (int lc = lpivc1; lc < lpivc1 + melim; lc++) {
        ll++;
        if (markl(ll) == j) continue;
        const double aij = al(ll) * uj;
        if (fabs(aij) <= small) continue;
        lenj++;
        const int l = lc1 + lenj - 1;
        a(l) = aij;
        const int i = indc(lc);
        if (mapped) {
          LusolMapPlace(map, i, l - lc1);
          LusolMapChanged(map, fabs(aij), l - lc1);
        }
        const int lrend = locr(i) + lenr(i);
        if (lrend < lrow && indr(lrend) <= 0) {
          // The row has a free position at its end: insert j there.  A row
          // with fill already pending is moved whole later on, so the
          // position taken here is counted in nfill as well (this keeps
          // nfill a bound on what the move needs).
          indr(lrend) = j;
          lenr(i)++;
          indc(l) = i;
          if (ifill(ll) > 0) nfill++;
        } else {
          if (ifill(ll) == 0) nfill += lenr(i) + nspare;
          if (jfill(lu) == 0) jfill(lu) = lenj;
          nfill++;
          ifill(ll)++;
          indc(l) = m + i;
        }
      }
      if (atend) lcol = lc1 + lenj - 1;
    }

    lenc(j) = lenj;
  }

  *lfirst_ = lfirst;
  *jlast_ = jlast;
  *lrow_ = lrow;
  *lcol_ = lcol;
  *lu_ = lu;
  *nfill_ = nfill;
}
}  // namespace

extern "C" void lu1gau(int *m_, int *melim_, int *ncold_, int *nspare_, double *small_,
                       int *lpivc1_, int *lpivc2_, int *lfirst_, int *lpivr2_, int *lfree_,
                       int *minfre_, int *ilast_, int *jlast_, int *lrow_, int *lcol_, int *lu_,
                       int *nfill_, double *a_, int *indc_, int *indr_, int *lenc_, int *lenr_,
                       int *locc_, int *locr_, int *mark_, double *al_, int *markl_,
                       double *au_, int *ifill_, int *jfill_) {
  (void)ncold_;
  (void)lpivc2_;
  LusolColumnMap none = {LusolReal{nullptr}, 0, 0, false, false, false, 0.0, -1};
  LusolEliminate(none, m_, melim_, nspare_, small_, lpivc1_, lfirst_, lpivr2_, lfree_, minfre_,
                 ilast_, jlast_, lrow_, lcol_, lu_, nfill_, a_, indc_, indr_, lenc_, lenr_, locc_,
                 locr_, mark_, al_, markl_, au_, ifill_, jfill_);
}

// ---------------------------------------------------------------------------
// lu1pen: moves every row of the pivot column with pending fill to the end
// of the row file (with room for its fill), then inserts the pending fill
// recorded in the columns of the pivot row (row index m + i in the column
// file, from element jfill of the column on).
// ---------------------------------------------------------------------------
extern "C" void lu1pen(int *m_, int *melim_, int *ncold_, int *nspare_, int *ilast_,
                       int *lpivc1_, int *lpivc2_, int *lpivr1_, int *lpivr2_, int *lrow_,
                       int *lenc_, int *lenr_, int *locc_, int *locr_, int *indc_, int *indr_,
                       int *ifill_, int *jfill_) {
  (void)melim_;
  (void)ncold_;
  const int m = *m_, nspare = *nspare_;
  const int lpivc1 = *lpivc1_, lpivc2 = *lpivc2_, lpivr1 = *lpivr1_, lpivr2 = *lpivr2_;
  int ilast = *ilast_, lrow = *lrow_;
  LusolInt lenc{lenc_}, lenr{lenr_}, locc{locc_}, locr{locr_}, indc{indc_}, indr{indr_},
      ifill{ifill_}, jfill{jfill_};

  int ll = 0;
  for (int lc = lpivc1; lc <= lpivc2; lc++) {
    ll++;
    if (ifill(ll) == 0) continue;
    for (int t = 0; t < nspare; t++) {
      lrow++;
      indr(lrow) = 0;
    }
    const int i = indc(lc);
    ilast = i;
    const int lr1 = locr(i), lr2 = lr1 + lenr(i) - 1;
    locr(i) = lrow + 1;
    for (int lr = lr1; lr <= lr2; lr++) {
      lrow++;
      indr(lrow) = indr(lr);
      indr(lr) = 0;
    }
    for (int t = 0; t < ifill(ll); t++) {
      lrow++;
      indr(lrow) = 0;
    }
  }

  int lu = 1;
  for (int lr = lpivr1; lr <= lpivr2; lr++) {
    lu++;
    if (jfill(lu) == 0) continue;
    const int j = indr(lr);
    const int lc1 = locc(j) + jfill(lu) - 1;
    const int lc2 = locc(j) + lenc(j) - 1;
    for (int lc = lc1; lc <= lc2; lc++) {
      const int i = indc(lc) - m;
      if (i > 0) {
        indc(lc) = i;
        const int last = locr(i) + lenr(i);
        indr(last) = j;
        lenr(i)++;
      }
    }
  }

  *ilast_ = ilast;
  *lrow_ = lrow;
}

// ---------------------------------------------------------------------------
// lu1fad: the elimination loop.  Called by lu1fac once the input is in the
// column and row files and the count-ordered lists are built.  inform 0, 7
// (out of storage, minlen set) or 8 (internal failure).
// ---------------------------------------------------------------------------
extern "C" void lu1fad(int *m_, int *n_, int *nelem_, int *lena_, int *luparm_,
                       double *parmlu_, double *a_, int *indc_, int *indr_, int *ip_, int *iq_,
                       int *lenc_, int *lenr_, int *locc_, int *locr_, int *iploc_,
                       int *iqloc_, int *ipinv_, int *iqinv_, double *w_, int *inform_,
                       int *lenL_, int *lenU_, int *minlen_, int *mersum_, int *nUtri_,
                       int *nLtri_, int *ndens1_, int *ndens2_, int *nrank_, double *Lmax_,
                       double *Umax_, double *DUmax_, double *DUmin_, double *Akmax_) {
  const int m = *m_, n = *n_, nelem = *nelem_, lena = *lena_;
  LusolInt luparm{luparm_}, indc{indc_}, indr{indr_}, iq{iq_}, lenc{lenc_}, lenr{lenr_},
      locc{locc_}, locr{locr_}, iploc{iploc_}, iqloc{iqloc_};
  LusolReal parmlu{parmlu_}, a{a_}, w{w_};

  const bool tpp = luparm(LUSOL_IP_PIVOTTYPE) == 0;
  int tcpFlag = tpp ? 0 : 1;
  const bool keepLU = luparm(LUSOL_IP_KEEPLU) != 0;
  int maxcol = luparm(LUSOL_IP_MAXCOL);
  int maxrow = maxcol - 1;
  double Ltol = fmax(parmlu(LUSOL_RP_LTOL1), 1.0001);
  double small = parmlu(LUSOL_RP_SMALL);
  const double Uspace = parmlu(LUSOL_RP_USPACE);
  const double dens2 = parmlu(LUSOL_RP_DENS2);
  const double dens1 = fmin(parmlu(LUSOL_RP_DENS1), dens2);

  bool utri = true, ltri = true, spars1 = true, spars2 = false, dense = false, densLU = false;

  int lcol = nelem, lrow = nelem, lfile = nelem;
  int ilast = m, jlast = n;
  const int ldiagU = lena - n;
  int lu1 = keepLU ? lena + 1 : ldiagU + 1;
  int nspare = 1;
  int nzleft = nelem;
  int maxmn = m > n ? m : n;
  const int minmn = m < n ? m : n;

  int lenL = 0, lenU = 0, mersum = 0;
  int nUtri = m, nLtri = 0, ndens1 = 0, ndens2 = 0, nrank = 0;
  double Lmax = 0.0, Umax = 0.0, DUmax = 0.0, DUmin = nelem == 0 ? 0.0 : 1.0e20, Akmax = 0.0;
  double aijmax = 0.0, aijtol = 0.0;
  int imax = 0, jmax = 0;
  int inform = 0;
  int nrowu = 1, mleft = m, nleft = n, lenD = 0, lD = 0;
  int reals = 1, noreals = 0;

  // The row -> position map of one long column (see LusolFindRow), kept in
  // w: free throughout with partial pivoting; with complete pivoting only
  // after the backward triangle, whose slack marks live in w.
  LusolColumnMap colmap = {w, m < n ? m : n, 0, tpp, false, false, 0.0, -1};

  LusolCheckDeadline();

  if (!tpp && m >= 1 && n >= 1) {
    // Complete pivoting: every column top holds the column's largest
    // element from the start; aijmax is the largest of them.
    int lq1 = iqloc(1);
    lu1mxc(&lq1, n_, iq_, a_, indc_, lenc_, locc_);
    lu2max(&lq1, n_, iq_, a_, indc_, locc_, &aijmax, &imax, &jmax);
    aijtol = aijmax / Ltol;
    Akmax = aijmax;
    lu1slk(m_, n_, lena_, iq_, iqloc_, a_, locc_, w_);
  }

  for (nrowu = 1; nrowu <= minmn; nrowu++) {
    LusolCheckDeadline();
    mleft = m + 1 - nrowu;
    nleft = n + 1 - nrowu;
    if (iploc(1) > m) break;  // no row has an entry left

    // -------------------------------------------------------------------
    // Choose the pivot.
    // -------------------------------------------------------------------
    int ibest = 0, jbest = 0, mbest = -1;
    if (utri) {
      // The backward triangle: a column of length 1.
      const int lq1 = iqloc(1);
      const int lq2 = m > 1 ? iqloc(2) - 1 : n;
      if (lq1 <= lq2) {
        if (tpp) {
          jbest = iq(lq1);
        } else {
          for (int lq = lq1; lq <= lq2; lq++) {
            const int j = iq(lq);
            if (w(j) > 0.0 || fabs(a(locc(j))) >= aijtol) {
              jbest = j;
              break;
            }
          }
        }
      }
      if (jbest > 0) {
        ibest = indc(locc(jbest));
        mbest = 0;
      } else {
        utri = false;
        ltri = true;
        spars1 = true;
        nUtri = nrowu - 1;
        colmap.usable = true;  // the slack marks in w are read no more
        colmap.col = 0;
        if (tpp) {
          int k1 = lq1;
          lu1mxc(&k1, n_, iq_, a_, indc_, lenc_, locc_);
        }
      }
    }

    if (!utri && jbest == 0) {
      if (spars1) {
        lu1mar(m_, n_, lena_, &maxmn, &tcpFlag, &aijtol, &Ltol, &maxcol, &maxrow, &ibest, &jbest,
               &mbest, a_, indc_, indr_, ip_, iq_, lenc_, lenr_, locc_, locr_, iploc_, iqloc_);
        if (ltri && mbest > 0) {
          ltri = false;
          nLtri = nrowu - 1 - nUtri;
        }
        if (!ltri && tpp) {
          if ((double)nzleft >= (dens1 * mleft) * nleft) {
            spars1 = false;
            spars2 = true;
            ndens1 = nleft;
            maxrow = 0;
          }
        }
      } else {
        lu1mar(m_, n_, lena_, &maxmn, &tcpFlag, &aijtol, &Ltol, &maxcol, &maxrow, &ibest, &jbest,
               &mbest, a_, indc_, indr_, ip_, iq_, lenc_, lenr_, locc_, locr_, iploc_, iqloc_);
        if (spars2 && (double)nzleft >= (dens2 * mleft) * nleft) {
          spars2 = false;
          dense = true;
          ndens2 = nleft;
          maxcol = 1;
        }
      }

      if (dense) {
        // The dense finish, when twice the remaining block fits below the
        // stacked factors.
        const int64_t blockSize = (int64_t)mleft * (int64_t)nleft;
        if ((int64_t)lu1 - 1 >= 2 * blockSize) {
          densLU = true;
          ndens2 = nleft;
          lenD = (int)blockSize;
          lD = lu1 - lenD;
          if (lcol >= lD) {
            lu1rec(n_, &reals, luparm_, &lcol, lena_, a_, indc_, lenc_, locc_);
            lfile = lcol;
            jlast = indc(lcol + 1);
          }
          break;
        }
      }
    }

    if (ibest == 0 || jbest == 0) {
      // Entries are left but no pivot passed the tests: an internal failure
      // (not reached with consistent files), never a silent early end.
      inform = LUSOL_INFORM_FAILURE;
      goto done;
    }

    // -------------------------------------------------------------------
    // Sizes and positions of this step.
    // -------------------------------------------------------------------
    const int ncold = lenr(ibest);
    const int nrowd = lenc(jbest);
    const int melim = nrowd - 1;
    const int nelim = ncold - 1;
    mersum += mbest;
    lenL += melim;
    lenU += ncold;

    if (!keepLU) lu1 = ldiagU + 1;
    const int ll1 = lu1 - melim;
    lu1 = ll1 - ncold;
    const int lsave = lu1 - nrowd;
    const int lfree = lsave - ncold;

    // Room in the column file and in the row file.
    const int limit = (int)(Uspace * lfile + m + n + 1000);
    int minfre = ncold + melim;
    if (lfree - lcol < minfre || lcol > limit) {
      lu1rec(n_, &reals, luparm_, &lcol, lena_, a_, indc_, lenc_, locc_);
      lfile = lcol;
      jlast = indc(lcol + 1);
      if (lfree - lcol < minfre) goto outOfStorage;
    }
    if (lfree - lrow < minfre || lrow > limit) {
      lu1rec(m_, &noreals, luparm_, &lrow, lena_, a_, indr_, lenr_, locr_);
      lfile = lrow;
      ilast = indr(lrow + 1);
      if (lfree - lrow < minfre) goto outOfStorage;
    }

    {
      // Move the pivot to the front of its row and the top of its column.
      int lpivr = locr(ibest);
      int lpivr1 = lpivr + 1;
      int lpivr2 = lpivr + nelim;
      for (int lr = lpivr; lr <= lpivr2; lr++) {
        if (indr(lr) == jbest) {
          indr(lr) = indr(lpivr);
          indr(lpivr) = jbest;
          break;
        }
      }
      int lpivc = locc(jbest);
      int lpivc1 = lpivc + 1;
      int lpivc2 = lpivc + melim;
      for (int lc = lpivc; lc <= lpivc2; lc++) {
        if (indc(lc) == ibest) {
          LusolSwapElements(a, indc, lpivc, lc);
          break;
        }
      }
      const double abest = a(lpivc);
      if (!keepLU) a(ldiagU + nrowu) = abest;

      // The row of U: the pivot first, then the other columns of the pivot
      // row, each removed from its column in the column file.
      a(lu1) = abest;
      indr(lu1) = jbest;
      indc(lu1) = nrowd;
      const double diag = fabs(abest);
      Umax = LusolMaxMagnitude(Umax, diag);
      DUmax = LusolMaxMagnitude(DUmax, diag);
      DUmin = fmin(DUmin, diag);
      {
        int lu = lu1;
        for (int lr = lpivr1; lr <= lpivr2; lr++) {
          lu++;
          const int j = indr(lr);
          const int lenj = lenc(j);
          lenc(j) = lenj - 1;
          const int lc1 = locc(j), last = lc1 + lenj - 1;
          const int lc = LusolFindRow(colmap, indc, lenc, ibest, j, lc1, last);
          a(lu) = a(lc);
          indr(lu) = 0;
          indc(lu) = lenj;
          Umax = LusolMaxMagnitude(Umax, fabs(a(lu)));
          a(lc) = a(last);
          indc(lc) = indc(last);
          indc(last) = 0;
          LusolMapRemoved(colmap, indc, j, lc1, lc, last);
        }
      }

      // The column of L: the multipliers of the other rows of the pivot
      // column, each row losing jbest in the row file.  iqloc(i) = -1, -2,
      // ... marks the rows of the pivot column (saved values kept at lsave).
      indc(lsave) = ncold;
      if (melim > 0) {
        const double r = 1.0 / abest;
        int ll = ll1 - 1, ls = lsave;
        for (int lc = lpivc1; lc <= lpivc2; lc++) {
          ll++;
          ls++;
          const int i = indc(lc);
          const int leni = lenr(i);
          lenr(i) = leni - 1;
          const int lr1 = locr(i), last = lr1 + leni - 1;
          const int lr = lr1 + LusolFindIndex(indr.at(lr1), last - lr1, jbest);
          indr(lr) = indr(last);
          indr(last) = 0;
          a(ll) = -a(lc) * r;
          Lmax = LusolMaxMagnitude(Lmax, fabs(a(ll)));
          indc(ll) = 0;
          indr(ll) = 0;
          indc(ls) = leni;
          indr(ls) = iqloc(i);
          iqloc(i) = lsave - ls;
        }

        // The elimination, resumed after each compression of the column file.
        int lfirst = lpivr1;
        minfre = mleft + nspare;
        int lu = 1, nfill = 0;
        int lfreeArg = lfree;
        for (;;) {
          LusolCheckDeadline();
          int mArg = m, melimArg = melim;
          LusolEliminate(colmap, &mArg, &melimArg, &nspare, &small, &lpivc1, &lfirst, &lpivr2,
                         &lfreeArg, &minfre, &ilast, &jlast, &lrow, &lcol, &lu, &nfill, a_,
                         indc_, indr_, lenc_, lenr_, locc_, locr_, iqloc_, a.at(ll1),
                         indc.at(ll1), a.at(lu1), indr.at(ll1), indr.at(lu1));
          if (lfirst == 0) break;
          lu1rec(n_, &reals, luparm_, &lcol, lena_, a_, indc_, lenc_, locc_);
          lfile = lcol;
          jlast = indc(lcol + 1);
          lpivc = locc(jbest);
          lpivc1 = lpivc + 1;
          lpivc2 = lpivc + melim;
          if (lfree - lcol < minfre) goto outOfStorage;
        }

        // Pending fill goes into the row file in one batch.
        if (nfill > 0) {
          if (lfree - lrow < nfill) {
            lu1rec(m_, &noreals, luparm_, &lrow, lena_, a_, indr_, lenr_, locr_);
            lfile = lrow;
            ilast = indr(lrow + 1);
            lpivr = locr(ibest);
            lpivr1 = lpivr + 1;
            lpivr2 = lpivr + nelim;
            if (lfree - lrow < nfill) goto outOfStorage;
          }
          int mArg = m, melimArg = melim, ncoldArg = ncold;
          lu1pen(&mArg, &melimArg, &ncoldArg, &nspare, &ilast, &lpivc1, &lpivc2, &lpivr1, &lpivr2,
                 &lrow, lenc_, lenr_, locc_, locr_, indc_, indr_, indr.at(ll1), indr.at(lu1));
        }
      }

      // Final indices of the column of L and the row of U; the saved
      // entries of iqloc come back.
      lenr(ibest) = 0;
      lenc(jbest) = 0;
      {
        int ll = ll1 - 1, ls = lsave;
        for (int lc = lpivc1; lc <= lpivc2; lc++) {
          ll++;
          ls++;
          const int i = indc(lc);
          iqloc(i) = indr(ls);
          indc(ll) = i;
          indr(ll) = ibest;
        }
        int lu = lu1 - 1;
        for (int lr = lpivr; lr <= lpivr2; lr++) {
          lu++;
          indr(lu) = indr(lr);
        }
      }

      // Update the count-ordered lists; this frees the pivot row and column
      // in the row and column files.
      int nzchng = 0;
      int ncoldArg = ncold, nrowdArg = nrowd;
      lu1pq2(&ncoldArg, &nzchng, indr.at(lpivr), indc.at(lu1), lenc_, iqloc_, iq_, iqinv_);
      nzchng = 0;
      lu1pq2(&nrowdArg, &nzchng, indc.at(lpivc), indc.at(lsave), lenr_, iploc_, ip_, ipinv_);
      nzleft += nzchng;

      // Column tops and, with complete pivoting, aijmax.
      int k1 = lu1 + 1, k2 = lu1 + nelim;
      if (utri) {
        if (!tpp) {
          if (nelim > 0) LusolColumnTops(colmap, k1, k2, indr_, a_, indc_, lenc_, locc_);
          if (ibest == imax) {
            int lq1 = iqloc(1);
            aijmax = 0.0;
            lu2max(&lq1, n_, iq_, a_, indc_, locc_, &aijmax, &imax, &jmax);
            aijtol = aijmax / Ltol;
            Akmax = LusolMaxMagnitude(Akmax, aijmax);
          }
        }
      } else {
        if (nelim > 0) LusolColumnTops(colmap, k1, k2, indr_, a_, indc_, lenc_, locc_);
        if (!tpp) {
          bool jmaxInRow = false;
          for (int l = lu1; l <= lu1 + nelim; l++) {
            if (indr(l) == jmax) {
              jmaxInRow = true;
              break;
            }
          }
          if (jmaxInRow) {
            // A fresh search: start from zero so that an emptied active
            // matrix leaves no stale threshold behind.
            int lq1 = iqloc(1);
            aijmax = 0.0;
            lu2max(&lq1, n_, iq_, a_, indc_, locc_, &aijmax, &imax, &jmax);
          } else if (ncold >= 2) {
            // The largest top among the modified columns.  Columns that the
            // step emptied are skipped: the position their top would occupy
            // is free and may hold a stale value or already another
            // column's fill, which must not raise aijmax (a threshold above
            // every element would leave no acceptable pivot).
            for (int l = k1; l <= k2; l++) {
              const int j = indr(l);
              if (lenc(j) <= 0) continue;
              const int lc = locc(j);
              const double amax = fabs(a(lc));
              if (amax > aijmax) {
                aijmax = amax;
                imax = indc(lc);
                jmax = j;
              }
            }
          }
          aijtol = aijmax / Ltol;
          Akmax = LusolMaxMagnitude(Akmax, aijmax);
        }
      }

      // The pivot row and column leave the files for good.
      lenr(ibest) = -ncold;
      lenc(jbest) = -nrowd;
      if (jbest == colmap.col) colmap.col = 0;

      if (lrow > lsave || lcol > lsave) {
        inform = LUSOL_INFORM_FAILURE;
        goto done;
      }
      if (ibest == ilast) lrow = locr(ibest);
      if (jbest == jlast) lcol = locc(jbest);
    }
  }

  // -------------------------------------------------------------------------
  // After the loop: empty rows and columns go to the end of ip and iq; then
  // the dense finish, when chosen.
  // -------------------------------------------------------------------------
  inform = 0;
  {
    int mrank = 0, ncrank = 0;
    lu1pq3(m_, lenr_, ip_, ipinv_, &mrank);
    lu1pq3(n_, lenc_, iq_, iqinv_, &ncrank);
    nrank = mrank < ncrank ? mrank : ncrank;
  }
  if (densLU) {
    LusolCheckDeadline();
    int nsing = 0;
    int keepArg = keepLU ? 1 : 0;
    lu1ful(m_, n_, lena_, &lenD, &lu1, &mleft, &nleft, &nrank, &nrowu, &lenL, &lenU, &nsing,
           &keepArg, &small, a_, a.at(lD), indc_, indr_, ip_, iq_, lenc_, lenr_, locc_, ipinv_,
           locr_);
    // The rank is the number of pivots taken: the sparse ones before the
    // block and the dense ones with a non-negligible diagonal.  A wide
    // block (mleft < nleft) keeps all mleft of its pivots as long as enough
    // columns are left, however many negligible columns were set aside.
    const int denseRank = mleft < nleft - nsing ? mleft : nleft - nsing;
    nrank = nrowu - 1 + denseRank;
  }
  *minlen_ = lenL + lenU + 2 * (m + n);
  goto done;

outOfStorage:
  inform = LUSOL_INFORM_NOSTORAGE;
  *minlen_ = lena + lfile + 2 * (m + n);

done:
  *inform_ = inform;
  *lenL_ = lenL;
  *lenU_ = lenU;
  *mersum_ = mersum;
  *nUtri_ = nUtri;
  *nLtri_ = nLtri;
  *ndens1_ = ndens1;
  *ndens2_ = ndens2;
  *nrank_ = nrank;
  *Lmax_ = Lmax;
  *Umax_ = Umax;
  *DUmax_ = DUmax;
  *DUmin_ = DUmin;
  *Akmax_ = Akmax;
}
