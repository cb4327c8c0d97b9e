// Three-variable complementarity solve.
#include "presolve/presolve_solve_three.h"

#include <math.h>

#include "presolve/presolve_tolerance.h"

namespace {

// Solves a three-variable box complementarity problem with F = M x + a by trial, and separately
// tests the signs of the principal minors of M. A piece puts each variable free, at its lower or
// at its upper bound; TryPiece sets the bound ones, solves the rows of the free ones, then checks
// bounds and signs. SolveThree goes through the 27 pieces in a fixed order and keeps the first
// accepted, so that order decides which of several solutions is returned. The array x is workspace
// for each trial and holds leftovers when no piece is accepted.
enum State { FREE = 0, LOWER = 1, UPPER = 2 };

// The pieces in their order: the all-free piece, then x1 at L, at U and
// free, each with (x2, x3) in the order (F,F) (L,F) (L,L) (L,U) (U,F) (U,L)
// (U,U) (F,L) (F,U); the all-free piece is not repeated.
const State kTail[9][2] = {{FREE, FREE},   {LOWER, FREE}, {LOWER, LOWER},
                           {LOWER, UPPER}, {UPPER, FREE}, {UPPER, LOWER},
                           {UPPER, UPPER}, {FREE, LOWER}, {FREE, UPPER}};

double Det3(const double A[3][3]) {
  return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
         A[1][0] * (A[0][1] * A[2][2] - A[0][2] * A[2][1]) +
         A[2][0] * (A[0][1] * A[1][2] - A[0][2] * A[1][1]);
}

// Solves the piece; returns 1 when it is accepted.
int TryPiece(const State s[3], const double M[3][3], const double a[3], const double l[3],
             const double u[3], double x[3]) {
  const double zt = Presolve_ZeroTolerance();
  int freeIndex[3], nf = 0;
  for (int i = 0; i < 3; i++) {
    if (s[i] == FREE) {
      freeIndex[nf++] = i;
      continue;
    }
    const double bound = s[i] == LOWER ? l[i] : u[i];
    if (!Presolve_IsFinite(bound)) return 0;
    x[i] = bound;
  }
  // The rows of the free variables: M_SS x_S = r_S.
  double A[3][3], r[3];
  for (int p = 0; p < nf; p++) {
    const int i = freeIndex[p];
    // Variables at bounds move to the right-hand side: with a[i] = 3 and one such variable at 1
    // with coefficient 2, r = -3 - 2 = -5.
    r[p] = -a[i];
    for (int k = 0; k < 3; k++)
      if (s[k] != FREE) r[p] -= M[i][k] * x[k];
    for (int q = 0; q < nf; q++) A[p][q] = M[i][freeIndex[q]];
  }
  if (nf == 1) {
    x[freeIndex[0]] = r[0] / A[0][0];
  } else if (nf == 2) {
    const double d = A[0][0] * A[1][1] - A[0][1] * A[1][0];
    x[freeIndex[0]] = (r[0] * A[1][1] - A[0][1] * r[1]) / d;
    x[freeIndex[1]] = (A[0][0] * r[1] - A[1][0] * r[0]) / d;
  } else if (nf == 3) {
    const double d = Det3(A);
    for (int q = 0; q < 3; q++) {
      double B[3][3];
      for (int p = 0; p < 3; p++)
        for (int c = 0; c < 3; c++) B[p][c] = c == q ? r[p] : A[p][c];
      x[q] = Det3(B) / d;
    }
  }
  for (int i = 0; i < 3; i++) {
    const double f = M[i][0] * x[0] + M[i][1] * x[1] + M[i][2] * x[2] + a[i];
    const double value = s[i] == FREE ? x[i] : f;
    // A zero determinant above yields infinity or NaN, and the negated comparison rejects both,
    // since NaN fails every ordering.
    if (!(fabs(value) < Presolve_Infinity())) return 0;  // not finite: passed over
    if (s[i] == FREE) {
      // A free value is accepted up to zt outside its bounds and is returned unclipped.
      if (Presolve_IsFinite(l[i]) && x[i] < l[i] - zt) return 0;
      if (Presolve_IsFinite(u[i]) && x[i] > u[i] + zt) return 0;
    } else if (s[i] == LOWER ? f < -zt : f > zt) {
      return 0;
    }
  }
  return 1;
}

}  // namespace

extern "C" int SolveThree(const double M[3][3], const double a[3], const double l[3],
                          const double u[3], double x[3]) {
  const State all[3] = {FREE, FREE, FREE};
  if (TryPiece(all, M, a, l, u, x)) return 1;
  const State firsts[3] = {LOWER, UPPER, FREE};
  for (State first : firsts)
    for (int t = first == FREE ? 1 : 0; t < 9; t++) {
      const State s[3] = {first, kTail[t][0], kTail[t][1]};
      if (TryPiece(s, M, a, l, u, x)) return 1;
    }
  return 0;
}

// Returns 1 when det M and each testable principal minor share one sign by more than zt; a
// determinant within zt of 0 gives 0 at once.
extern "C" int CoherentOrientation(const double M[3][3], const double l[3], const double u[3]) {
  const double zt = Presolve_ZeroTolerance();
  const double d = Det3(M);
  int sign;
  if (d > zt)
    sign = 1;
  else if (d < -zt)
    sign = -1;
  else
    return 0;
  bool bounded[3];
  for (int i = 0; i < 3; i++) bounded[i] = Presolve_IsFinite(l[i]) || Presolve_IsFinite(u[i]);
  // Sets at bounds, with the principal minor on the variables outside.
  struct Test {
    bool in[3];
    double minor;
  } tests[7] = {
      {{true, false, false}, M[1][1] * M[2][2] - M[1][2] * M[2][1]},
      {{true, true, false}, M[2][2]},
      {{true, true, true}, 1.0},
      {{true, false, true}, M[1][1]},
      {{false, true, false}, M[0][0] * M[2][2] - M[0][2] * M[2][0]},
      {{false, true, true}, M[0][0]},
      {{false, false, true}, M[0][0] * M[1][1] - M[0][1] * M[1][0]},
  };
  for (const Test &t : tests) {
    // A set counts only when each of its variables has a finite bound to sit at. If all three do,
    // the minor 1.0 demands a positive determinant: with det = -2 the product is -1 and the answer
    // is 0.
    bool testable = true;
    for (int i = 0; i < 3; i++)
      if (t.in[i] && !bounded[i]) testable = false;
    if (testable && !(sign * t.minor > zt)) return 0;
  }
  return 1;
}
