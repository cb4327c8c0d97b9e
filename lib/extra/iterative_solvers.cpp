// Krylov-subspace solvers: the common frame (checks, workspace reference,
// preconditioner calls, initial tests, the per-iteration test block, the
// true residual and the summary) and the recurrences of the fifteen methods.
//
// An interrupt may leave any iteration by a long jump, so no frame here owns
// an object with a non-trivial destructor; the one resource a method holds
// (its workspace reference) is dropped by the jump target in Run.
#include "extra/iterative_solvers.h"

#include <math.h>
#include <setjmp.h>
#include <stddef.h>

#include "tolmir_error.h"
#include "tolmir_output.h"
#include "core/error.h"
#include "core/general_options.h"
#include "core/interrupt.h"
#include "core/sparse_matrix_numerics.h"
#include "core/workspace.h"
#include "extra/sparse_matrix_operations.h"
#include "extra/workspace_families.h"

namespace {

const double kZeroTolerance = 4.930380657631324e-32;  // 2^-104
const double kEps = 2.220446049250313e-16;            // 2^-52
const double kAbsoluteThreshold = 1e-10;  // times ||b||: the residual floor
const double kRelativeThreshold = 1e-8;
const double kDivergence = 1e5;
const double kNoProgressStep = 1e-10;  // times the previous measure
const int kNoProgressLimit = 10;
const int kLogPeriod = 100;
const int kRestartLength = 100;  // iterations per cycle of R_ORMIN and R_ORDIR
// A vector that lies within this many rounding units of a subspace counts as
// lying in it: the Krylov space is invariant and the method has reached its
// solution (GMRES, QMR, DLSQR).
const double kInvariantTolerance = 64.0 * kEps;

const int kRunning = -1;  // status while a method iterates

// The state every method shares: the call's arguments, the derived flags and
// the counters of the test block.
struct Frame {
  IterativeParameters *params;
  Preconditioner *pc;
  SparseMatrix *A;
  DenseVector *b;
  DenseVector *x;
  const char *name;
  double damp;
  int n;          // columns of A: the size of x and of the correction y
  int rows;       // rows of A: the size of b and of the residual
  int left;
  int right;
  double bn;      // ||b||
  double floor;   // 1e-10 ||b||: a residual measure below it has solved the system
  double r0;      // reference of the residual measure (first or cycle residual)
  double rnPrev;  // measure of the previous test
  int noProgress;
  int iterations;
  int status;
  DenseVector *tmp;  // scratch of the composite products
};

typedef void (*Method)(Frame *f);

// ---- Products and preconditioner calls ------------------------------------

void LeftApply(Frame *f, DenseVector *v) {
  if (f->left && f->pc->leftApply != NULL) f->pc->leftApply(v);
}

void RightApply(Frame *f, DenseVector *v) {
  if (f->right && f->pc->rightApply != NULL) f->pc->rightApply(v);
}

// dst = M_L^-1 A M_R^-1 src; src is not changed and must not be dst.
void Op(Frame *f, DenseVector *dst, const DenseVector *src) {
  const DenseVector *in = src;
  if (f->right && f->pc->rightApply != NULL) {
    DenseVector_Clone(f->tmp, src, NULL);
    f->pc->rightApply(f->tmp);
    in = f->tmp;
  }
  SparseMatrix_MultVector(dst, f->A, in, NULL);
  LeftApply(f, dst);
}

// dst = M_R^-T A' M_L^-T src; src is not changed and must not be dst.
void TransOp(Frame *f, DenseVector *dst, const DenseVector *src) {
  const DenseVector *in = src;
  if (f->left && f->pc->leftTransposedApply != NULL) {
    DenseVector_Clone(f->tmp, src, NULL);
    f->pc->leftTransposedApply(f->tmp);
    in = f->tmp;
  }
  SparseMatrix_TransMultVector(dst, f->A, in, NULL);
  if (f->right && f->pc->rightTransposedApply != NULL) f->pc->rightTransposedApply(dst);
}

// dst = M_L^-1 M_R^-1 src for the methods that precondition the residual
// (CG and CR): the left member first, then the right one, on a copy.
void BothApply(Frame *f, DenseVector *dst, const DenseVector *src) {
  DenseVector_Clone(dst, src, NULL);
  LeftApply(f, dst);
  RightApply(f, dst);
}

// r = b - A x (unpreconditioned).
void TrueResidual(Frame *f, DenseVector *r) { SparseMatrix_SMultVector(r, f->A, f->x, -1.0, f->b); }

// ---- The test block -------------------------------------------------------

// The solved test of a residual measure rn against its reference: below
// 1e-10 ||b|| or below 1e-8 of the reference.  Both bounds scale with b, so
// scaling b (and the start) changes no outcome.
int Small(const Frame *f, double rn, double reference) {
  return rn < f->floor || rn < kRelativeThreshold * reference;
}

// The standard test block on the residual measure rn; returns 1 when the
// method stops (f->status set), else 0.  A measure that is not a number
// ends the method as a divergence does.
int TestBlock(Frame *f, double rn, int divergenceTest) {
  if (fabs(rn - f->rnPrev) < kNoProgressStep * f->rnPrev)
    f->noProgress += 1;
  else
    f->noProgress = 0;
  f->rnPrev = rn;
  f->iterations += 1;
  if (rn != rn || (divergenceTest && rn > kDivergence * f->r0)) {
    f->status = ITERATIVE_ERROR;
  } else if (Small(f, rn, f->r0)) {
    f->status = ITERATIVE_SOLVED;
  } else if (f->iterations >= f->params->iterationLimit) {
    f->status = ITERATIVE_ITERATION_LIMIT;
  } else if (f->noProgress > kNoProgressLimit) {
    f->status = ITERATIVE_NO_PROGRESS;
  } else {
    if (f->iterations % kLogPeriod == 1)
      Output_Printf(1, "%s %d: %5.4e(%5.4e)\n", f->name, f->iterations, rn / f->r0, rn);
    return 0;
  }
  return 1;
}

// Ends the method with a breakdown when |s| is within the zero tolerance of
// scale, the size of the quantities s is made of (||a|| ||b|| for an inner
// product (a, b), ||v||^2 for (v, v), the first value for a quantity that
// shrinks with the residual), so that the test does not depend on the size
// of b.  A value that is not a number is a breakdown too.
int Breakdown(Frame *f, double s, double scale) {
  if (!(fabs(s) > kZeroTolerance * scale)) {
    f->status = ITERATIVE_ERROR;
    return 1;
  }
  return 0;
}

// The inner product (a, b) with its breakdown test against ||a|| ||b||;
// 1 when the method stops.
int DotBreakdown(Frame *f, const DenseVector *a, const DenseVector *b, double *dot) {
  *dot = DenseVector_Dot(a, b);
  return Breakdown(f, *dot, DenseVector_TwoNorm(a) * DenseVector_TwoNorm(b));
}

// 1 when every entry of v is finite.
int Finite(const DenseVector *v) {
  for (int i = 0; i < v->size; ++i)
    if (!isfinite(v->data[i])) return 0;
  return 1;
}

// The start of a residual sequence (the frame's initial tests, and every
// restart cycle): r = b - A x, the residual stop, the left preconditioner,
// the reference r0 of the test block; 1 when the method stops here.
int CycleStart(Frame *f, DenseVector *r) {
  TrueResidual(f, r);
  const double rn = DenseVector_TwoNorm(r);
  if (Small(f, rn, f->bn)) {
    f->status = ITERATIVE_SOLVED;
    return 1;
  }
  LeftApply(f, r);
  f->r0 = DenseVector_TwoNorm(r);
  f->rnPrev = f->r0;
  if (f->r0 < f->floor) {
    f->status = ITERATIVE_SOLVED;
    return 1;
  }
  return 0;
}

// b = 0: x = 0 solves the system at once.  (Any b of positive norm is
// solved to the relative tolerances, however small it is.)
int ZeroRightHandSide(Frame *f) {
  if (f->bn > 0.0) return 0;
  DenseVector_Zero(f->x, f->n);
  f->status = ITERATIVE_SOLVED;
  return 1;
}

// The frame's initial tests on r (the residual vector of the method) with
// the correction y set to zeros first: 1 when the method stops here.
// bOnly: only the ||b|| test (the restarted methods test the residual at
// every cycle start).
int InitialTests(Frame *f, DenseVector *r, DenseVector *y, int bOnly) {
  DenseVector_Zero(y, f->n);
  if (ZeroRightHandSide(f)) return 1;
  return bOnly ? 0 : CycleStart(f, r);
}

// End of a restart cycle after x was updated: the status the cycle leaves
// (kRunning to go on).
int CycleEnd(Frame *f, DenseVector *r, int cycleStatus) {
  TrueResidual(f, r);
  if (Small(f, DenseVector_TwoNorm(r), f->bn)) return ITERATIVE_SOLVED;
  if (f->iterations >= f->params->iterationLimit) return ITERATIVE_ITERATION_LIMIT;
  return cycleStatus;
}

// x = x + M_R^-1 y.  A correction that is not finite (an overflow or a
// breakdown inside the iterations) is dropped: x keeps its last finite
// value and the method ends with status 3.  After a breakdown or a
// divergence the correction is kept only when it does not raise the true
// residual (the recurrences may have lost touch with it).
void ApplyCorrection(Frame *f, DenseVector *y) {
  RightApply(f, y);
  if (!Finite(y)) {
    f->status = ITERATIVE_ERROR;
    return;
  }
  if (f->status == ITERATIVE_ERROR) {
    DenseVector *candidate = f->tmp, *r = Workspace_GetIterVector11();
    DenseVector_Add(candidate, f->x, y);
    TrueResidual(f, r);
    const double before = DenseVector_TwoNorm(r);
    SparseMatrix_SMultVector(r, f->A, candidate, -1.0, f->b);
    if (DenseVector_TwoNorm(r) <= before) DenseVector_Clone(f->x, candidate, NULL);
    return;
  }
  DenseVector_Add(f->x, f->x, y);
}

DenseVector *Iter(int k) { return Workspace_Pool->iterative[k - 1]; }

// ---- CG and CR --------------------------------------------------------------

void MethodCG(Frame *f) {
  DenseVector *r = Iter(1), *z = Iter(2), *p = Iter(3), *q = Iter(4);
  if (ZeroRightHandSide(f)) return;
  TrueResidual(f, r);
  BothApply(f, z, r);
  DenseVector_Clone(p, z, NULL);
  double rho = DenseVector_Dot(r, z);
  const double tolerance = f->params->tolerance;
  int k = 0;
  for (;;) {
    const double rel = DenseVector_TwoNorm(r) / f->bn;
    if (tolerance > rel) {
      f->status = ITERATIVE_SOLVED;
      break;
    }
    if (k >= f->params->iterationLimit) {
      f->status = ITERATIVE_ITERATION_LIMIT;
      break;
    }
    Interrupt_Check();
    if (k % kLogPeriod == 1) Output_Printf(1, "CG %d: %5.4e\n", k, rel);
    SparseMatrix_MultVector(q, f->A, p, NULL);
    double pq;
    if (DotBreakdown(f, q, p, &pq)) break;
    const double alpha = rho / pq;
    DenseVector_Axpy(f->x, f->x, p, alpha);
    DenseVector_Axpy(r, r, q, -alpha);
    BothApply(f, z, r);
    const double rhoNew = DenseVector_Dot(r, z);
    if (rho == 0.0) {
      f->status = ITERATIVE_ERROR;
      break;
    }
    DenseVector_Axpy(p, z, p, rhoNew / rho);
    rho = rhoNew;
    k += 1;
  }
  f->iterations = k;
}

void MethodCR(Frame *f) {
  DenseVector *r = Iter(1), *z = Iter(2), *p = Iter(3), *s = Iter(4), *q = Iter(5);
  DenseVector *g = Iter(6), *h = Iter(7), *d = Iter(8), *w = Iter(9);
  if (ZeroRightHandSide(f)) return;
  TrueResidual(f, r);
  BothApply(f, z, r);
  DenseVector_Clone(p, z, NULL);
  SparseMatrix_MultVector(s, f->A, z, NULL);
  DenseVector_Clone(q, s, NULL);
  DenseVector_Clone(g, q, NULL);
  LeftApply(f, g);
  DenseVector_Clone(h, q, NULL);
  RightApply(f, h);
  double rho = DenseVector_Dot(z, s);
  double rn = DenseVector_TwoNorm(r);
  int k = 0;
  for (;;) {
    if (kRelativeThreshold > rn / f->bn) {
      f->status = ITERATIVE_SOLVED;
      break;
    }
    if (k >= f->params->iterationLimit) {
      f->status = ITERATIVE_ITERATION_LIMIT;
      break;
    }
    Interrupt_Check();
    if (k % kLogPeriod == 1) Output_Printf(1, "CR %d: %5.4e\n", k, rn / f->bn);
    double gh;
    if (DotBreakdown(f, g, h, &gh)) break;
    const double alpha = rho / gh;
    DenseVector_Axpy(f->x, f->x, p, alpha);
    DenseVector_Axpy(r, r, q, -alpha);
    DenseVector_Clone(d, g, NULL);
    RightApply(f, d);
    DenseVector_Axpy(z, z, d, -alpha);
    SparseMatrix_MultVector(s, f->A, z, NULL);
    const double rhoNew = DenseVector_Dot(z, s);
    if (rho == 0.0) {
      f->status = ITERATIVE_ERROR;
      break;
    }
    const double beta = rhoNew / rho;
    rho = rhoNew;
    DenseVector_Axpy(p, z, p, beta);
    DenseVector_Axpy(q, s, q, beta);
    DenseVector_Clone(w, s, NULL);
    LeftApply(f, w);
    DenseVector_Axpy(g, w, g, beta);
    DenseVector_Clone(w, s, NULL);
    RightApply(f, w);
    DenseVector_Axpy(h, w, h, beta);
    rn = DenseVector_TwoNorm(r);
    k += 1;
  }
  f->iterations = k;
}

// ---- Normal-equation methods --------------------------------------------------

void MethodCGNR(Frame *f) {
  DenseVector *r = Iter(1), *y = Iter(2), *s = Iter(3), *p = Iter(4), *t = Iter(5);
  if (InitialTests(f, r, y, 0)) return;
  TransOp(f, s, r);
  double gamma = DenseVector_Dot(s, s);
  const double gamma0 = gamma;
  // A' r = 0: x is the least-squares solution already.
  if (gamma == 0.0) {
    f->status = ITERATIVE_SOLVED;
    return;
  }
  DenseVector_Clone(p, s, NULL);
  for (;;) {
    Interrupt_Check();
    Op(f, t, p);
    const double delta = DenseVector_Dot(t, t);
    if (Breakdown(f, delta, DenseVector_Dot(p, p))) break;
    const double alpha = gamma / delta;
    DenseVector_Axpy(y, y, p, alpha);
    DenseVector_Axpy(r, r, t, -alpha);
    if (TestBlock(f, DenseVector_TwoNorm(r), 1)) break;
    TransOp(f, s, r);
    const double gammaNew = DenseVector_Dot(s, s);
    // A' r vanished against its first value: the normal equations are
    // solved to rounding (the least-squares solution of an inconsistent
    // system, whose residual does not vanish).
    if (!(gammaNew > kZeroTolerance * gamma0)) {
      f->status = ITERATIVE_SOLVED;
      break;
    }
    DenseVector_Axpy(p, s, p, gammaNew / gamma);
    gamma = gammaNew;
  }
  ApplyCorrection(f, y);
}

void MethodCGNE(Frame *f) {
  DenseVector *r = Iter(1), *y = Iter(2), *s = Iter(3), *p = Iter(4), *t = Iter(5);
  if (InitialTests(f, r, y, 0)) return;
  double rho = DenseVector_Dot(r, r);
  const double rho0 = rho;
  TransOp(f, p, r);
  double pi = DenseVector_Dot(p, p);
  for (;;) {
    Interrupt_Check();
    // p = 0 with r != 0: r is orthogonal to the range of A (no solution).
    if (Breakdown(f, pi, rho)) break;
    Op(f, t, p);
    const double alpha = rho / pi;
    DenseVector_Axpy(y, y, p, alpha);
    DenseVector_Axpy(r, r, t, -alpha);
    const double rhoNew = DenseVector_Dot(r, r);
    if (TestBlock(f, sqrt(rhoNew), 1)) break;
    if (Breakdown(f, rho, rho0)) break;
    TransOp(f, s, r);
    DenseVector_Axpy(p, s, p, rhoNew / rho);
    pi = DenseVector_Dot(p, p);
    rho = rhoNew;
  }
  ApplyCorrection(f, y);
}

// ---- LSQR and DLSQR -------------------------------------------------------------

void MethodLSQR(Frame *f) {
  DenseVector *u = Iter(1), *v = Iter(2), *wv = Iter(3), *y = Iter(4), *t = Iter(5);
  const double atol = pow(kEps, 2.0 / 3.0), btol = atol, ctol = 10.0 * sqrt(kEps);
  DenseVector_Zero(y, f->n);
  TrueResidual(f, u);
  LeftApply(f, u);
  double beta = DenseVector_TwoNorm(u), alpha = 0.0;
  if (beta >= kZeroTolerance) {
    DenseVector_SMul(u, u, 1.0 / beta);
    TransOp(f, v, u);
    alpha = DenseVector_TwoNorm(v);
  } else {
    DenseVector_Zero(v, f->n);
  }
  if (alpha >= kZeroTolerance) DenseVector_SMul(v, v, 1.0 / alpha);
  DenseVector_Clone(wv, v, NULL);
  const double beta1 = beta;
  double phibar = beta, rhobar = alpha;
  double anorm = 0.0, dnorm = 0.0, xxnorm = 0.0, z = 0.0, cs2 = -1.0, sn2 = 0.0;
  int k = 0;
  for (;;) {
    if (alpha * beta < kZeroTolerance) {
      Output_Printf(1, "alpha * beta test failed.\n");
      f->status = ITERATIVE_SOLVED;
      break;
    }
    if (k >= f->params->iterationLimit) {
      Output_Printf(1, "lsqr iterlim.\n");
      f->status = ITERATIVE_ITERATION_LIMIT;
      break;
    }
    Interrupt_Check();
    if (k % kLogPeriod == 1) Output_Printf(1, "LSQR %d: %5.4e\n", k, phibar / beta1);
    Op(f, t, v);
    DenseVector_Axpy(u, t, u, -alpha);
    beta = DenseVector_TwoNorm(u);
    anorm = Iterative_Hypot(anorm, Iterative_Hypot(alpha, beta));
    alpha = 0.0;
    if (beta >= kZeroTolerance) {
      DenseVector_SMul(u, u, 1.0 / beta);
      TransOp(f, t, u);
      DenseVector_Axpy(v, t, v, -beta);
      alpha = DenseVector_TwoNorm(v);
      if (alpha >= kZeroTolerance) DenseVector_SMul(v, v, 1.0 / alpha);
    }
    const double rho = Iterative_Hypot(rhobar, beta);
    if (rho < kZeroTolerance) {
      f->status = ITERATIVE_ERROR;
      break;
    }
    const double cs = rhobar / rho, sn = beta / rho;
    const double theta = sn * alpha;
    rhobar = -cs * alpha;
    const double phi = cs * phibar;
    phibar = sn * phibar;
    dnorm = Iterative_Hypot(dnorm, DenseVector_TwoNorm(wv) / rho);
    DenseVector_Axpy(y, y, wv, phi / rho);
    DenseVector_Axpy(wv, v, wv, -theta / rho);
    const double delta = sn2 * rho;
    const double gambar = -cs2 * rho;
    const double gamma = Iterative_Hypot(gambar, theta);
    if (fabs(gambar) < kZeroTolerance || gamma < kZeroTolerance) {
      f->status = ITERATIVE_ERROR;
      break;
    }
    const double rhs = phi - delta * z;
    const double zbar = rhs / gambar;
    const double xnorm = Iterative_Hypot(xxnorm, zbar);
    cs2 = gambar / gamma;
    sn2 = theta / gamma;
    z = rhs / gamma;
    xxnorm = Iterative_Hypot(xxnorm, z);
    if (ctol * anorm * dnorm >= 1.0) {
      Output_Printf(1, "Condition test failed.\n");
      f->status = ITERATIVE_SOLVED;
      break;
    }
    if (atol * anorm * phibar >= phibar * alpha * fabs(cs)) {
      Output_Printf(1, "Incompatible test failed.\n");
      f->status = ITERATIVE_SOLVED;
      break;
    }
    if (btol * beta1 + atol * anorm * xnorm >= phibar) {
      Output_Printf(1, "Compatible test failed.\n");
      f->status = ITERATIVE_SOLVED;
      break;
    }
    k += 1;
  }
  f->iterations = k;
  ApplyCorrection(f, y);
}

void MethodDLSQR(Frame *f) {
  DenseVector *u = Iter(1), *v = Iter(2), *wv = Iter(3), *y = Iter(4), *t = Iter(5);
  if (InitialTests(f, u, y, 0)) return;
  const double damp = f->damp;
  const double beta1 = f->r0;
  DenseVector_SMul(u, u, 1.0 / beta1);
  TransOp(f, v, u);
  double alpha = DenseVector_TwoNorm(v);
  // A' r = 0: the start is the least-squares solution (undamped).
  if (alpha < kZeroTolerance && damp == 0.0) {
    f->status = ITERATIVE_SOLVED;
    return;
  }
  if (Breakdown(f, alpha, 1.0)) return;
  DenseVector_SMul(v, v, 1.0 / alpha);
  DenseVector_Clone(wv, v, NULL);
  double rhobar = alpha, phibar = beta1, res2 = 0.0, psi = 0.0;
  for (;;) {
    Interrupt_Check();
    // The bidiagonalisation ends when the new u or v lies within rounding
    // of the earlier ones (beta or alpha 0 against the product it came
    // from): the Krylov space is invariant and this step reaches the
    // solution.
    int last = 0;
    Op(f, t, v);
    const double tn = DenseVector_TwoNorm(t);
    DenseVector_Axpy(u, t, u, -alpha);
    double beta = DenseVector_TwoNorm(u);
    if (beta <= kInvariantTolerance * tn) {
      beta = 0.0;
      alpha = 0.0;
      last = 1;
    } else {
      DenseVector_SMul(u, u, 1.0 / beta);
      TransOp(f, t, u);
      const double sn = DenseVector_TwoNorm(t);
      DenseVector_Axpy(v, t, v, -beta);
      alpha = DenseVector_TwoNorm(v);
      if (alpha <= kInvariantTolerance * sn) {
        alpha = 0.0;
        last = 1;
      } else {
        DenseVector_SMul(v, v, 1.0 / alpha);
      }
    }
    if (damp != 0.0) {
      const double rhobar1 = Iterative_Hypot(rhobar, damp);
      if (Breakdown(f, rhobar1, 1.0)) break;
      psi = (damp / rhobar1) * phibar;
      phibar = (rhobar / rhobar1) * phibar;
      rhobar = rhobar1;
    }
    const double rho = Iterative_Hypot(rhobar, beta);
    if (Breakdown(f, rho, 1.0)) break;
    const double cs = rhobar / rho, sn = beta / rho;
    DenseVector_Axpy(y, y, wv, cs * phibar / rho);
    DenseVector_Axpy(wv, v, wv, -sn * alpha / rho);
    res2 = Iterative_Hypot(res2, psi);
    phibar = sn * phibar;
    if (TestBlock(f, Iterative_Hypot(res2, phibar), 1)) break;
    if (last) {
      f->status = ITERATIVE_SOLVED;
      break;
    }
    rhobar = -cs * alpha;
  }
  ApplyCorrection(f, y);
}

// ---- Orthomin and orthodir ------------------------------------------------------

// Directions p_j, products q_j = Op(p_j) and sigma_j = (q_j, q_j) of the
// last (at most 10) steps, slot next written next.
struct History {
  DenseVector **p;
  DenseVector **q;
  DenseVector *sigma;
  int count;
  int next;
};

void HistoryStore(History *h, const DenseVector *p, const DenseVector *q, double sigma) {
  DenseVector_Clone(h->p[h->next], p, NULL);
  DenseVector_Clone(h->q[h->next], q, NULL);
  DenseVector_SetValue(h->sigma, h->next + 1, sigma);
  const int slots = Workspace_OrthoCount();
  h->count = h->count + 1 < slots ? h->count + 1 : slots;
  h->next = (h->next + 1) % slots;
}

// The orthomin (orthodir) iterations from the residual r with the history
// restarted, updating y, for at most maxSteps iterations; returns the
// status that stopped them or kRunning after maxSteps.
int OrthoIterations(Frame *f, DenseVector *r, DenseVector *y, int ordir, int maxSteps) {
  DenseVector *p = Iter(3), *q = Iter(4), *t = Iter(5);
  History h = {Workspace_GetOrthoVectors1(), Workspace_GetOrthoVectors2(),
               Workspace_GetOrthoCoefficients(), 0, 0};
  DenseVector_SetSize(h.sigma, Workspace_OrthoCount());
  DenseVector_Clone(p, r, NULL);
  Op(f, q, p);
  double sigma = DenseVector_Dot(q, q);
  for (int step = 0; step < maxSteps; ++step) {
    Interrupt_Check();
    // q = 0 against p: the operator maps the direction to nothing new.
    if (Breakdown(f, sigma, DenseVector_Dot(p, p))) return f->status;
    if (ordir) {
      // Orthodir's directions are products of products: each pair (p, q)
      // is scaled to ||q|| = 1 so that they stay bounded (the step length
      // alpha takes the scale back).
      const double c = 1.0 / sqrt(sigma);
      DenseVector_SMul(p, p, c);
      DenseVector_SMul(q, q, c);
      sigma = DenseVector_Dot(q, q);
    }
    HistoryStore(&h, p, q, sigma);
    const double alpha = DenseVector_Dot(r, q) / sigma;
    DenseVector_Axpy(y, y, p, alpha);
    DenseVector_Axpy(r, r, q, -alpha);
    if (TestBlock(f, DenseVector_TwoNorm(r), 1)) return f->status;
    if (ordir) {
      Op(f, t, q);
      DenseVector_Clone(p, q, NULL);
    } else {
      Op(f, t, r);
      DenseVector_Clone(p, r, NULL);
    }
    DenseVector_Clone(q, t, NULL);
    for (int j = 0; j < h.count; ++j) {
      const double beta = DenseVector_Dot(t, h.q[j]) / DenseVector_Value(h.sigma, j + 1);
      DenseVector_Axpy(p, p, h.p[j], -beta);
      DenseVector_Axpy(q, q, h.q[j], -beta);
    }
    sigma = DenseVector_Dot(q, q);
  }
  return kRunning;
}

void OrthoMethod(Frame *f, int ordir) {
  DenseVector *r = Iter(1), *y = Iter(2);
  if (InitialTests(f, r, y, 0)) return;
  OrthoIterations(f, r, y, ordir, 2147483647);
  ApplyCorrection(f, y);
}

void MethodORMIN(Frame *f) { OrthoMethod(f, 0); }
void MethodORDIR(Frame *f) { OrthoMethod(f, 1); }

void RestartedOrthoMethod(Frame *f, int ordir) {
  DenseVector *r = Iter(1), *y = Iter(2);
  if (InitialTests(f, r, y, 1)) return;
  for (;;) {
    Interrupt_Check();
    if (CycleStart(f, r)) return;
    DenseVector_Zero(y, f->n);
    f->status = kRunning;
    const int inner = OrthoIterations(f, r, y, ordir, kRestartLength);
    ApplyCorrection(f, y);
    f->status = CycleEnd(f, r, inner);
    if (f->status != kRunning) return;
  }
}

void MethodRORMIN(Frame *f) { RestartedOrthoMethod(f, 0); }
void MethodRORDIR(Frame *f) { RestartedOrthoMethod(f, 1); }

// ---- Biorthogonal methods ---------------------------------------------------------

void MethodBCG(Frame *f) {
  DenseVector *r = Iter(1), *y = Iter(2), *rt = Iter(3), *p = Iter(4), *pt = Iter(5);
  DenseVector *q = Iter(6), *qt = Iter(7);
  if (InitialTests(f, r, y, 0)) return;
  DenseVector_Clone(rt, r, NULL);
  DenseVector_Clone(p, r, NULL);
  DenseVector_Clone(pt, rt, NULL);
  double rho = DenseVector_Dot(r, rt);
  double rhoScale = DenseVector_TwoNorm(r) * DenseVector_TwoNorm(rt);
  for (;;) {
    Interrupt_Check();
    Op(f, q, p);
    double sigma;
    if (DotBreakdown(f, q, pt, &sigma)) break;
    const double alpha = rho / sigma;
    DenseVector_Axpy(y, y, p, alpha);
    DenseVector_Axpy(r, r, q, -alpha);
    if (TestBlock(f, DenseVector_TwoNorm(r), 1)) break;
    if (Breakdown(f, rho, rhoScale)) break;
    TransOp(f, qt, pt);
    DenseVector_Axpy(rt, rt, qt, -alpha);
    const double rhoNew = DenseVector_Dot(r, rt);
    rhoScale = DenseVector_TwoNorm(r) * DenseVector_TwoNorm(rt);
    DenseVector_Axpy(p, r, p, rhoNew / rho);
    DenseVector_Axpy(pt, rt, pt, rhoNew / rho);
    rho = rhoNew;
  }
  ApplyCorrection(f, y);
}

void MethodBICGSTAB(Frame *f) {
  DenseVector *r = Iter(1), *y = Iter(2), *rhat = Iter(3), *p = Iter(4), *v = Iter(5);
  DenseVector *s = Iter(6), *t = Iter(7);
  if (InitialTests(f, r, y, 0)) return;
  DenseVector_Clone(rhat, r, NULL);
  DenseVector_Clone(p, r, NULL);
  double rho = DenseVector_Dot(r, rhat);
  double rhoScale = DenseVector_TwoNorm(r) * DenseVector_TwoNorm(rhat);
  for (;;) {
    Interrupt_Check();
    Op(f, v, p);
    double sigma;
    if (DotBreakdown(f, v, rhat, &sigma)) break;
    const double alpha = rho / sigma;
    DenseVector_Axpy(s, r, v, -alpha);
    Op(f, t, s);
    const double tau = DenseVector_Dot(t, t);
    const double sn = DenseVector_TwoNorm(s);
    if (!(tau > kZeroTolerance * sn * sn)) {
      // A s vanishes: when s itself is small enough the half step has
      // solved the system (x + alpha p), which is no breakdown.
      if (Small(f, sn, f->r0)) {
        DenseVector_Axpy(y, y, p, alpha);
        TestBlock(f, sn, 1);
      } else {
        f->status = ITERATIVE_ERROR;
      }
      break;
    }
    const double omega = DenseVector_Dot(t, s) / tau;
    DenseVector_Axpy(y, y, p, alpha);
    DenseVector_Axpy(y, y, s, omega);
    DenseVector_Axpy(r, s, t, -omega);
    if (TestBlock(f, DenseVector_TwoNorm(r), 1)) break;
    if (Breakdown(f, rho, rhoScale) || Breakdown(f, omega, 1.0)) break;
    const double rhoNew = DenseVector_Dot(r, rhat);
    rhoScale = DenseVector_TwoNorm(r) * DenseVector_TwoNorm(rhat);
    DenseVector_Axpy(p, r, p, (rhoNew / rho) * (alpha / omega));
    DenseVector_Axpy(p, p, v, -(rhoNew / rho) * alpha);
    rho = rhoNew;
  }
  ApplyCorrection(f, y);
}

void MethodQMR(Frame *f) {
  DenseVector *r = Iter(1), *y = Iter(2), *v = Iter(3), *w = Iter(4), *p = Iter(5);
  DenseVector *q = Iter(6), *d = Iter(7), *s = Iter(8), *pt = Iter(9), *qt = Iter(10);
  if (InitialTests(f, r, y, 0)) return;
  DenseVector_SMul(v, r, 1.0 / f->r0);
  DenseVector_SMul(w, r, 1.0 / f->r0);
  DenseVector_Zero(p, f->n);
  DenseVector_Zero(q, f->n);
  DenseVector_Zero(d, f->n);
  DenseVector_Zero(s, f->n);
  double rho = f->r0, xi = f->r0, gamma = 1.0, epsilon = 1.0, eta = -1.0, theta = 0.0;
  for (;;) {
    Interrupt_Check();
    const double delta = DenseVector_Dot(w, v);
    if (Breakdown(f, epsilon, 1.0) || Breakdown(f, delta, 1.0)) break;
    DenseVector_LinearCombination(p, v, 1.0, p, -(xi * delta / epsilon));
    DenseVector_LinearCombination(q, w, 1.0, q, -(rho * delta / epsilon));
    Op(f, pt, p);
    TransOp(f, qt, q);
    epsilon = DenseVector_Dot(q, pt);
    const double beta = epsilon / delta;
    DenseVector_Axpy(v, pt, v, -beta);
    DenseVector_Axpy(w, qt, w, -beta);
    double rhoNew = DenseVector_TwoNorm(v);
    const double xiNew = DenseVector_TwoNorm(w);
    // The new v within rounding of the earlier ones (rho' 0 against A p):
    // the Krylov space is invariant and this step reaches the solution.
    const int last = rhoNew <= kInvariantTolerance * DenseVector_TwoNorm(pt);
    if (last) {
      rhoNew = 0.0;
    } else {
      if (Breakdown(f, rhoNew, 1.0)) break;
      xi = xiNew;
      if (Breakdown(f, xi, 1.0)) break;
    }
    if (Breakdown(f, beta, 1.0) || Breakdown(f, gamma, 1.0)) break;
    if (!last) {
      DenseVector_SMul(v, v, 1.0 / rhoNew);
      DenseVector_SMul(w, w, 1.0 / xi);
    }
    const double thetaNew = rhoNew / (gamma * fabs(beta));
    const double gammaNew = 1.0 / sqrt(1.0 + thetaNew * thetaNew);
    eta = -eta * rho * gammaNew * gammaNew / (beta * gamma * gamma);
    const double c = (theta * gammaNew) * (theta * gammaNew);
    DenseVector_LinearCombination(d, p, eta, d, c);
    DenseVector_LinearCombination(s, pt, eta, s, c);
    DenseVector_Add(y, y, d);
    DenseVector_Sub(r, r, s);
    if (TestBlock(f, DenseVector_TwoNorm(r), 1)) break;
    if (last) {
      // Nothing is left to extend the space with, yet the residual did not
      // vanish: a breakdown.
      f->status = ITERATIVE_ERROR;
      break;
    }
    gamma = gammaNew;
    rho = rhoNew;
    theta = thetaNew;
  }
  ApplyCorrection(f, y);
}

// The direction updates that open each half step of TFQMR (au = Op(u)):
// w -= alpha au, d = u + (theta^2 eta / alpha) d, ad = au + (...) ad.
struct TFQMRState {
  double theta, tau, eta, alpha;
};

void TFQMRDirections(const TFQMRState *st, const DenseVector *u, const DenseVector *au,
                     DenseVector *w, DenseVector *d, DenseVector *ad) {
  const double c0 = st->theta * st->theta * st->eta / st->alpha;
  DenseVector_Axpy(w, w, au, -st->alpha);
  DenseVector_LinearCombination(d, u, 1.0, d, c0);
  DenseVector_LinearCombination(ad, au, 1.0, ad, c0);
}

// theta, tau and eta after w changed.
void TFQMRUpdate(TFQMRState *st, DenseVector *w) {
  st->theta = DenseVector_TwoNorm(w) / st->tau;
  const double c = 1.0 / sqrt(1.0 + st->theta * st->theta);
  st->tau = st->tau * st->theta * c;
  st->eta = c * c * st->alpha;
}

void MethodTFQMR(Frame *f) {
  DenseVector *r00 = Iter(1), *y = Iter(2), *rt = Iter(3), *w = Iter(4), *u = Iter(5);
  DenseVector *v = Iter(6), *au = Iter(7), *d = Iter(8), *ad = Iter(9), *ya = Iter(10);
  DenseVector *u2 = Iter(11);
  if (InitialTests(f, r00, y, 0)) return;
  DenseVector_Clone(rt, r00, NULL);
  DenseVector_Clone(w, r00, NULL);
  DenseVector_Clone(u, r00, NULL);
  Op(f, v, u);
  DenseVector_Clone(au, v, NULL);
  DenseVector_Zero(d, f->n);
  DenseVector_Zero(ad, f->n);
  DenseVector_Zero(ya, f->n);
  double rho = DenseVector_Dot(w, rt);
  double rhoScale = DenseVector_TwoNorm(w) * DenseVector_TwoNorm(rt);
  TFQMRState st = {0.0, DenseVector_TwoNorm(w), 0.0, 0.0};
  const double tau0 = st.tau;
  for (;;) {
    Interrupt_Check();
    const double sigma = DenseVector_Dot(v, rt);
    if (!(fabs(sigma) > kZeroTolerance * DenseVector_TwoNorm(v) * DenseVector_TwoNorm(rt))) {
      Output_Printf(1, "delta < zero tolerance.\n");
      f->status = ITERATIVE_ERROR;
      break;
    }
    st.alpha = rho / sigma;
    if (!(fabs(st.alpha) > kZeroTolerance) || !(fabs(st.tau) > kZeroTolerance * tau0)) {
      Output_Printf(1, "alpha or tao < zero tolerance.\n");
      f->status = ITERATIVE_ERROR;
      break;
    }
    // First half step, with u.
    TFQMRDirections(&st, u, au, w, d, ad);
    DenseVector_Axpy(u2, u, v, -st.alpha);
    Op(f, au, u2);
    TFQMRUpdate(&st, w);
    DenseVector_Axpy(y, y, d, st.eta);
    DenseVector_Axpy(ya, ya, ad, st.eta);
    if (TestBlock(f, DenseVector_Distance(r00, ya), 0)) break;
    if (!(fabs(st.tau) > kZeroTolerance * tau0)) {
      Output_Printf(1, "tao < zero tolerance.\n");
      f->status = ITERATIVE_ERROR;
      break;
    }
    // Second half step, with u2.
    Interrupt_Check();
    TFQMRDirections(&st, u2, au, w, d, ad);
    TFQMRUpdate(&st, w);
    DenseVector_Axpy(y, y, d, st.eta);
    DenseVector_Axpy(ya, ya, ad, st.eta);
    if (TestBlock(f, DenseVector_Distance(r00, ya), 0)) break;
    if (!(fabs(rho) > kZeroTolerance * rhoScale)) {
      Output_Printf(1, "rho < zero tolerance.\n");
      f->status = ITERATIVE_ERROR;
      break;
    }
    const double rhoNew = DenseVector_Dot(w, rt);
    rhoScale = DenseVector_TwoNorm(w) * DenseVector_TwoNorm(rt);
    const double beta = rhoNew / rho;
    DenseVector_Axpy(v, au, v, beta);
    DenseVector_Axpy(u, w, u2, beta);
    Op(f, au, u);
    DenseVector_Axpy(v, au, v, beta);
    rho = rhoNew;
  }
  ApplyCorrection(f, y);
}

// ---- GMRES -------------------------------------------------------------------------

// Applies the reflector P_k = I - 2 w_k w_k' / wn_k to z (entries k..n of
// w_k; positions above k of the stored vector hold R entries and are not
// read).
void Reflect(DenseVector *z, const DenseVector *wk, double wnInverse, int k, int n) {
  const double *w = wk->data;
  double *v = z->data;
  double dot = 0.0;
  for (int l = k - 1; l < n; ++l) dot += w[l] * v[l];
  const double scale = 2.0 * dot * wnInverse;
  for (int l = k - 1; l < n; ++l) v[l] -= scale * w[l];
}

void MethodGMRES(Frame *f) {
  const int n = f->n;
  DenseVector **W = Workspace_GetGMRESBasis();
  DenseVector *z = Workspace_GetGMRESVector1(), *v = Workspace_GetGMRESVector2();
  DenseVector *cs = Workspace_GetGMRESSmall1(), *sn = Workspace_GetGMRESSmall2();
  DenseVector *t = Workspace_GetGMRESSmall3(), *wnInv = Workspace_GetGMRESSmall4();
  int m = Workspace_GMRESCount();
  const int frequency = Options_AtLeastOne(GeneralOptions[OPT_GMRES_UPDATE_FREQUENCY].intValue);
  if (frequency < m) m = frequency;
  if (n + 1 < m) m = n + 1;
  if (m < 2) m = 2;
  DenseVector_Zero(v, n);
  if (InitialTests(f, z, v, 1)) return;
  double *c = cs->data, *s = sn->data, *tt = t->data, *wi = wnInv->data;
  for (;;) {
    Interrupt_Check();
    if (CycleStart(f, z)) return;
    f->status = kRunning;
    int columns = 0;  // Hessenberg columns the cycle completed
    for (int k = 1; k <= m; ++k) {
      Interrupt_Check();
      double *zd = z->data;
      if (k <= n) {
        double sigma = 0.0;
        for (int l = k; l < n; ++l) sigma += zd[l] * zd[l];
        const double zk = zd[k - 1];
        double head = 0.0;
        for (int l = 0; l < k - 1; ++l) head += zd[l] * zd[l];
        DenseVector *wk = W[k - 1];
        DenseVector_SetSize(wk, n);
        if (k >= 2 && sigma + zk * zk <= kInvariantTolerance * kInvariantTolerance * head) {
          // The new product lies within rounding of the earlier directions:
          // the Krylov space is invariant.  No reflector (P_k = I), a zero
          // below the diagonal, and the residual estimate becomes 0.
          for (int l = k - 1; l < n; ++l) {
            zd[l] = 0.0;
            wk->data[l] = 0.0;
          }
          wi[k - 1] = 0.0;
        } else {
          const double root = sqrt(sigma + zk * zk);
          const double a = zk < 0.0 ? zk - root : zk + root;
          const double wn = sigma + a * a;
          if (!(wn > kZeroTolerance)) {
            f->status = ITERATIVE_ERROR;
            break;
          }
          wk->data[k - 1] = a;
          for (int l = k; l < n; ++l) wk->data[l] = zd[l];
          wi[k - 1] = 1.0 / wn;
          zd[k - 1] -= 2.0 * (a * zk + sigma) * wi[k - 1] * a;
        }
      }
      if (k == 1) {
        tt[0] = zd[0];
      } else {
        for (int j = 1; j <= k - 2; ++j) {
          const double a1 = zd[j - 1], a2 = zd[j];
          zd[j - 1] = c[j - 1] * a1 + s[j - 1] * a2;
          zd[j] = -s[j - 1] * a1 + c[j - 1] * a2;
        }
        // Column k - 1 of R goes above row k of the stored vector k (whose
        // reflector, when there is one, starts at row k).
        DenseVector *rk = W[k - 1];
        DenseVector_SetSize(rk, n);
        if (k <= n) {
          const double h = Iterative_Hypot(zd[k - 2], zd[k - 1]);
          if (fabs(h) < kZeroTolerance) {
            f->status = ITERATIVE_ERROR;
            break;
          }
          s[k - 2] = zd[k - 1] / h;
          c[k - 2] = zd[k - 2] / h;
          zd[k - 2] = c[k - 2] * zd[k - 2] + s[k - 2] * zd[k - 1];
          tt[k - 1] = -s[k - 2] * tt[k - 2];
          tt[k - 2] = c[k - 2] * tt[k - 2];
        } else {
          // k = n + 1: the Krylov space is the whole space.  A zero pivot
          // means the operator is singular on it: a breakdown.
          if (fabs(zd[k - 2]) < kZeroTolerance) {
            f->status = ITERATIVE_ERROR;
            break;
          }
          tt[k - 1] = 0.0;
        }
        for (int i = 0; i < k - 1; ++i) rk->data[i] = zd[i];
      }
      if (k < m) {
        DenseVector_Zero(v, n);
        v->data[k - 1] = 1.0;
        for (int i = k; i >= 1; --i) Reflect(v, W[i - 1], wi[i - 1], i, n);
        Op(f, z, v);
        for (int i = 1; i <= k; ++i) Reflect(z, W[i - 1], wi[i - 1], i, n);
      }
      columns = k - 1;
      if (TestBlock(f, fabs(tt[k - 1]), 1)) break;
    }
    // Back substitution over the completed columns: R(1..j, 1..j) y = t,
    // y in place of t; R(i, c) is entry i of stored vector c + 1.
    const int j = columns;
    for (int i = j; i >= 1; --i) {
      double sum = tt[i - 1];
      for (int col = i + 1; col <= j; ++col) sum -= W[col]->data[i - 1] * tt[col - 1];
      tt[i - 1] = sum / W[i]->data[i - 1];
    }
    // u = P_1 (y_1 e_1 + P_2 (y_2 e_2 + ... + P_j (y_j e_j))).
    DenseVector_Zero(v, n);
    for (int i = j; i >= 1; --i) {
      v->data[i - 1] += tt[i - 1];
      Reflect(v, W[i - 1], wi[i - 1], i, n);
    }
    ApplyCorrection(f, v);
    f->status = CycleEnd(f, z, f->status);
    if (f->status != kRunning) return;
  }
}

// ---- The frame ----------------------------------------------------------------------

// Jump target of an interrupt inside a method: the registered buffer of the
// caller, and whether the method holds its workspace reference.
jmp_buf runJump;
jmp_buf *volatile runOuter = NULL;
volatile int runHoldsReference = 0;

void Fail(int line, const char *name, const char *text) {
  Error(TOLMIR_INTERNAL_FORMAT, "Iterative", line, name, text);
}

// What a method needs of A and the preconditioner.
enum {
  NEEDS_TRANSPOSED = 1,  // products with A'
  RECTANGULAR = 2        // an m x n system (least squares or minimum norm)
};

// The checks of the contract, before anything is changed.
void Check(const char *name, int needs, IterativeParameters *params, Preconditioner *pc,
           SparseMatrix *A, DenseVector *b, DenseVector *x) {
  if (params == NULL || A == NULL || b == NULL || x == NULL) Fail(__LINE__, name, "null argument");
  const int m = DenseVector_GetSize(b);
  const int n = SparseMatrix_GetCols(A);
  if (SparseMatrix_GetRows(A) != m)
    Fail(__LINE__, name, "the matrix must have as many rows as the right-hand side");
  if (!(needs & RECTANGULAR) && n != m)
    Fail(__LINE__, name, "the matrix must be square with the size of the right-hand side");
  if (x->capacity < n) Fail(__LINE__, name, "the solution vector is shorter than the system");
  if (params->startGiven && DenseVector_GetSize(x) != n)
    Fail(__LINE__, name, "the start point does not have the size of the system");
  const int needsTransposed = needs & NEEDS_TRANSPOSED;
  if (needsTransposed && params->usePreconditioner && pc != NULL) {
    const int left = pc->side == PRECONDITIONER_LEFT || pc->side == PRECONDITIONER_BOTH;
    const int right = pc->side == PRECONDITIONER_RIGHT || pc->side == PRECONDITIONER_BOTH;
    if ((left && pc->leftApply != NULL && pc->leftTransposedApply == NULL) ||
        (right && pc->rightApply != NULL && pc->rightTransposedApply == NULL))
      Fail(__LINE__, name, "the method needs a preconditioner with a transposed apply");
  }
}

void Run(Method method, const char *name, int needs, IterativeParameters *params,
         Preconditioner *pc, double damp, SparseMatrix *A, DenseVector *b, DenseVector *x) {
  Check(name, needs, params, pc, A, b, x);
  runOuter = Interrupt_GetJump();
  runHoldsReference = 0;
  if (runOuter != NULL) {
    // A jump out of the run (an interrupt, or the running solve's deadline
    // inside a preconditioner's factorization) passes on with its value.
    if (setjmp(runJump) != 0) {
      jmp_buf *outer = runOuter;
      Interrupt_SetJump(outer);
      if (runHoldsReference) {
        runHoldsReference = 0;
        Workspace_Destroy();
      }
      longjmp(*outer, Interrupt_JumpValue());
    }
    Interrupt_SetJump(&runJump);
  }
  const int rows = DenseVector_GetSize(b);
  const int n = SparseMatrix_GetCols(A);
  Workspace_Create(rows > n ? rows : n, SparseMatrix_GetNonzeros(A));
  runHoldsReference = 1;

  Frame f;
  f.params = params;
  f.pc = pc;
  f.A = A;
  f.b = b;
  f.x = x;
  f.name = name;
  f.damp = damp;
  f.n = n;
  f.rows = rows;
  const int use = params->usePreconditioner && pc != NULL;
  f.left = use && (pc->side == PRECONDITIONER_LEFT || pc->side == PRECONDITIONER_BOTH);
  f.right = use && (pc->side == PRECONDITIONER_RIGHT || pc->side == PRECONDITIONER_BOTH);
  f.noProgress = 0;
  f.iterations = 0;
  f.status = kRunning;
  f.tmp = Workspace_GetIterVector12();
  if ((f.left || f.right) && pc->setup != NULL) pc->setup(A);
  if (!params->startGiven) DenseVector_Zero(x, n);
  f.bn = DenseVector_TwoNorm(b);
  f.floor = kAbsoluteThreshold * f.bn;
  f.r0 = f.bn;
  f.rnPrev = f.bn;

  method(&f);

  DenseVector *r = Workspace_GetIterVector1();
  TrueResidual(&f, r);
  const double rn = DenseVector_TwoNorm(r);
  params->absoluteResidual = rn;
  params->relativeResidual = f.bn > 0.0 ? rn / f.bn : (rn == 0.0 ? 0.0 : HUGE_VAL);
  params->iterations = f.iterations;
  params->status = f.status == kRunning ? ITERATIVE_ERROR : f.status;
  Iterative_Summary(params);
  if ((f.left || f.right) && pc->finish != NULL) pc->finish();

  runHoldsReference = 0;
  Workspace_Destroy();
  if (runOuter != NULL) Interrupt_SetJump(runOuter);
  runOuter = NULL;
}

}  // namespace

extern "C" {

// The entry points without a damping factor: the frame with the method's
// recurrence, its name and what it needs (products with A', an m x n A).
#define TOLMIR_ITERATIVE_ENTRY(NAME, METHOD, NEEDS)                                       \
  void NAME(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A,        \
            DenseVector *b, DenseVector *x) {                                              \
    Run(METHOD, #NAME, NEEDS, params, precond, 0.0, A, b, x);                              \
  }
TOLMIR_ITERATIVE_ENTRY(CG, MethodCG, 0)
TOLMIR_ITERATIVE_ENTRY(CR, MethodCR, 0)
TOLMIR_ITERATIVE_ENTRY(CG_NR, MethodCGNR, NEEDS_TRANSPOSED | RECTANGULAR)
TOLMIR_ITERATIVE_ENTRY(CG_NE, MethodCGNE, NEEDS_TRANSPOSED | RECTANGULAR)
TOLMIR_ITERATIVE_ENTRY(LSQR, MethodLSQR, NEEDS_TRANSPOSED | RECTANGULAR)
TOLMIR_ITERATIVE_ENTRY(GMRES, MethodGMRES, 0)
TOLMIR_ITERATIVE_ENTRY(ORMIN, MethodORMIN, 0)
TOLMIR_ITERATIVE_ENTRY(ORDIR, MethodORDIR, 0)
TOLMIR_ITERATIVE_ENTRY(R_ORMIN, MethodRORMIN, 0)
TOLMIR_ITERATIVE_ENTRY(R_ORDIR, MethodRORDIR, 0)
TOLMIR_ITERATIVE_ENTRY(BCG, MethodBCG, NEEDS_TRANSPOSED)
TOLMIR_ITERATIVE_ENTRY(BICGSTAB, MethodBICGSTAB, 0)
TOLMIR_ITERATIVE_ENTRY(QMR, MethodQMR, NEEDS_TRANSPOSED)
TOLMIR_ITERATIVE_ENTRY(TFQMR, MethodTFQMR, 0)
#undef TOLMIR_ITERATIVE_ENTRY

void DLSQR(IterativeParameters *params, Preconditioner *precond, double damp, SparseMatrix *A,
           DenseVector *b, DenseVector *x) {
  Run(MethodDLSQR, "DLSQR", NEEDS_TRANSPOSED | RECTANGULAR, params, precond, damp, A, b, x);
}

void Iterative_Summary(const IterativeParameters *params) {
  Output_Printf(1, "Iterative Method Summary.\n");
  Output_Printf(1, "Iterations          : %d\n", params->iterations);
  Output_Printf(1, "Absolute Residual   : %5.4e\n", params->absoluteResidual);
  Output_Printf(1, "Relative Residual   : %5.4e\n", params->relativeResidual);
  switch (params->status) {
    case ITERATIVE_SOLVED:
      Output_Printf(1, "Termination         : Solved to tolerances.\n");
      break;
    case ITERATIVE_ITERATION_LIMIT:
      Output_Printf(1, "Termination         : Iteration limit.\n");
      break;
    case ITERATIVE_NO_PROGRESS:
      Output_Printf(1, "Termination         : No progress.\n");
      break;
    default:
      Output_Printf(1, "Termination         : Error reported.\n");
      break;
  }
}

double Iterative_Hypot(double a, double b) {
  const double c = fabs(a) + fabs(b);
  if (c < kEps) return 0.0;
  const double p = a / c, q = b / c;
  return c * sqrt(p * p + q * q);
}

}  // extern "C"
