// Residual and merit functions of an MCP.
//
// Every residual function works componentwise on (x_i, F_i, l_i, u_i).  The
// merit gradient of a differentiable code is J' (Db .* phi) + Da .* phi, with
// phi the component vector and Da_i, Db_i the partial derivatives of phi_i
// with respect to x_i and F_i; it is formed as H' phi with
// H = diag(Db) J + diag(Da) in the merit family of the workspace.
#include "core/residual.h"

#include <float.h>
#include <math.h>

#include "core/error.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "core/sparse_matrix_numerics.h"
#include "core/workspace.h"

namespace {

const double kEps = DBL_EPSILON;  // 2^-52
const double kNormFloor = 1e-12;  // floor of every norm a derivative divides by

// A NaN fails the comparison and yields 0.
double Pos(double a) { return a > 0.0 ? a : 0.0; }

// R(a, b) of the derivatives: hypot with the floor 1e-12.
double FlooredHypot(double a, double b) {
  double h = Safe_Hypot(a, b);
  return h > kNormFloor ? h : kNormFloor;
}

// Bounds of one component and the classes the codes use.
struct Component {
  double x, F, l, u;
  bool lowerFinite;  // l != -infinity (exact)
  bool upperFinite;  // u != +infinity (exact)
};

// The finiteness tests are exact comparisons with the configured infinity, so a bound of any other
// value, however large, counts as finite.
Component MakeComponent(double x, double F, double l, double u, double inf) {
  Component c;
  c.x = x;
  c.F = F;
  c.l = l;
  c.u = u;
  c.lowerFinite = l != -inf;
  c.upperFinite = u != inf;
  return c;
}

// Code 7 component (tests in the documented order; a NaN F takes the F < 0
// branch).
double SignSplitFischer(const Component &c) {
  // The two halves mirror each other, and the result carries the sign of F inside the bounds. For
  // x - l = 3 and F = 4 the kernel gives 5 - 7 = -2, so the value is 2; for u - x = 3 and F = -4
  // it is -2.
  const double x = c.x, F = c.F, l = c.l, u = c.u;
  if (F >= 0.0) {
    if (x < l - kEps) return x - l;
    if (x <= l + kEps) return 0.0;
    if (x <= u || (x <= u + kEps && F <= kEps)) {
      if (F <= kEps) return 0.0;
      return c.lowerFinite ? -Fischer_Burmeister(x - l, F) : F;
    }
    // At x = u the hypot equals F and cancels the -F, which joins this formula to the one used
    // inside the bounds. As l moves far away the kernel tends to -F, leaving the hypot alone as in
    // the case without a lower bound.
    return c.lowerFinite ? Safe_Hypot(x - u, F) - F - Fischer_Burmeister(x - l, F)
                         : Safe_Hypot(x - u, F);
  }
  if (x > u + kEps) return x - u;
  if (x >= u - kEps) return 0.0;
  if (x >= l || (x >= l - kEps && F >= -kEps)) {
    if (F >= -kEps) return 0.0;
    return c.upperFinite ? Fischer_Burmeister(u - x, -F) : F;
  }
  // Mirror of the case above u: the hypot now measures the violation of l and is subtracted, so
  // the value stays negative.
  return c.upperFinite ? Fischer_Burmeister(u - x, -F) - F - Safe_Hypot(x - l, F)
                       : -Safe_Hypot(x - l, F);
}

// The two parts a, b of the code 6 component.
void BoundMeasureParts(const Component &c, double *a, double *b) {
  const double x = c.x, F = c.F, l = c.l, u = c.u;
  if (c.lowerFinite) {
    // For x above l, t does not exceed x - l, so the minimum matters only below the bound. There t
    // is 0 and a becomes the negative distance x - l, whose square still counts the violation.
    // With x - l = 3 and F = 4, a = 2.
    double t = Pos(-Fischer_Burmeister(x - l, F));
    *a = t < x - l ? t : x - l;
  } else {
    *a = Pos(F);
  }
  if (c.upperFinite) {
    double t = Pos(-Fischer_Burmeister(u - x, -F));
    *b = t < u - x ? t : u - x;
  } else {
    *b = Pos(-F);
  }
}

// Code 5 component (the residual orientation: F for a free variable).
double ScaledPenalizedFischer(const Component &c, double lambda) {
  const double x = c.x, F = c.F, l = c.l, u = c.u;
  const double kappa = lambda - 1.0;
  // Both products are formed before the bound tests, but each one is used only in branches where
  // its own bound is finite.
  const double pHat = Pos(F) * Pos(x - l) / (fabs(l) + 1.0);
  const double qHat = Pos(-F) * Pos(u - x) / (fabs(u) + 1.0);
  if (!c.lowerFinite && !c.upperFinite) return F;
  if (!c.lowerFinite) return kappa * (Pos(F) - qHat) - lambda * Fischer_Burmeister(u - x, -F);
  if (c.upperFinite) {
    // The inner kernel folds the upper bound into an effective F, which the outer one pairs with
    // the lower bound; the scaled products are added outside both.
    return lambda * Fischer_Burmeister(x - l, Fischer_Burmeister(u - x, -F)) +
           kappa * (pHat - qHat);
  }
  // With lambda = 0.8, l = 2, x = 5 and F = 4 the kernel gives -2 and pHat is 4 * 3 / 3 = 4, so
  // the value is -1.6 - 0.8 = -2.4.
  return lambda * Fischer_Burmeister(x - l, F) + kappa * (pHat - Pos(-F));
}

// Magnitude of component i of the code and its contribution to the squared
// two-norm.
double Magnitude(ResidualFunction code, const Component &c, double inf, double lambda,
                 double *square) {
  const double x = c.x, F = c.F, l = c.l, u = c.u;
  double r = 0.0;
  switch (code) {
    case RESIDUAL_NORMAL_MAP:
      // The bound tests are exact: a point even slightly off its bound keeps the full F as its
      // residual.
      r = ((x == l && F > 0.0) || (x == u && F < 0.0)) ? 0.0 : F;
      break;
    case RESIDUAL_FISCHER:
      if (!c.lowerFinite && !c.upperFinite) {
        r = F;
      } else if (!c.upperFinite) {
        r = Fischer_Burmeister(x - l, F);
      } else if (!c.lowerFinite) {
        r = Fischer_Burmeister(u - x, -F);
      } else {
        // When u is far away the inner kernel tends to F, so this form approaches the one for a
        // lower bound alone.
        r = Fischer_Burmeister(x - l, Fischer_Burmeister(u - x, -F));
      }
      break;
    case RESIDUAL_PENALIZED_FISCHER:
      if (!c.lowerFinite && !c.upperFinite) {
        r = F;
      } else if (!c.upperFinite) {
        r = Penalized_Fischer_Burmeister(x - l, F, lambda);
      } else if (!c.lowerFinite) {
        r = Penalized_Fischer_Burmeister(u - x, -F, lambda);
      } else {
        r = Fischer_Burmeister(x - l, Penalized_Fischer_Burmeister(u - x, -F, lambda));
      }
      break;
    case RESIDUAL_MINIMUM_MAP: {
      // p is x - F projected onto [l, u]. With l = 0, u = 10, x = 2 and F = 5, x - F = -3 projects
      // to 0 and the residual is 2.
      double p = l > x - F ? l : (u < x - F ? u : x - F);
      r = x - p;
      break;
    }
    case RESIDUAL_COMPLEMENTARITY: {
      const bool lower = l > -inf, upper = u < inf;
      // v is the bound violation, p and q the scaled products for the lower and upper side. With l
      // = 2, x = 5, F = 4 and no upper bound, p = 4 * 3 / 3 = 4 and v = q = 0.
      double v = (lower ? Pos(l - x) : 0.0) + (upper ? Pos(x - u) : 0.0);
      double p = lower ? Pos(F) * Pos((x - l) / (fabs(l) + 1.0)) : Pos(F);
      double q = upper ? Pos(-F) * Pos((u - x) / (fabs(u) + 1.0)) : Pos(-F);
      *square = v * v + p * p + q * q;
      // Returns early because the magnitude is the sum of the parts while the square is the sum of
      // their squares; the common exit would replace it by the square of the sum.
      return v + p + q;
    }
    case RESIDUAL_SCALED_PENALIZED_FISCHER:
      r = ScaledPenalizedFischer(c, lambda);
      break;
    case RESIDUAL_FISCHER_BOUND_MEASURE: {
      double a, b;
      BoundMeasureParts(c, &a, &b);
      *square = a * a + b * b;
      return sqrt(*square);
    }
    default:  // RESIDUAL_SIGN_SPLIT_FISCHER
      r = SignSplitFischer(c);
      break;
  }
  *square = r * r;
  return fabs(r);
}

// Residual in the three norms and the worst index; the code is valid.
void ResidualNorms(ResidualFunction code, const DenseVector *l, const DenseVector *u,
                   const DenseVector *x, const Evaluation *e, double norms[3], int *index) {
  // The length comes from l, so u, x and F must hold at least as many components. With no
  // components the norms and the index are all 0.
  const int n = DenseVector_GetSize(l);
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  const double lambda = GeneralOptions[OPT_CHEN_LAMBDA].doubleValue;
  const double *lv = DenseVector_Array(l), *uv = DenseVector_Array(u);
  const double *xv = DenseVector_Array(x), *fv = DenseVector_Array(Evaluation_GetF(e));
  double one = 0.0, squares = 0.0, worst = 0.0;
  int worstIndex = 0;
  for (int i = 1; i <= n; ++i) {
    double square;
    double m = Magnitude(code, MakeComponent(xv[i - 1], fv[i - 1], lv[i - 1], uv[i - 1], inf),
                         inf, lambda, &square);
    one += m;
    // Taken from Magnitude rather than as m * m, since for the complementarity code the two
    // differ.
    squares += square;
    // The first component seeds the maximum, so a residual of all zeros still reports index 1.
    // Later ties keep the earlier index.
    if (i == 1 || m > worst) {
      worst = m;
      worstIndex = i;
    }
  }
  norms[0] = one;
  norms[1] = sqrt(squares);
  norms[2] = worst;
  *index = worstIndex;
}

void CheckResidualCode(ResidualFunction code) {
  // The unsigned cast turns a negative code into a huge one, so the upper limit below rejects it
  // too.
  if ((unsigned)code == RESIDUAL_ULBRICH) {
    Error(TOLMIR_INTERNAL_FORMAT, "Residual", 595, "MCP_Residual_FFunction",
          "Ulbrich not implemented yet.\n");
  }
  if ((unsigned)code > RESIDUAL_ULBRICH) {
    Error(TOLMIR_INTERNAL_FORMAT, "Residual", 598, "MCP_Residual_FFunction",
          "Invalid residual function used.\n");
  }
}

// 1 for the merit codes 0, 1, 2, 6, 7, 8.
bool IsMeritCode(ResidualFunction code) {
  // Serves only the three Is_ queries at the end; the merit functions test their codes themselves.
  unsigned c = (unsigned)code;
  return c <= 2 || (c >= 6 && c <= 8);
}

// Blends a residual merit with the objective term when one is installed.
double BlendMerit(MCP *mcp, double merit) {
  // Without an MCP or an installed objective the merit passes through unchanged. With w = 0.25,
  // objective value 8 and merit 4 the blend is 6 + 1 = 7.
  if (mcp == NULL || !MCP_HasNLPInterface(mcp)) return merit;
  double w = MCP_GetNLP_Lambda(mcp);
  return (1.0 - w) * MCP_GetNLP_Value(mcp) + w * merit;
}

// ---- Merit gradient: components in the derivative's orientation and their
// partial derivatives Da = d phi / d x, Db = d phi / d F. ----------------------

struct Partials {
  // Db later scales the rows of J and Da is added to its diagonal, so both must belong to the same
  // sign convention as phi.
  double phi, Da, Db;
};

// Code 1.  lowerFlag / upperFlag mark a degenerate bound (x at the bound and
// F zero within eps); s is the component of J z there.
Partials FischerPartials(const Component &c, bool lowerFlag, bool upperFlag, double s) {
  const double x = c.x, F = c.F, l = c.l, u = c.u;
  Partials p = {0.0, 0.0, 0.0};
  if (!c.lowerFinite && !c.upperFinite) {
    // A free variable uses -F because the kernel falls as F grows; this keeps Db negative in line
    // with the bounded cases.
    p.phi = -F;
    p.Da = 0.0;
    p.Db = -1.0;
    return p;
  }
  // At a degenerate bound both kernel arguments vanish and their quotients have no meaning. The
  // limit along z is used instead: x moves by 1 and F by s, so (1, s) / T replaces the normalised
  // arguments. For s = 0 this gives Da = 0 and Db = -1 at a lower bound.
  const double T = Safe_Hypot(1.0, s);
  if (!c.upperFinite) {
    p.phi = Fischer_Burmeister(x - l, F);
    if (lowerFlag) {
      p.Da = 1.0 / T - 1.0;
      p.Db = s / T - 1.0;
    } else {
      double R = FlooredHypot(x - l, F);
      // With x - l = 3 and F = 4, R = 5, so Da = 0.6 - 1 = -0.4 and Db = 0.8 - 1 = -0.2.
      p.Da = (x - l) / R - 1.0;
      p.Db = F / R - 1.0;
    }
    return p;
  }
  if (!c.lowerFinite) {
    p.phi = -Fischer_Burmeister(u - x, -F);
    if (upperFlag) {
      // Along z the distance u - x shrinks by 1 and -F changes by -s, hence the negative
      // numerators.
      p.Da = -1.0 / T - 1.0;
      p.Db = -s / T - 1.0;
    } else {
      double R = FlooredHypot(u - x, F);
      // The minus in front of the kernel cancels the one from differentiating u - x and -F, so the
      // terms keep the plain form.
      p.Da = (u - x) / R - 1.0;
      p.Db = -F / R - 1.0;
    }
    return p;
  }
  // Both bounds finite: phi(x - l, v) with v = phi(u - x, -F).
  double v = Fischer_Burmeister(u - x, -F);
  p.phi = Fischer_Burmeister(x - l, v);
  // m and g are the partials of v with respect to x and F. They are positive forms because both
  // inner arguments fall as x and F grow.
  double m, g;
  if (upperFlag) {
    m = 1.0 + 1.0 / T;
    g = 1.0 + s / T;
  } else {
    double R = FlooredHypot(u - x, F);
    m = 1.0 - (u - x) / R;
    g = 1.0 + F / R;
  }
  double po, qo;
  if (lowerFlag) {
    // t is the change of v along z, g times the step s in F plus m for the unit step in x. The
    // outer limit direction is therefore (1, t) / V.
    double t = s * g + m;
    double V = Safe_Hypot(1.0, t);
    po = 1.0 / V - 1.0;
    qo = t / V - 1.0;
  } else {
    double W = FlooredHypot(x - l, v);
    po = (x - l) / W - 1.0;
    qo = v / W - 1.0;
  }
  // Chain rule: x acts directly through x - l and again through v, while F acts only through v.
  p.Da = po + m * qo;
  p.Db = g * qo;
  return p;
}

// Code 2.  P is 1 when both arguments of the penalized kernel are positive.
Partials PenalizedFischerPartials(const Component &c, bool lowerFlag, bool upperFlag, double s,
                                  double lambda) {
  const double x = c.x, F = c.F, l = c.l, u = c.u;
  const double kappa = lambda - 1.0;
  Partials p = {0.0, 0.0, 0.0};
  if (!c.lowerFinite && !c.upperFinite) {
    p.phi = -F;
    p.Da = 0.0;
    p.Db = -1.0;
    return p;
  }
  const double T = Safe_Hypot(1.0, s);
  if (!c.upperFinite) {
    p.phi = Penalized_Fischer_Burmeister(x - l, F, lambda);
    if (lowerFlag) {
      p.Da = lambda * (1.0 / T - 1.0);
      p.Db = lambda * (s / T - 1.0);
    } else {
      double R = FlooredHypot(x - l, F);
      // The product term has a slope only where both factors are positive, and each partial is
      // then kappa times the other factor. With lambda = 0.8, x - l = 3 and F = 4, Da = -0.32 -
      // 0.8 = -1.12 and Db = -0.16 - 0.6 = -0.76.
      double P = (x - l > 0.0 && F > 0.0) ? 1.0 : 0.0;
      p.Da = lambda * ((x - l) / R - 1.0) + P * kappa * F;
      p.Db = lambda * (F / R - 1.0) + P * kappa * (x - l);
    }
    return p;
  }
  if (!c.lowerFinite) {
    p.phi = -Penalized_Fischer_Burmeister(u - x, -F, lambda);
    if (upperFlag) {
      p.Da = lambda * (-1.0 / T - 1.0);
      p.Db = lambda * (-s / T - 1.0);
    } else {
      double R = FlooredHypot(u - x, F);
      double P = (u - x > 0.0 && -F > 0.0) ? 1.0 : 0.0;
      p.Da = lambda * ((u - x) / R - 1.0) + P * kappa * (-F);
      p.Db = lambda * (-F / R - 1.0) + P * kappa * (u - x);
    }
    return p;
  }
  // Both finite: the outer kernel is the plain one, so its partials carry
  // no factor lambda.
  double S = Penalized_Fischer_Burmeister(u - x, -F, lambda);
  p.phi = Fischer_Burmeister(x - l, S);
  // This branch reads neither the flags nor s; the floored norms keep the quotients finite when
  // the arguments vanish.
  double Ro = FlooredHypot(x - l, S);
  double Ri = FlooredHypot(u - x, F);
  double P = (u - x > 0.0 && -F > 0.0) ? 1.0 : 0.0;
  double alpha = (x - l) / Ro - 1.0;
  double beta = S / Ro - 1.0;
  double gx = lambda * ((u - x) / Ri - 1.0) + P * kappa * (-F);
  double gF = lambda * (-F / Ri - 1.0) + P * kappa * (u - x);
  // gx and gF are slopes in the arguments u - x and -F, so the slopes of S in x and F are their
  // negatives.
  p.Da = alpha - gx * beta;
  p.Db = -beta * gF;
  return p;
}

// Code 5.
Partials ScaledPenalizedFischerPartials(const Component &c, bool lowerFlag, bool upperFlag,
                                        double s, double lambda) {
  const double x = c.x, F = c.F, l = c.l, u = c.u;
  const double kappa = lambda - 1.0;
  const double Ls = fabs(l) + 1.0, Us = fabs(u) + 1.0;
  Partials p = {0.0, 0.0, 0.0};
  if (!c.lowerFinite && !c.upperFinite) {
    p.phi = -F;
    p.Da = 0.0;
    p.Db = -1.0;
    return p;
  }
  // The value routine already has the derivative's sign for bounded components; only the free case
  // above has to be negated.
  p.phi = ScaledPenalizedFischer(c, lambda);
  const double T = Safe_Hypot(1.0, s);
  if (!c.upperFinite) {
    if (lowerFlag) {
      p.Da = lambda * (1.0 / T - 1.0);
      p.Db = lambda * (s / T - 1.0);
    } else {
      double R = FlooredHypot(x - l, F);
      p.Db = lambda * (F / R - 1.0);
      p.Da = lambda * ((x - l) / R - 1.0);
    }
    // Slope of the scaled product kappa * F * (x - l) / Ls, which is active only with F positive
    // and x above its bound.
    if (F > kEps && x > l + kEps) {
      p.Db += kappa * (x - l) / Ls;
      p.Da += kappa * F / Ls;
    }
    // Slope of -kappa * Pos(-F), which is kappa for negative F. For F within eps of zero it is
    // added only when x is not below l.
    if (F <= kEps && (F < -kEps || x >= l)) p.Db += kappa;
    return p;
  }
  if (!c.lowerFinite) {
    if (upperFlag) {
      p.Da = lambda * (-1.0 / T - 1.0);
      p.Db = lambda * (-s / T - 1.0);
    } else {
      double R = FlooredHypot(u - x, F);
      p.Db = lambda * (-F / R - 1.0);
      p.Da = lambda * ((u - x) / R - 1.0);
    }
    if (F >= -kEps && (F > kEps || x <= u)) p.Db += kappa;
    // The product enters the value as kappa * F * (u - x) / Us, so differentiating by x gives the
    // minus sign in Da.
    if (F < -kEps && x < u - kEps) {
      p.Db += kappa * (u - x) / Us;
      p.Da -= kappa * F / Us;
    }
    return p;
  }
  // Both finite: lambda * phi(x - l, Fv) with Fv = phi(u - x, -F); one
  // factor lambda, as in the value.
  double Fv = Fischer_Burmeister(u - x, -F);
  double Ro = FlooredHypot(x - l, Fv);
  double Ri = FlooredHypot(u - x, F);
  double I = Fv / Ro - 1.0;
  p.Db = -lambda * I * (-F / Ri - 1.0);
  p.Da = lambda * (((x - l) / Ro - 1.0) - ((u - x) / Ri - 1.0) * I);
  if (F > kEps) {
    if (x > l + kEps) {
      p.Db += kappa * (x - l) / Ls;
      p.Da += kappa * F / Ls;
    }
  } else if (F >= -kEps) {
    // At F near zero the scaled terms have slope a towards positive F and b towards negative F,
    // and the smaller is taken. With l = 0, u = 9 and x = 2, a = 2 and b = 0.7, so 0.7 is used.
    if (l + kEps < x && x < u - kEps) {
      double a = (x - l) / Ls, b = (u - x) / Us;
      p.Db += kappa * (a < b ? a : b);
    }
  } else if (x < u - kEps) {
    p.Db += kappa * (u - x) / Us;
    p.Da -= kappa * F / Us;
  }
  return p;
}

// Code 6: phi = hypot(a, b) of the bound measure; a component with phi = 0
// contributes nothing (its partials are set to 0 instead of dividing by 0).
Partials BoundMeasurePartials(const Component &c) {
  const double x = c.x, F = c.F, l = c.l, u = c.u;
  Partials p = {0.0, 0.0, 0.0};
  double a, b;
  BoundMeasureParts(c, &a, &b);
  const double m = Safe_Hypot(a, b);
  p.phi = m;
  // On or below l with F not negative only the violation remains: phi is l - x, whose slope in x
  // is -1.
  if (x <= l + kEps) {
    if (F >= -kEps) {
      p.Da = -1.0;
      p.Db = 0.0;
    } else if (m == 0.0) {
      p.Da = p.Db = 0.0;
    } else if (c.upperFinite) {
      // Both parts can be nonzero here: a = x - l and b from the upper kernel. Each slope is
      // weighted by its part over m, and o is -b / m.
      double M = Safe_Hypot(u - x, F);
      double o = Fischer_Burmeister(u - x, -F) / m;
      p.Da = (x - l) / m - ((u - x) / M - 1.0) * o;
      p.Db = -o * (-F / M - 1.0);
    } else {
      p.Da = (x - l) / m;
      p.Db = F / m;
    }
  } else if (x >= u - kEps) {
    if (F <= kEps) {
      p.Da = 1.0;
      p.Db = 0.0;
    } else if (m == 0.0) {
      p.Da = p.Db = 0.0;
    } else if (c.lowerFinite) {
      double M = Safe_Hypot(x - l, F);
      double h = Fischer_Burmeister(x - l, F) / m;
      p.Da = -(u - x) / m + ((x - l) / M - 1.0) * h;
      p.Db = h * (F / M - 1.0);
    } else {
      p.Da = -(u - x) / m;
      p.Db = F / m;
    }
  } else if (F > kEps) {
    // Strictly inside the bounds with F positive only part a is left, so phi is the negated kernel
    // and no division by m is needed.
    if (c.lowerFinite) {
      double M = Safe_Hypot(x - l, F);
      p.Da = 1.0 - (x - l) / M;
      p.Db = 1.0 - F / M;
    } else {
      p.Da = 0.0;
      p.Db = 1.0;
    }
  } else if (F < -kEps) {
    if (c.upperFinite) {
      double M = Safe_Hypot(u - x, F);
      p.Da = (u - x) / M - 1.0;
      p.Db = -1.0 - F / M;
    } else {
      p.Da = 0.0;
      p.Db = -1.0;
    }
  } else {
    // Inside the bounds phi behaves like |F| near F = 0, where it has no single slope; the one for
    // positive F is chosen.
    p.Da = 0.0;
    p.Db = 1.0;
  }
  return p;
}

// Code 7.
Partials SignSplitFischerPartials(const Component &c) {
  const double x = c.x, F = c.F, l = c.l, u = c.u;
  Partials p = {SignSplitFischer(c), 0.0, 0.0};
  // A NaN would fail the comparisons below and end in the last branch with NaN partials. Fixed
  // partials keep the NaN in phi alone.
  if (F != F) {
    p.Da = 0.0;
    p.Db = 1.0;
  } else if ((x <= l + kEps && F >= -kEps) || (x >= u - kEps && F <= kEps)) {
    // Here the value is 0 or the signed distance to the bound, so it follows x with slope 1 and
    // ignores F.
    p.Da = 1.0;
    p.Db = 0.0;
  } else if (F >= kEps) {
    if (x <= u + kEps) {
      if (c.lowerFinite) {
        double R = FlooredHypot(x - l, F);
        p.Da = 1.0 - (x - l) / R;
        p.Db = 1.0 - F / R;
      } else {
        p.Da = 0.0;
        p.Db = 1.0;
      }
    } else {
      if (c.lowerFinite) {
        // The -F in the value cancels the 1 that the inside case has in Db, leaving -F / R.
        double R = FlooredHypot(x - l, F);
        p.Da = 1.0 - (x - l) / R;
        p.Db = -F / R;
      }
      double R2 = FlooredHypot(x - u, F);
      // Added to the kernel's partials, or to the initial zeros when there is no lower bound.
      p.Da += (x - u) / R2;
      p.Db += F / R2;
    }
  } else {
    // Mirror of the positive half, with the upper kernel inside the bounds and the violation of l
    // added below them.
    if (x >= l - kEps) {
      if (c.upperFinite) {
        double R = FlooredHypot(x - u, F);
        p.Da = (x - u) / R + 1.0;
        p.Db = 1.0 + F / R;
      } else {
        p.Da = 0.0;
        p.Db = 1.0;
      }
    } else {
      if (c.upperFinite) {
        double R = FlooredHypot(x - u, F);
        p.Da = (x - u) / R + 1.0;
        p.Db = F / R;
      }
      double R3 = FlooredHypot(x - l, F);
      p.Da -= (x - l) / R3;
      p.Db -= F / R3;
    }
  }
  return p;
}

}  // namespace

// Dividing by the sum first keeps both squares at most 1, so large arguments do not overflow when
// squared. Arguments whose sum is within eps give exactly 0. For 3 and 4, c = 7 and the result is
// 5.
extern "C" double Safe_Hypot(double a, double b) {
  double c = fabs(a) + fabs(b);
  if (c <= kEps) return 0.0;
  a /= c;
  b /= c;
  return c * sqrt(a * a + b * b);
}

extern "C" double Fischer_Burmeister(double a, double b) {
  double c = fabs(a) + fabs(b);
  if (c <= kEps) return 0.0;
  a /= c;
  b /= c;
  double d = sqrt(a * a + b * b);
  // With a + b <= 0 nothing cancels, so the direct form hypot - a - b is accurate.
  if (a + b <= 0.0) return c * (d - a - b);
  // For a positive sum the direct form would subtract nearly equal numbers when one argument
  // dominates. The equal quotient -2ab / (a + b + d) avoids that: 3 and 4 give -24 / 12 = -2.
  return -c * (2.0 * a * b / (a + d + b));
}

extern "C" double Penalized_Fischer_Burmeister(double a, double b, double lambda) {
  double c = fabs(a) + fabs(b);
  if (c <= kEps) return 0.0;
  // The product is in the original units of a and b, unlike the scaled products of code 5. With
  // lambda = 0.8, 3 and 4 give -1.6 - 0.2 * 12 = -4.
  return lambda * Fischer_Burmeister(a, b) + (lambda - 1.0) * Pos(a) * Pos(b);
}

extern "C" void MCP_Residual_FFunction(MCP *mcp, ResidualFunction function, ResidualNorm norm,
                                       const DenseVector *l, const DenseVector *u,
                                       const DenseVector *x, const Evaluation *e,
                                       double *residual, int *index) {
  (void)mcp;
  CheckResidualCode(function);
  double norms[3];
  ResidualNorms(function, l, u, x, e, norms, index);
  // An unknown norm leaves *residual untouched, although *index has been set.
  if ((unsigned)norm <= RESIDUAL_NORM_INFINITY) *residual = norms[norm];
}

extern "C" void MCP_Merit_Function(MCP *mcp, ResidualFunction function, const DenseVector *l,
                                   const DenseVector *u, const DenseVector *x,
                                   const Evaluation *e, double *merit) {
  CheckResidualCode(function);
  double norms[3];
  int index;
  // The index is required by the shared routine but dropped here; only the two-norm enters the
  // merit.
  ResidualNorms(function, l, u, x, e, norms, &index);
  *merit = BlendMerit(mcp, 0.5 * norms[1] * norms[1]);
}

extern "C" void MCP_DMerit_Function(MCP *mcp, ResidualFunction function, const DenseVector *l,
                                    const DenseVector *u, const DenseVector *x,
                                    const Evaluation *e, double *merit,
                                    DenseVector *gradient) {
  unsigned code = (unsigned)function;
  if (code == RESIDUAL_ULBRICH) {
    Error(TOLMIR_INTERNAL_FORMAT, "Residual", 1952, "MCP_DMerit_Function",
          "Ulbrich not implemented yet.\n");
  }
  if (code > RESIDUAL_ULBRICH || code == RESIDUAL_NORMAL_MAP || code == RESIDUAL_MINIMUM_MAP ||
      code == RESIDUAL_COMPLEMENTARITY) {
    Error(TOLMIR_INTERNAL_FORMAT, "Residual", 1955, "MCP_DMerit_Function",
          "merit function not differentiable.\n");
  }
  const int n = DenseVector_GetSize(x);
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  const double lambda = GeneralOptions[OPT_CHEN_LAMBDA].doubleValue;
  const SparseMatrix *J = Evaluation_GetJ(e);

  // Scratch of the merit family, grown here when the pool is smaller than
  // this problem (the pool's capacities follow the full problem, the
  // working Jacobian may carry one added diagonal entry per column).
  SparseMatrix *H = Workspace_GetMeritMatrix();
  DenseVector *phi = Workspace_GetMeritVector1();
  DenseVector *Da = Workspace_GetMeritVector2();
  DenseVector *Db = Workspace_GetMeritVector3();
  DenseVector *Jz = Workspace_GetMeritVector4();
  IDenseVector *lowerFlags = Workspace_GetMeritIntVector1();
  IDenseVector *upperFlags = Workspace_GetMeritIntVector2();
  int needN = n > 1 ? n : 1;
  // Leaves room for one added diagonal entry in each column.
  int needNnz = SparseMatrix_GetNonzeros(J) + n;
  // The capacity of phi stands for all six scratch vectors, so they must be resized together.
  if (phi->capacity < needN) {
    DenseVector_Size(phi, needN);
    DenseVector_Size(Da, needN);
    DenseVector_Size(Db, needN);
    DenseVector_Size(Jz, needN);
    IDenseVector_Size(lowerFlags, needN);
    IDenseVector_Size(upperFlags, needN);
  }
  if (H->maxCols < needN || H->maxNonzeros < needNnz) SparseMatrix_Size(H, needN, needN, needNnz);

  const double *lv = DenseVector_Array(l), *uv = DenseVector_Array(u);
  const double *xv = DenseVector_Array(x), *fv = DenseVector_Array(Evaluation_GetF(e));

  // Degenerate indices of codes 1, 2 and 5: the direction z (in gradient)
  // and s = J z.
  DenseVector_Zero(gradient, n);
  // gradient is cleared and reused as z while x and F are still to be read, so it must not share
  // storage with either.
  IDenseVector_Zero(lowerFlags, n);
  IDenseVector_Zero(upperFlags, n);
  const bool usesFlags = code == RESIDUAL_FISCHER || code == RESIDUAL_PENALIZED_FISCHER ||
                         code == RESIDUAL_SCALED_PENALIZED_FISCHER;
  if (usesFlags) {
    for (int i = 1; i <= n; ++i) {
      // Written as a negated test so that a NaN F is skipped as well.
      if (!(fabs(fv[i - 1]) <= kEps)) continue;
      // A component can set both flags when its bounds coincide within the tolerance; z is 1
      // either way.
      if (lv[i - 1] > -inf && fabs(xv[i - 1] - lv[i - 1]) <= kEps) {
        DenseVector_SetValue(gradient, i, 1.0);
        IDenseVector_SetValue(lowerFlags, i, 1);
      }
      if (uv[i - 1] < inf && fabs(uv[i - 1] - xv[i - 1]) <= kEps) {
        DenseVector_SetValue(gradient, i, 1.0);
        IDenseVector_SetValue(upperFlags, i, 1);
      }
    }
    // Must follow the complete loop, since each component of J z can depend on every marked index.
    SparseMatrix_MultVector(Jz, J, gradient, NULL);
  }

  DenseVector_SetSize(phi, n);
  DenseVector_Zero(Da, n);
  DenseVector_Zero(Db, n);
  double squares = 0.0;
  for (int i = 1; i <= n; ++i) {
    Component c = MakeComponent(xv[i - 1], fv[i - 1], lv[i - 1], uv[i - 1], inf);
    bool lowerFlag = usesFlags && IDenseVector_Value(lowerFlags, i) == 1;
    bool upperFlag = usesFlags && IDenseVector_Value(upperFlags, i) == 1;
    double s = usesFlags ? DenseVector_Value(Jz, i) : 0.0;
    Partials p;
    switch (code) {
      case RESIDUAL_FISCHER:
        p = FischerPartials(c, lowerFlag, upperFlag, s);
        break;
      case RESIDUAL_PENALIZED_FISCHER:
        p = PenalizedFischerPartials(c, lowerFlag, upperFlag, s, lambda);
        break;
      case RESIDUAL_SCALED_PENALIZED_FISCHER:
        p = ScaledPenalizedFischerPartials(c, lowerFlag, upperFlag, s, lambda);
        break;
      case RESIDUAL_FISCHER_BOUND_MEASURE:
        p = BoundMeasurePartials(c);
        break;
      default:
        p = SignSplitFischerPartials(c);
        break;
    }
    DenseVector_SetValue(phi, i, p.phi);
    DenseVector_SetValue(Da, i, p.Da);
    DenseVector_SetValue(Db, i, p.Db);
    // Some codes give phi the opposite sign to the residual value, which the square removes, so
    // the merit agrees with MCP_Merit_Function.
    squares += p.phi * p.phi;
  }
  double value = 0.5 * squares;

  // H = diag(Db) J + diag(Da); gradient = H' phi.
  SparseMatrix_Clone(H, J, NULL, NULL, 1);
  // Rows must be scaled before Da goes onto the diagonal; in the other order Da would be
  // multiplied by Db as well.
  SparseMatrix_ScaleRows(H, Db);
  SparseMatrix_PerturbDiagonal(H, Da);
  // Overwrites z, which is no longer needed once the partials are known.
  SparseMatrix_TransMultVector(gradient, H, phi, NULL);

  if (mcp != NULL && MCP_HasNLPInterface(mcp)) {
    // The same weights as in BlendMerit, applied to value and gradient alike so that the gradient
    // still belongs to the merit returned.
    double w = MCP_GetNLP_Lambda(mcp);
    value = (1.0 - w) * MCP_GetNLP_Value(mcp) + w * value;
    DenseVector_LinearCombination(gradient, gradient, w, MCP_GetNLP_Gradient(mcp), 1.0 - w);
  }
  *merit = value;
}

extern "C" int Is_Differentiable(ResidualFunction function) {
  unsigned c = (unsigned)function;
  // Codes outside the merit set are reported as errors; of the accepted ones only the normal map
  // yields 0.
  if (!IsMeritCode(function)) {
    Error(TOLMIR_INTERNAL_FORMAT, "Residual", 1985, "Is_Differentiable",
          "Invalid merit function.\n");
  }
  return c == RESIDUAL_NORMAL_MAP ? 0 : 1;
}

extern "C" int Is_Linesearchable(ResidualFunction function) {
  // The query serves as a check of the code, since each accepted one gives 1.
  if (!IsMeritCode(function)) {
    Error(TOLMIR_INTERNAL_FORMAT, "Residual", 2004, "Is_Linesearchable",
          "Invalid merit function.\n");
  }
  return 1;
}

extern "C" int Is_Arcsearchable(ResidualFunction function) {
  if (!IsMeritCode(function)) {
    Error(TOLMIR_INTERNAL_FORMAT, "Residual", 2023, "Is_Arcsearchable",
          "Invalid merit function.\n");
  }
  return 1;
}

// Builds the point whose projection onto the bounds is x at an active bound, with F as the offset.
// With l = 0, x = 0 and F = 4, z = -4: it projects back to 0, and F + (z - 0) = 0. The bounds come
// from the MCP, not from the caller.
extern "C" void MCP_NormalMap_Point(MCP *mcp, DenseVector *z, const DenseVector *x,
                                    const Evaluation *e) {
  const int n = DenseVector_GetSize(x);
  const double *lv = DenseVector_Array(MCP_GetLowerBounds(mcp));
  const double *uv = DenseVector_Array(MCP_GetUpperBounds(mcp));
  const double *xv = DenseVector_Array(x);
  const double *fv = DenseVector_Array(Evaluation_GetF(e));
  DenseVector_SetSize(z, n);
  double *zv = DenseVector_Array(z);
  for (int i = 0; i < n; ++i) {
    if (xv[i] <= lv[i] && fv[i] > 0.0) {
      // A point below l is also moved, measured from the bound rather than from x.
      zv[i] = lv[i] - fv[i];
    } else if (xv[i] >= uv[i] && fv[i] < 0.0) {
      // F is negative here, so z lies above u: u = 10 and F = -4 give 14.
      zv[i] = uv[i] - fv[i];
    } else {
      zv[i] = xv[i];
    }
  }
}
