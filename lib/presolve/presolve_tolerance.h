/* Tolerance tests and option values shared by every presolve module.

   Values at or beyond the option `infinity` count as infinite.  Every test
   reads the option values in place on each call, so a change of an option
   between two presolve runs takes effect at once. */
#ifndef TOLMIR_PRESOLVE_TOLERANCE_H
#define TOLMIR_PRESOLVE_TOLERANCE_H

#include <math.h>
#include "core/general_options.h"
#include "presolve/presolve_options.h"

TOLMIR_BEGIN_C

/* The value of the general option `infinity`. */
static inline double Presolve_Infinity(void) { return GeneralOptions[OPT_INFINITY].doubleValue; }

/* `jactol`: the tolerance under which a Jacobian value counts as zero. */
static inline double Presolve_JacobianTolerance(void) {
  return PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue;
}

/* `zerotol`: the tolerance of comparisons of bounds and point values. */
static inline double Presolve_ZeroTolerance(void) {
  return PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue;
}

/* Absolute tolerance of every test of the skew round: the widest accepting
   tolerance of the presolve. */
#define SKEW_TOL 1e-10

/* The violation of a bound or a row that the solve itself tolerates (the
   general option `convergence_tolerance`).  The tolerance policy of every
   reduction: a value within its own accepting tolerance (`zerotol` in the
   row and column rounds, SKEW_TOL in the skew round) beyond a bound is
   snapped onto the bound; one further beyond but within this tolerance
   declines the reduction (the row or column is left to the solver); only
   a violation beyond it makes the problem infeasible (code 9). */
static inline double Presolve_FeasibilityTolerance(void) {
  return GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue;
}

/* Values this near 0 have no sign the presolve decides on: model data are
   rarely exact beyond it, so a constant row or an activity bound within it
   of 0 (and beyond `zerotol`) may be 0 in the model; a reduction that would
   rest on its sign is declined. */
#define PRESOLVE_SIGN_TOLERANCE 1e-9

/* v is beyond `zerotol` from 0 but within PRESOLVE_SIGN_TOLERANCE times
   max(1, scale).  scale is the sum of the magnitudes of the terms v is the
   difference of, for a value computed through an elimination (a row
   constant carried through it): its rounding and the data's inexactness
   grow with those terms.  Presolve_SignUnclear is the test of a value read
   directly from the data (scale 1). */
static inline int Presolve_SignUnclearOf(double v, double scale) {
  const double zerotol = PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue;
  const double band = PRESOLVE_SIGN_TOLERANCE * (scale > 1.0 ? scale : 1.0);
  return fabs(v) > zerotol && fabs(v) <= band;
}
static inline int Presolve_SignUnclear(double v) { return Presolve_SignUnclearOf(v, 1.0); }

/* Verdicts of the tolerance policy above. */
enum { PRESOLVE_ACCEPT = 0, PRESOLVE_DECLINE = 1, PRESOLVE_REJECT = 2 };

/* The verdict on a violation of size excess (<= 0: none) under the
   accepting tolerance accept. */
static inline int Presolve_Verdict(double excess, double accept) {
  if (!(excess > accept)) return PRESOLVE_ACCEPT;
  return excess > Presolve_FeasibilityTolerance() ? PRESOLVE_REJECT : PRESOLVE_DECLINE;
}

/* Sets `zerotol` to at least the feasibility tolerance and returns the value
   it had, for a pure computation (a block solve) that asks whether a set
   found empty has solutions within what the solve tolerates, or that works
   on values only as exact as a solution (the postsolve).  The caller puts
   the value back with Presolve_SetZeroTolerance. */
static inline double Presolve_LoosenZeroTolerance(void) {
  const double old = PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue;
  const double loose = Presolve_FeasibilityTolerance();
  if (loose > old) PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue = loose;
  return old;
}
static inline void Presolve_SetZeroTolerance(double value) {
  PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue = value;
}

/* The value of `output_presolve_level`. */
static inline int Presolve_OutputLevel(void) {
  return PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue;
}

/* a and b are equal within tol: both at or above +infinity, both at or below
   -infinity, or both finite with |a - b| <= tol. */
static inline int PRESOLVE_EQ(double a, double b, double tol) {
  double inf = Presolve_Infinity();
  if (a >= inf && b >= inf) return 1;
  if (a <= -inf && b <= -inf) return 1;
  return fabs(a) < inf && fabs(b) < inf && fabs(a - b) <= tol;
}

/* The negation of PRESOLVE_EQ.  With b = 0 it holds exactly when |a| is
   infinite or |a| > tol. */
static inline int PRESOLVE_NE(double a, double b, double tol) { return !PRESOLVE_EQ(a, b, tol); }

/* x <= y within tol: x is -infinity, y is +infinity, or x - y <= tol. */
static inline int Presolve_LessEqual(double x, double y, double tol) {
  double inf = Presolve_Infinity();
  return x <= -inf || y >= inf || x - y <= tol;
}

/* x > y beyond tol: the negation of Presolve_LessEqual. */
static inline int Presolve_GreaterBeyond(double x, double y, double tol) {
  return !Presolve_LessEqual(x, y, tol);
}

/* v is finite: |v| < infinity. */
static inline int Presolve_IsFinite(double v) { return fabs(v) < Presolve_Infinity(); }

TOLMIR_END_C

#endif
