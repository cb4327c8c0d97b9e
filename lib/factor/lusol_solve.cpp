// Sparse LU kernels: solves with the factors A = L U kept by the
// factorization and the updates (lu6sol).  U is upper trapezoidal (nrank by
// n in pivot order), so the solves with U and U' report the part of the
// right-hand side that U cannot reach as a residual.
//
// Every argument is passed by address and every index is 1-based (see
// factor/lusol.h).  The kernels neither allocate nor print.
#include <math.h>

#include "factor/lusol_internal.h"

namespace {

struct Factors {
  int m, n, lena, nrank, numL0, lenL0, lenL;
  double small;
  LusolReal a;
  LusolInt indc, indr, ip, iq, lenc, lenr, locr;
};

// v := L^-1 v: the stored row operations in the order they were made, the
// columns of the initial L first (from the back of the arrays), then the
// operations added by updates, oldest first.
void SolveL(const Factors &f, LusolReal v) {
  int l1 = f.lena + 1;
  for (int k = 1; k <= f.numL0; k++) {
    const int len = f.lenc(k);
    const int lend = l1 - 1;
    l1 -= len;
    const double vpiv = v(f.indr(l1));
    if (fabs(vpiv) > f.small) {
      for (int l = l1; l <= lend; l++) v(f.indc(l)) += f.a(l) * vpiv;
    }
  }
  for (int l = f.lena - f.lenL0; l >= f.lena - f.lenL + 1; l--) {
    const double vi = v(f.indr(l));
    if (fabs(vi) > f.small) v(f.indc(l)) += f.a(l) * vi;
  }
}

// v := L'^-1 v: the same operations transposed, in reverse order.
void SolveLT(const Factors &f, LusolReal v) {
  for (int l = f.lena - f.lenL + 1; l <= f.lena - f.lenL0; l++) {
    const double vj = v(f.indc(l));
    if (fabs(vj) > f.small) v(f.indr(l)) += f.a(l) * vj;
  }
  int l1 = f.lena - f.lenL0 + 1;
  for (int k = f.numL0; k >= 1; k--) {
    const int len = f.lenc(k);
    double sum = 0.0;
    for (int l = l1; l < l1 + len; l++) sum += f.a(l) * v(f.indc(l));
    v(f.indr(l1)) += sum;
    l1 += len;
  }
}

// w := U^-1 v (v unchanged); returns the residual: the 1-norm of the part
// of v in the rows beyond the rank.
double SolveU(const Factors &f, LusolReal v, LusolReal w) {
  int klast = 0;
  for (int k = f.nrank; k >= 1; k--) {
    if (fabs(v(f.ip(k))) > f.small) {
      klast = k;
      break;
    }
  }
  for (int k = klast + 1; k <= f.n; k++) w(f.iq(k)) = 0.0;
  for (int k = klast; k >= 1; k--) {
    const int i = f.ip(k);
    const int l1 = f.locr(i), l2 = l1 + f.lenr(i) - 1;
    double t = v(i);
    for (int l = l1 + 1; l <= l2; l++) t -= f.a(l) * w(f.indr(l));
    w(f.iq(k)) = fabs(t) <= f.small ? 0.0 : t / f.a(l1);
  }
  double resid = 0.0;
  for (int k = f.nrank + 1; k <= f.m; k++) resid += fabs(v(f.ip(k)));
  return resid;
}

// v := U'^-1 w (w destroyed); returns the residual: the 1-norm of what is
// left of w in the columns beyond the rank.
double SolveUT(const Factors &f, LusolReal v, LusolReal w) {
  for (int k = f.nrank + 1; k <= f.m; k++) v(f.ip(k)) = 0.0;
  for (int k = 1; k <= f.nrank; k++) {
    const int i = f.ip(k);
    double t = w(f.iq(k));
    if (fabs(t) <= f.small) {
      v(i) = 0.0;
      continue;
    }
    const int l1 = f.locr(i), l2 = l1 + f.lenr(i) - 1;
    t /= f.a(l1);
    v(i) = t;
    for (int l = l1 + 1; l <= l2; l++) w(f.indr(l)) -= t * f.a(l);
  }
  double resid = 0.0;
  for (int k = f.nrank + 1; k <= f.n; k++) resid += fabs(w(f.iq(k)));
  return resid;
}

}  // namespace

// ---------------------------------------------------------------------------
// lu6sol: mode 1 L v = v; 2 L' v = v; 3 U w = v; 4 U' v = w; 5 A w = v (v
// left holding L^-1 v); 6 A' v = w.  inform 1 when the U or U' solve left a
// positive residual parmlu(20); other modes do nothing.
// ---------------------------------------------------------------------------
extern "C" void lu6sol(int *mode_, int *m_, int *n_, double *v_, double *w_, int *lena_,
                       int *luparm_, double *parmlu_, double *a_, int *indc_, int *indr_,
                       int *ip_, int *iq_, int *lenc_, int *lenr_, int *locc_, int *locr_,
                       int *inform_) {
  (void)locc_;
  LusolCheckInterrupt();
  LusolInt luparm{luparm_};
  LusolReal parmlu{parmlu_};
  Factors f;
  f.m = *m_;
  f.n = *n_;
  f.lena = *lena_;
  f.nrank = luparm(LUSOL_IP_NRANK);
  f.numL0 = luparm(LUSOL_IP_NUML0);
  f.lenL0 = luparm(LUSOL_IP_LENL0);
  f.lenL = luparm(LUSOL_IP_LENL);
  f.small = parmlu(LUSOL_RP_SMALL);
  f.a = LusolReal{a_};
  f.indc = LusolInt{indc_};
  f.indr = LusolInt{indr_};
  f.ip = LusolInt{ip_};
  f.iq = LusolInt{iq_};
  f.lenc = LusolInt{lenc_};
  f.lenr = LusolInt{lenr_};
  f.locr = LusolInt{locr_};
  LusolReal v{v_}, w{w_};

  double resid = 0.0;
  switch (*mode_) {
    case 1:
      SolveL(f, v);
      break;
    case 2:
      SolveLT(f, v);
      break;
    case 3:
      resid = SolveU(f, v, w);
      break;
    case 4:
      resid = SolveUT(f, v, w);
      break;
    case 5:
      SolveL(f, v);
      resid = SolveU(f, v, w);
      break;
    case 6:
      resid = SolveUT(f, v, w);
      SolveLT(f, v);
      break;
    default:
      break;
  }

  const int inform = resid > 0.0 ? 1 : 0;
  luparm(LUSOL_IP_INFORM) = inform;
  parmlu(LUSOL_RP_RESID) = resid;
  *inform_ = inform;
}
