// Scalar complementarity solve.
#include "presolve/presolve_solve_one.h"

#include <math.h>

#include "presolve/presolve_tolerance.h"

extern "C" int SolveOne(double a, double b, double l, double u, int *count, double values[3]) {
  const double jt = Presolve_JacobianTolerance();
  const double zt = Presolve_ZeroTolerance();
  const int lFinite = Presolve_IsFinite(l);
  const int uFinite = Presolve_IsFinite(u);

  if (PRESOLVE_EQ(a, 0.0, jt)) {
    // F is the constant b.
    if (Presolve_GreaterBeyond(b, 0.0, zt)) {
      // F > 0: only the lower bound can hold x.
      if (lFinite) {
        *count = 1;
        values[0] = l;
      } else {
        *count = 0;
      }
    } else if (Presolve_GreaterBeyond(0.0, b, zt)) {
      // F < 0: only the upper bound.
      if (uFinite) {
        *count = 1;
        values[0] = u;
      } else {
        *count = 0;
      }
    } else {
      // F vanishes: the whole box solves.
      *count = -1;
      values[0] = l;
      values[1] = u;
    }
    return PRESOLVE_SOLVED;
  }

  const double h = -b / a;  // the zero of F
  if (!(fabs(h) < Presolve_Infinity())) return PRESOLVE_NOT_FINITE;

  if (a > 0.0) {
    // F increasing: the projection of the zero onto the box is the only solution.
    *count = 1;
    if (h <= l)
      values[0] = l;
    else if (h >= u)
      values[0] = u;
    else
      values[0] = h;
    return PRESOLVE_SOLVED;
  }

  // F decreasing: each bound at which F has the right sign solves, and so does
  // an interior zero.
  if (Presolve_GreaterBeyond(l, h, zt)) {
    if (uFinite) {
      *count = 1;
      values[0] = u;
    } else {
      *count = 0;
    }
  } else if (PRESOLVE_EQ(h, l, zt)) {
    values[0] = l;
    if (uFinite) {
      *count = 2;
      values[1] = u;
    } else {
      *count = 1;
    }
  } else if (Presolve_GreaterBeyond(h, u, zt)) {
    if (lFinite) {
      *count = 1;
      values[0] = l;
    } else {
      *count = 0;
    }
  } else if (PRESOLVE_EQ(h, u, zt)) {
    if (lFinite) {
      *count = 2;
      values[0] = l;
      values[1] = u;
    } else {
      *count = 1;
      values[0] = u;
    }
  } else {
    int k = 0;
    if (lFinite) values[k++] = l;
    values[k++] = h;
    if (uFinite) values[k++] = u;
    *count = k;
  }
  return PRESOLVE_SOLVED;
}
