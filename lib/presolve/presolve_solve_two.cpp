// Two-variable block solve and the operations on solution sets.
#include "presolve/presolve_solve_two.h"

#include <math.h>

#include "presolve/presolve_tolerance.h"
#include "tolmir_output.h"

// x < y beyond tol.
static int LessBeyond(double x, double y, double tol) { return Presolve_GreaterBeyond(y, x, tol); }

extern "C" void FilterSet(double a, double b, int *count, double values[3]) {
  const double zt = Presolve_ZeroTolerance();
  if (PRESOLVE_EQ(a, 0.0, Presolve_JacobianTolerance())) {
    if (Presolve_GreaterBeyond(0.0, b, zt)) *count = 0;
    return;
  }
  if (*count == -1) {
    const double r = -b / a;
    if (a > 0.0) {
      if (r > values[0]) values[0] = r;
    } else {
      if (r < values[1]) values[1] = r;
    }
    if (Presolve_GreaterBeyond(values[0], values[1], zt)) {
      *count = 0;
    } else if (PRESOLVE_EQ(values[0], values[1], zt)) {
      // One point is left: the end that the cut did not move.
      *count = 1;
      if (a > 0.0) values[0] = values[1];
    }
    return;
  }
  const double inf = Presolve_Infinity();
  int kept = 0;
  for (int k = 0; k < *count; k++) {
    const double f = a * values[k] + b;
    if (f > -inf && f >= -zt) values[kept++] = values[k];
  }
  *count = kept;
}

extern "C" void RemovePoint(double u, double v, int *count, double bound, double values[3]) {
  const double zt = Presolve_ZeroTolerance();
  if (*count <= 0 || !PRESOLVE_EQ(u, bound, zt)) return;
  int kept = 0;
  for (int k = 0; k < *count; k++)
    if (!PRESOLVE_EQ(v, values[k], zt)) values[kept++] = values[k];
  *count = kept;
}

// Clips a rising line a*X + b*Y + c = 0 ((a > 0) != (b > 0)) to the box: it
// enters through the left or the bottom edge and leaves through the right or
// the top edge.  Every Y stored is multiplied by ysign, so that a falling line
// is clipped here as the rising line of the box reflected in Y -> -Y (the
// caller passes -b, -yhi, -ylo and ysign -1).  Negation is exact and every
// tolerance test here is symmetric under it, so both cases take the same
// decisions and store the same values.
static int ClipRising(double a, double b, double c, double xlo, double xhi, double ylo,
                      double yhi, double ysign, double xs[2], double ys[2]) {
  const double zt = Presolve_ZeroTolerance();
  // The line's Y at a given X and X at a given Y; a coordinate that is not
  // finite ends the clip.
#define CLIP_Y_AT(x, out)                                   \
  do {                                                      \
    (out) = -(a * (x) + c) / b;                             \
    if (!Presolve_IsFinite(out)) return CLIP_LINE_NOT_FINITE; \
  } while (0)
#define CLIP_X_AT(y, out)                                   \
  do {                                                      \
    (out) = -(b * (y) + c) / a;                             \
    if (!Presolve_IsFinite(out)) return CLIP_LINE_NOT_FINITE; \
  } while (0)
  double t;
  if (Presolve_IsFinite(xlo)) {
    CLIP_Y_AT(xlo, t);
    xs[0] = xlo;
    ys[0] = ysign * t;
    if (Presolve_GreaterBeyond(t, yhi, zt)) return CLIP_LINE_MISSES;
    if (PRESOLVE_EQ(t, yhi, zt)) {
      ys[0] = ysign * yhi;
      return CLIP_LINE_CORNER;
    }
    if (Presolve_LessEqual(t, ylo, zt)) {
      CLIP_X_AT(ylo, t);
      xs[0] = t;
      ys[0] = ysign * ylo;
      if (Presolve_GreaterBeyond(t, xhi, zt)) return CLIP_LINE_MISSES;
      if (PRESOLVE_EQ(t, xhi, zt)) {
        xs[0] = xhi;
        return CLIP_LINE_CORNER;
      }
      if (PRESOLVE_EQ(t, xlo, zt)) xs[0] = xlo;
    }
  } else if (Presolve_IsFinite(ylo)) {
    CLIP_X_AT(ylo, t);
    xs[0] = t;
    ys[0] = ysign * ylo;
    if (Presolve_GreaterBeyond(t, xhi, zt)) return CLIP_LINE_MISSES;
    if (PRESOLVE_EQ(t, xhi, zt)) {
      xs[0] = xhi;
      return CLIP_LINE_CORNER;
    }
  } else {
    xs[0] = xlo;
    ys[0] = ysign * ylo;
  }
  if (Presolve_IsFinite(xhi)) {
    CLIP_Y_AT(xhi, t);
    xs[1] = xhi;
    ys[1] = ysign * t;
    if (!LessBeyond(t, yhi, zt)) {
      CLIP_X_AT(yhi, t);
      xs[1] = PRESOLVE_EQ(t, xhi, zt) ? xhi : t;
      ys[1] = ysign * yhi;
    }
  } else if (!Presolve_IsFinite(yhi)) {
    xs[1] = xhi;
    ys[1] = ysign * yhi;
  } else {
    CLIP_X_AT(yhi, t);
    xs[1] = t;
    ys[1] = ysign * yhi;
  }
  return CLIP_LINE_SEGMENT;
#undef CLIP_Y_AT
#undef CLIP_X_AT
}

extern "C" int ClipLine(double a, double b, double c, double xlo, double xhi, double ylo,
                        double yhi, double xs[2], double ys[2]) {
  if ((a > 0.0) != (b > 0.0)) return ClipRising(a, b, c, xlo, xhi, ylo, yhi, 1.0, xs, ys);
  // The line falls: it enters through the left or the top edge and leaves
  // through the right or the bottom edge.
  return ClipRising(a, -b, c, xlo, xhi, -yhi, -ylo, -1.0, xs, ys);
}

// Some point of the set lies strictly inside (lo, hi), or the set is an interval.
static int HasInterior(int count, const double values[3], double lo, double hi) {
  if (count == -1) return 1;
  const double zt = Presolve_ZeroTolerance();
  for (int k = 0; k < count; k++)
    if (Presolve_GreaterBeyond(values[k], lo, zt) && LessBeyond(values[k], hi, zt)) return 1;
  return 0;
}

extern "C" void ResolveCorners(double xlo, double xhi, double ylo, double yhi,
                               int *nsol_xl, double xl[3], int *nsol_xu, double xu[3],
                               int *nsol_yl, double yl[3], int *nsol_yu, double yu[3]) {
  const double zt = Presolve_ZeroTolerance();
  // The edges X = xlo and X = xhi keep their corners when they hold more than
  // corners, unless the crossing edge is an interval that already holds them.
  if (HasInterior(*nsol_xl, xl, ylo, yhi)) {
    if (*nsol_yl == -1)
      RemovePoint(yl[0], ylo, nsol_xl, xlo, xl);
    else
      RemovePoint(ylo, xlo, nsol_yl, ylo, yl);
    if (*nsol_yu == -1)
      RemovePoint(yu[0], yhi, nsol_xl, xlo, xl);
    else
      RemovePoint(yhi, xlo, nsol_yu, yhi, yu);
  } else {
    *nsol_xl = 0;
  }
  if (HasInterior(*nsol_xu, xu, ylo, yhi)) {
    if (*nsol_yl == -1)
      RemovePoint(yl[1], ylo, nsol_xu, xhi, xu);
    else
      RemovePoint(ylo, xhi, nsol_yl, ylo, yl);
    if (*nsol_yu == -1)
      RemovePoint(yu[1], yhi, nsol_xu, xhi, xu);
    else
      RemovePoint(yhi, xhi, nsol_yu, yhi, yu);
  } else {
    *nsol_xu = 0;
  }
  // Two lone corners on one vertical edge belong to that edge.
  if (HasInterior(*nsol_yl, yl, xlo, xhi) || HasInterior(*nsol_yu, yu, xlo, xhi)) return;
  if (*nsol_yl != 1 || *nsol_yu != 1) return;
  if (PRESOLVE_EQ(yl[0], xlo, zt) && PRESOLVE_EQ(yu[0], xlo, zt)) {
    xl[0] = ylo;
    xl[1] = yhi;
    *nsol_xl = 2;
    *nsol_yl = *nsol_yu = 0;
  } else if (PRESOLVE_EQ(yl[0], xhi, zt) && PRESOLVE_EQ(yu[0], xhi, zt)) {
    xu[0] = ylo;
    xu[1] = yhi;
    *nsol_xu = 2;
    *nsol_yl = *nsol_yu = 0;
  }
}

// The boundary case of variable V at the bound vb (sign 1 at its lower bound,
// -1 at its upper one) when vb is finite: the other variable W solves its row
// mww*W + (mwv*vb + qw), kept where V's row mvw*W + (mvv*vb + qv) has the sign
// the bound needs.  Returns 0 when SolveOne finds a zero at an infinite value.
static int AtBound(double vb, double sign, double mvv, double mvw, double qv, double mwv,
                   double mww, double qw, double wlo, double whi, int *count, double values[3]) {
  if (!Presolve_IsFinite(vb)) return 1;
  if (!SolveOne(mww, mwv * vb + qw, wlo, whi, count, values)) return 0;
  FilterSet(sign * mvw, sign * (mvv * vb + qv), count, values);
  return 1;
}

// A row in one variable V alone fixes V at star.  The solutions are the
// interval [wlo, whi] of the other variable, on the edge V = lo (lowSet), on
// the edge V = hi (highSet), or inside the box (fixedCode, with fixed[] = star
// and free[] = the interval); none when star lies outside [lo, hi].  Returns 0
// when star is not finite.
static int PlaceFixed(double star, double lo, double hi, double wlo, double whi, int *nsolLow,
                      double lowSet[3], int *nsolHigh, double highSet[3], int *nsol_eq,
                      int fixedCode, double fixed[2], double free[2]) {
  const double zt = Presolve_ZeroTolerance();
  if (!Presolve_IsFinite(star)) return 0;
  if (LessBeyond(star, lo, zt) || Presolve_GreaterBeyond(star, hi, zt)) {
    // star outside the box: no interior solution.
  } else if (PRESOLVE_EQ(star, lo, zt)) {
    *nsolLow = -1;
    lowSet[0] = wlo;
    lowSet[1] = whi;
  } else if (PRESOLVE_EQ(star, hi, zt)) {
    *nsolHigh = -1;
    highSet[0] = wlo;
    highSet[1] = whi;
  } else {
    *nsol_eq = fixedCode;
    fixed[0] = fixed[1] = star;
    free[0] = wlo;
    free[1] = whi;
  }
  return 1;
}

extern "C" int SolveTwo(double m11, double m12, double q1, double m21, double m22, double q2,
                        double xlo, double xhi, double ylo, double yhi,
                        int *nsol_xl, double xl[3], int *nsol_xu, double xu[3],
                        int *nsol_yl, double yl[3], int *nsol_yu, double yu[3],
                        int *nsol_eq, double xs[2], double ys[2], double coeff[3]) {
  const double jt = Presolve_JacobianTolerance();
  const double zt = Presolve_ZeroTolerance();
  *nsol_xl = *nsol_xu = *nsol_yl = *nsol_yu = 0;
  *nsol_eq = SOLVE_TWO_EQ_NONE;
  coeff[0] = coeff[1] = coeff[2] = 0.0;

  // Boundary cases: one variable at a finite bound, the other solving its
  // row, kept where the first variable's row has the sign its bound needs.
  int ok = AtBound(xlo, 1.0, m11, m12, q1, m21, m22, q2, ylo, yhi, nsol_xl, xl) &&
           AtBound(xhi, -1.0, m11, m12, q1, m21, m22, q2, ylo, yhi, nsol_xu, xu) &&
           AtBound(ylo, 1.0, m22, m21, q2, m12, m11, q1, xlo, xhi, nsol_yl, yl) &&
           AtBound(yhi, -1.0, m22, m21, q2, m12, m11, q1, xlo, xhi, nsol_yu, yu);

  // Interior case: both rows vanish.
  if (ok) {
    const int z11 = PRESOLVE_EQ(m11, 0.0, jt), z12 = PRESOLVE_EQ(m12, 0.0, jt);
    const int z21 = PRESOLVE_EQ(m21, 0.0, jt), z22 = PRESOLVE_EQ(m22, 0.0, jt);
    const double det = m11 * m22 - m21 * m12;
    if (PRESOLVE_NE(det, 0.0, zt)) {
      xs[0] = (m12 * q2 - m22 * q1) / det;
      ys[0] = (m21 * q1 - m11 * q2) / det;
      if (!Presolve_IsFinite(xs[0]) || !Presolve_IsFinite(ys[0])) {
        ok = 0;
      } else if (Presolve_GreaterBeyond(xs[0], xlo, zt) && LessBeyond(xs[0], xhi, zt) &&
                 Presolve_GreaterBeyond(ys[0], ylo, zt) && LessBeyond(ys[0], yhi, zt)) {
        *nsol_eq = SOLVE_TWO_EQ_POINT;
      }
    } else if (!z11 || !z21) {
      if (PRESOLVE_NE(m21 * q1 - m11 * q2, 0.0, zt)) {
        // The rows contradict each other.
      } else if ((!z11 && z12) || (!z21 && z22)) {
        // A row in X alone fixes X.
        double xstar;
        if (!z11 && z12) {
          xstar = -q1 / m11;
          coeff[0] = m11;
          coeff[2] = q1;
        } else {
          xstar = -q2 / m21;
          coeff[0] = m21;
          coeff[2] = q2;
        }
        ok = PlaceFixed(xstar, xlo, xhi, ylo, yhi, nsol_xl, xl, nsol_xu, xu, nsol_eq,
                        SOLVE_TWO_EQ_X_FIXED, xs, ys);
      } else {
        // The line of row X (of row Y when m11 vanishes) crosses the box.
        const double a = !z11 ? m11 : m21, b = !z11 ? m12 : m22, c = !z11 ? q1 : q2;
        const int clip = ClipLine(a, b, c, xlo, xhi, ylo, yhi, xs, ys);
        if (clip == CLIP_LINE_NOT_FINITE) {
          ok = 0;
        } else if (clip == CLIP_LINE_SEGMENT) {
          *nsol_eq = !z11 ? SOLVE_TWO_EQ_LINE_X : SOLVE_TWO_EQ_LINE_Y;
          coeff[0] = a;
          coeff[1] = b;
          coeff[2] = c;
        }
      }
    } else if (z12 && z22) {
      // The block is zero: every point solves when both constants vanish.
      if (PRESOLVE_EQ(q1, 0.0, zt) && PRESOLVE_EQ(q2, 0.0, zt)) {
        *nsol_eq = SOLVE_TWO_EQ_BOX;
        *nsol_xl = *nsol_xu = *nsol_yl = *nsol_yu = 0;
        xs[0] = xlo;
        xs[1] = xhi;
        ys[0] = ylo;
        ys[1] = yhi;
      }
    } else if (PRESOLVE_NE(m12 * q2 - m22 * q1, 0.0, zt)) {
      // The rows in Y alone contradict each other.
    } else {
      // A row in Y alone fixes Y.
      double ystar;
      if (!z12) {
        ystar = -q1 / m12;
        coeff[1] = m12;
        coeff[2] = q1;
      } else {
        ystar = -q2 / m22;
        coeff[1] = m22;
        coeff[2] = q2;
      }
      ok = PlaceFixed(ystar, ylo, yhi, xlo, xhi, nsol_yl, yl, nsol_yu, yu, nsol_eq,
                      SOLVE_TWO_EQ_Y_FIXED, ys, xs);
    }
  }

  if (!ok) {
    *nsol_xl = *nsol_xu = *nsol_yl = *nsol_yu = 0;
    *nsol_eq = SOLVE_TWO_EQ_NONE;
    coeff[0] = coeff[1] = coeff[2] = 0.0;
    return PRESOLVE_NOT_FINITE;
  }

  // An infinite interior set already holds the boundary points it reaches.
  if (*nsol_eq <= SOLVE_TWO_EQ_X_FIXED && *nsol_eq >= SOLVE_TWO_EQ_LINE_Y) {
    for (int k = 0; k < 2; k++) {
      if (!Presolve_IsFinite(xs[k])) continue;
      RemovePoint(xs[k], ys[k], nsol_xl, xlo, xl);
      RemovePoint(xs[k], ys[k], nsol_xu, xhi, xu);
      RemovePoint(ys[k], xs[k], nsol_yl, ylo, yl);
      RemovePoint(ys[k], xs[k], nsol_yu, yhi, yu);
    }
  }

  ResolveCorners(xlo, xhi, ylo, yhi, nsol_xl, xl, nsol_xu, xu, nsol_yl, yl, nsol_yu, yu);

  if (Presolve_OutputLevel() >= 3)
    Output_Printf(OUTPUT_LOG, "Solve Two: xl = %d, xu = %d, yl = %d, yu = %d, eq = %d\n",
                  *nsol_xl, *nsol_xu, *nsol_yl, *nsol_yu, *nsol_eq);
  return PRESOLVE_SOLVED;
}
