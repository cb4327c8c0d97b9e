// Dense update kernels for L C = U (see lumod.h for the storage layout).
#include "factor/lumod.h"

#include <math.h>
#include <stddef.h>

#include "factor/lusol_blas.h"

namespace {

// Element (i, j) of L, 1-based.
inline double *Lat(double *L, int maxmod, int i, int j) {
  return L + (ptrdiff_t)(i - 1) * maxmod + (j - 1);
}

// Element (i, j), j >= i, of the packed upper triangle U, 1-based.
inline double *Uat(double *U, int maxmod, int i, int j) {
  ptrdiff_t diag = (ptrdiff_t)(i - 1) * maxmod + ((ptrdiff_t)(3 - i) * i) / 2 - 1;
  return U + diag + (j - i);
}

// True unless |a| <= bound (so a NaN on either side counts as significant).
inline bool Significant(double a, double bound) { return !(fabs(a) <= bound); }

const int kOne = 1;

}  // namespace

extern "C" {

// elmgen: x is the pivot, y the value to annihilate; on exit y = 0.
void elmgen(double *x, double *y, double *eps, double *cs, double *sn) {
  double small = 1.0e-4 * *eps;
  *cs = 0.0;
  if (fabs(*x) >= fabs(*y)) {
    if (fabs(*x) > small) {
      *sn = -*y / *x;
    } else {
      *sn = 0.0;
      *x = 0.0;
    }
  } else {
    if (fabs(*y) > small) {
      *cs = -1.0;
      *sn = -*x / *y;
      *x = *y;
    } else {
      *sn = 0.0;
      *x = 0.0;
    }
  }
  *y = 0.0;
}

// elm: the transformation chosen by elmgen applied to whole vectors.
void elm(int *n, double *x, double *y, double *cs, double *sn) {
  int count = *n;
  if (count <= 0) return;
  if (*cs >= 0.0) {
    if (*sn != 0.0) daxpy_(&count, sn, x, &kOne, y, &kOne);
    return;
  }
  double s = *sn;
  if (s != 0.0) {
    for (int i = 0; i < count; ++i) {
      double t = x[i];
      x[i] = y[i];
      y[i] = t + y[i] * s;
    }
  } else {
    for (int i = 0; i < count; ++i) {
      double t = x[i];
      x[i] = y[i];
      y[i] = t;
    }
  }
}

// LUforw: y is a new row of U (1-based over columns); rows first..last-1
// of U eliminate y(first..last-1); the rest becomes row last.
void LUforw(int *first, int *last, int *n, int *nu, int *maxmod, double *eps, double *L,
            double *U, double *y) {
  int mm = *maxmod, lst = *last, top = *nu;
  double cs, sn;
  for (int i = *first; i <= lst - 1; ++i) {
    double *uii = Uat(U, mm, i, i);
    if (Significant(y[i - 1], *eps * fabs(*uii))) {
      elmgen(uii, &y[i - 1], eps, &cs, &sn);
      int len = top - i;
      if (len > 0) elm(&len, Uat(U, mm, i, i + 1), &y[i], &cs, &sn);
      elm(n, Lat(L, mm, i, 1), Lat(L, mm, lst, 1), &cs, &sn);
    }
  }
  int len = top - lst + 1;
  if (len > 0) dcopy_(&len, &y[lst - 1], &kOne, Uat(U, mm, lst, lst), &kOne);
}

// LUback: z(first..last-1) are folded into z(last) from the bottom up; the
// rows of U meet the growing spike y.
void LUback(int *first, int *last, int *n, int *nu, int *maxmod, double *eps, double *L,
            double *U, double *y, double *z) {
  int mm = *maxmod, top = *nu, fst = *first;
  int lst = *last;
  if (lst <= 0) {
    lst = -lst;
  } else if (lst < fst) {
    lst = fst;
  } else {
    while (lst > fst && fabs(z[lst - 1]) <= *eps) --lst;
  }
  *last = lst;

  double d = z[lst - 1];
  int len = top - lst + 1;
  if (len > 0) dcopy_(&len, Uat(U, mm, lst, lst), &kOne, &y[lst - 1], &kOne);

  double cs, sn;
  for (int i = lst - 1; i >= fst; --i) {
    y[i - 1] = 0.0;
    if (Significant(z[i - 1], *eps * fabs(d))) {
      elmgen(&d, &z[i - 1], eps, &cs, &sn);
      int width = top - i + 1;
      elm(&width, &y[i - 1], Uat(U, mm, i, i), &cs, &sn);
      elm(n, Lat(L, mm, lst, 1), Lat(L, mm, i, 1), &cs, &sn);
    }
  }
  z[lst - 1] = d;
}

void Lprod(int *mode, int *maxmod, int *n, double *L, double *y, double *z) {
  int mm = *maxmod, size = *n;
  if (size < 1) return;
  if (*mode == 1) {
    for (int i = 1; i <= size; ++i) z[i - 1] = ddot_(&size, Lat(L, mm, i, 1), &kOne, y, &kOne);
  } else if (*mode == 2) {
    for (int i = 0; i < size; ++i) z[i] = 0.0;
    for (int i = 1; i <= size; ++i) daxpy_(&size, &y[i - 1], Lat(L, mm, i, 1), &kOne, z, &kOne);
  }
}

void Usolve(int *mode, int *maxmod, int *n, double *U, double *y) {
  int mm = *maxmod, size = *n;
  if (size < 1) return;
  if (*mode == 1) {
    y[size - 1] /= *Uat(U, mm, size, size);
    for (int i = size - 1; i >= 1; --i) {
      int len = size - i;
      y[i - 1] = (y[i - 1] - ddot_(&len, Uat(U, mm, i, i + 1), &kOne, &y[i], &kOne)) /
                 *Uat(U, mm, i, i);
    }
  } else if (*mode == 2) {
    for (int i = 1; i <= size - 1; ++i) {
      y[i - 1] /= *Uat(U, mm, i, i);
      int len = size - i;
      double t = -y[i - 1];
      daxpy_(&len, &t, Uat(U, mm, i, i + 1), &kOne, &y[i], &kOne);
    }
    y[size - 1] /= *Uat(U, mm, size, size);
  }
}

void LUmod(int *mode, int *maxmod, int *n, int *krow, int *kcol, double *L, double *U,
           double *y, double *z, double *w) {
  int mm = *maxmod, size = *n, p = size - 1;
  double eps = LUMOD_EPS;
  int one = 1;

  switch (*mode) {
    case 1: {  // add row y and column z; size is the new dimension
      *Lat(L, mm, size, size) = 1.0;
      if (size == 1) {
        *Uat(U, mm, 1, 1) = y[0];
        return;
      }
      Lprod(&one, maxmod, &p, L, z, Lat(L, mm, size, 1));
      for (int i = 1; i <= p; ++i) {
        *Uat(U, mm, i, size) = *Lat(L, mm, size, i);
        *Lat(L, mm, size, i) = 0.0;
      }
      for (int i = 1; i <= p; ++i) *Lat(L, mm, i, size) = 0.0;
      LUforw(&one, n, n, n, maxmod, &eps, L, U, y);
      return;
    }
    case 2: {  // replace column kcol by z
      int col = *kcol;
      Lprod(&one, maxmod, n, L, z, w);
      for (int i = 1; i <= col; ++i) *Uat(U, mm, i, col) = w[i - 1];
      if (col >= size) return;
      int first = col + 1, last = size;
      LUback(&first, &last, n, n, maxmod, &eps, L, U, y, w);
      y[col - 1] = w[last - 1];
      LUforw(kcol, &last, n, n, maxmod, &eps, L, U, y);
      return;
    }
    case 3: {  // replace row krow by y
      int row = *krow;
      if (size == 1) {
        *Lat(L, mm, 1, 1) = 1.0;
        *Uat(U, mm, 1, 1) = y[0];
        return;
      }
      for (int i = 1; i <= size; ++i) {
        w[i - 1] = *Lat(L, mm, i, row);
        *Lat(L, mm, i, row) = 0.0;
      }
      int first = 1, last = size;
      LUback(&first, &last, n, n, maxmod, &eps, L, U, z, w);
      for (int i = 1; i <= size; ++i) *Lat(L, mm, last, i) = 0.0;
      *Lat(L, mm, last, row) = 1.0;
      LUforw(&first, &last, n, n, maxmod, &eps, L, U, y);
      return;
    }
    case 4: {  // delete row krow and column kcol; the caller lowers n
      int row = *krow, col = *kcol;
      if (col < size) {
        for (int i = 1; i <= size; ++i) w[i - 1] = *Uat(U, mm, i, size);
        for (int i = 1; i <= col; ++i) *Uat(U, mm, i, col) = w[i - 1];
        int first = col + 1, last = size;
        LUback(&first, &last, n, &p, maxmod, &eps, L, U, y, w);
        y[col - 1] = w[last - 1];
        LUforw(kcol, &last, n, &p, maxmod, &eps, L, U, y);
      }
      for (int i = 1; i <= size; ++i) w[i - 1] = *Lat(L, mm, i, row);
      if (row < size) dcopy_(n, Lat(L, mm, 1, size), maxmod, Lat(L, mm, 1, row), maxmod);
      int first = 1, last = -size;
      LUback(&first, &last, n, &p, maxmod, &eps, L, U, z, w);
      return;
    }
    default:
      return;
  }
}

}  // extern "C"
