// Pivot rules and ratio test of Lemke's method.
//
// Every rule starts with the same first pass (Lemke_RatioTest): a ratio test
// on bounds relaxed by delta, with pivot tolerance h and tie tolerance
// epsilon, which also settles the direction of an entering variable that may
// move either way.  Devex, expand and adaptive add a second pass: among the
// rows whose exact ratio does not exceed the first pass's step, the one with
// the largest pivot element leaves.  Expand and adaptive impose a minimum
// step and grow their delta after every call by a schedule kept in the
// option entries.
#include "engine/lemke_ratio.h"

#include <math.h>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "engine/lemke_options.h"
#include "tolmir_error.h"

static int IsUpward(int direction) {
  return direction == LEMKE_DIRECTION_INCREASE || direction == LEMKE_DIRECTION_UP;
}

// For a > 0: 1 when num > bound * a (the product rounded), which shows
// without dividing that the rounded quotient num / a is at least bound
// (the rounded product is the double nearest bound * a, so a larger double
// num exceeds bound * a itself, and rounding keeps num / a > bound at or
// above bound).  0 tells nothing; the caller divides.
static inline int QuotientAtLeast(double num, double a, double bound) { return num > bound * a; }

// The smallest double above x (x itself for +infinity and NaN): a quotient
// at least Above(x) is above x.
static inline double Above(double x) { return nextafter(x, HUGE_VAL); }

// 1 when the entering variable of the pivot increases, -1 when it decreases.
static double Sign(const Lemke_PivotRecord *pivot) { return IsUpward(pivot->direction) ? 1.0 : -1.0; }

// First pass in one direction (upward: the entering variable increases and
// basic value k changes by -theta direction(k); downward: by +theta
// direction(k)).  Fills the candidate and close lists of that direction.
static void Lemke_FirstPass(Lemke_PivotRecord *pivot, int upward, double h, double delta, double epsilon) {
  Lemke_State *s = Lemke_GetState();
  const int n = s->n;
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;
  const int e = pivot->entering;
  const double *dir = DenseVector_Array(s->direction);
  const double *xB = DenseVector_Array(s->xB);
  const double *lower = DenseVector_Array(s->lower);
  const double *upper = DenseVector_Array(s->upper);
  const int *basis = IDenseVector_Array(s->basis);
  IDenseVector *list = upward ? s->candidatesUp : s->candidatesDown;
  IDenseVector *closeList = upward ? s->closeUp : s->closeDown;
  int *cand = IDenseVector_Array(list);
  int *close = IDenseVector_Array(closeList);
  int count = 0, closeCount = 0;

  int row = -1, leaving = pivot->leaving, bound = pivot->bound;
  double theta = infinity;
  if (upward) {
    if (upper[e - 1] < infinity) {
      leaving = e;
      row = 0;
      bound = LEMKE_BOUND_UPPER;
      theta = upper[e - 1] + delta - pivot->enteringValue;
    }
  } else {
    if (lower[e - 1] > -infinity) {
      leaving = e;
      row = 0;
      bound = LEMKE_BOUND_LOWER;
      theta = pivot->enteringValue - lower[e - 1] + delta;
    }
  }

  // Row k is taken when its ratio is below theta - epsilon (limit, kept
  // with theta).  A ratio is divided out only where QuotientAtLeast cannot
  // show it at least limit, and the taking is a branch rather than a
  // select, so that the loop does not wait on the last theta at every row.
  // With epsilon >= 0 theta never grows, so a candidate whose exact ratio
  // (without delta) is surely above theta after its row cannot pass the
  // second pass's test against the final step: it is left out of the close
  // list.
  const double sign = upward ? 1.0 : -1.0;
  const int prune = epsilon >= 0.0;
  double limit = theta - epsilon, above = Above(theta);
  for (int k = 1; k <= n; ++k) {
    double a = sign * dir[k - 1];
    int col = basis[k - 1];
    if (a > h && lower[col - 1] > -infinity) {
      cand[count++] = k;
      double num = xB[k - 1] + delta - lower[col - 1];
      if (!QuotientAtLeast(num, a, limit)) {
        double ratio = num / a;
        if (__builtin_expect(ratio < limit, 0)) {
          row = k;
          leaving = col;
          bound = LEMKE_BOUND_LOWER;
          theta = ratio;
          limit = theta - epsilon;
          above = Above(theta);
        }
      }
      if (!prune || !QuotientAtLeast(xB[k - 1] - lower[col - 1], a, above)) close[closeCount++] = k;
    } else if (a < -h && upper[col - 1] < infinity) {
      cand[count++] = -k;
      double num = xB[k - 1] - delta - upper[col - 1];
      if (!QuotientAtLeast(-num, -a, limit)) {
        double ratio = num / a;
        if (__builtin_expect(ratio < limit, 0)) {
          row = k;
          leaving = col;
          bound = LEMKE_BOUND_UPPER;
          theta = ratio;
          limit = theta - epsilon;
          above = Above(theta);
        }
      }
      if (!prune || !QuotientAtLeast(upper[col - 1] - xB[k - 1], -a, above)) close[closeCount++] = -k;
    }
  }
  IDenseVector_SetDimension(closeList, closeCount);
  IDenseVector_SetDimension(list, count);
  if (row >= 1) leaving = basis[row - 1];

  pivot->row = row;
  pivot->leaving = leaving;
  pivot->bound = bound;
  pivot->theta = theta;
}

void Lemke_RatioTest(Lemke_PivotRecord *pivot, double h, double delta, double epsilon) {
  Lemke_State *s = Lemke_GetState();
  if (pivot->direction != LEMKE_DIRECTION_EITHER) {
    Lemke_FirstPass(pivot, IsUpward(pivot->direction), h, delta, epsilon);
    return;
  }

  // Either way: t's coefficient decides when it is significant (upward
  // first when it is positive, downward first when negative), and the other
  // direction is tried when the first finds no leaving row.
  double g = (s->tRow >= 1) ? DenseVector_Value(s->direction, s->tRow) : 0.0;
  if (g < -h || g > h) {
    const int first = g > h;
    pivot->direction = first ? LEMKE_DIRECTION_UP : LEMKE_DIRECTION_DOWN;
    Lemke_FirstPass(pivot, first, h, delta, epsilon);
    if (pivot->row == -1) {
      pivot->direction = first ? LEMKE_DIRECTION_DOWN : LEMKE_DIRECTION_UP;
      Lemke_FirstPass(pivot, !first, h, delta, epsilon);
    }
    return;
  }

  Lemke_PivotRecord up = *pivot, down = *pivot;
  up.direction = LEMKE_DIRECTION_UP;
  down.direction = LEMKE_DIRECTION_DOWN;
  Lemke_FirstPass(&up, 1, h, delta, epsilon);
  Lemke_FirstPass(&down, 0, h, delta, epsilon);

  const int tColumn = 4 * s->n + 1;
  const int artificialEnd = 3 * s->n;
  const Lemke_PivotRecord *chosen;
  if (up.row == -1 && down.row == -1) {
    chosen = &up;
  } else if (down.row == -1) {
    chosen = &up;
  } else if (up.row == -1) {
    chosen = &down;
  } else if (up.leaving == tColumn) {
    chosen = &up;
  } else if (down.leaving == tColumn) {
    chosen = &down;
  } else if (up.leaving > artificialEnd) {
    chosen = &up;
  } else if (down.leaving > artificialEnd) {
    chosen = &down;
  } else if (up.theta >= down.theta) {
    chosen = &up;
  } else {
    chosen = &down;
  }
  *pivot = *chosen;
}

// Second pass (after the first): among the candidates whose exact ratio does
// not exceed the first pass's step, the largest pivot element leaves; the
// entering variable's own bound counts as a pivot element of magnitude 1.
static void Lemke_SecondPass(Lemke_PivotRecord *pivot, double h) {
  Lemke_State *s = Lemke_GetState();
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;
  const int e = pivot->entering;
  const double *dir = DenseVector_Array(s->direction);
  const double *xB = DenseVector_Array(s->xB);
  const double *lower = DenseVector_Array(s->lower);
  const double *upper = DenseVector_Array(s->upper);
  const int *basis = IDenseVector_Array(s->basis);
  const int upward = IsUpward(pivot->direction);
  const IDenseVector *list = upward ? s->closeUp : s->closeDown;
  const int *cand = IDenseVector_Array(list);
  const int count = IDenseVector_GetDimension(list);
  const double thetaMax = pivot->theta;
  const double sign = upward ? 1.0 : -1.0;

  double f = h;
  int row = -1, leaving = pivot->leaving, bound = pivot->bound;
  double theta = infinity;
  if (upward) {
    if (upper[e - 1] < infinity && thetaMax >= upper[e - 1] - pivot->enteringValue) {
      row = 0;
      leaving = e;
      bound = LEMKE_BOUND_UPPER;
      theta = upper[e - 1] - pivot->enteringValue;
      f = 1.0;
    }
  } else {
    if (lower[e - 1] > -infinity && thetaMax >= pivot->enteringValue - lower[e - 1]) {
      row = 0;
      leaving = e;
      bound = LEMKE_BOUND_LOWER;
      theta = pivot->enteringValue - lower[e - 1];
      f = 1.0;
    }
  }

  // The close candidates only (the others' exact ratios surely exceed
  // thetaMax); a row whose ratio surely exceeds thetaMax is passed over
  // without dividing, the others are tested exactly.
  const double above = Above(thetaMax);
  for (int c = 0; c < count; ++c) {
    int entry = cand[c];
    int k = entry > 0 ? entry : -entry;
    double a = sign * dir[k - 1];
    int col = basis[k - 1];
    if (entry > 0) {
      if (a > f) {
        double num = xB[k - 1] - lower[col - 1];
        if (QuotientAtLeast(num, a, above)) continue;
        double ratio = num / a;
        if (__builtin_expect(thetaMax >= ratio, 0)) {
          row = k;
          leaving = col;
          bound = LEMKE_BOUND_LOWER;
          theta = ratio;
          f = a;
        }
      }
    } else {
      if (a < -f) {
        double num = xB[k - 1] - upper[col - 1];
        if (QuotientAtLeast(-num, -a, above)) continue;
        double ratio = num / a;
        if (__builtin_expect(thetaMax >= ratio, 0)) {
          row = k;
          leaving = col;
          bound = LEMKE_BOUND_UPPER;
          theta = ratio;
          f = -a;
        }
      }
    }
  }

  pivot->row = row;
  pivot->leaving = leaving;
  pivot->bound = bound;
  pivot->theta = theta;
}

// The bound at which the leaving variable leaves.
static void Lemke_SetBoundValue(Lemke_PivotRecord *pivot) {
  Lemke_State *s = Lemke_GetState();
  if (pivot->bound == LEMKE_BOUND_UPPER) {
    pivot->leavingValue = DenseVector_Value(s->upper, pivot->leaving);
  } else {
    pivot->leavingValue = DenseVector_Value(s->lower, pivot->leaving);
  }
}

void Lemke_Textbook(Lemke_PivotRecord *pivot) {
  Lemke_RatioTest(pivot, LemkeOptions[OPT_TEXTBOOK_PIVOT_TOLERANCE].doubleValue,
                  LemkeOptions[OPT_TEXTBOOK_DELTA].doubleValue, LemkeOptions[OPT_TEXTBOOK_EPSILON].doubleValue);
  if (pivot->row >= 0) Lemke_SetBoundValue(pivot);
}

void Lemke_Devex(Lemke_PivotRecord *pivot) {
  double h = LemkeOptions[OPT_DEVEX_PIVOT_TOLERANCE].doubleValue;
  Lemke_RatioTest(pivot, h, LemkeOptions[OPT_DEVEX_DELTA].doubleValue, LemkeOptions[OPT_DEVEX_EPSILON].doubleValue);
  Lemke_SecondPass(pivot, h);
  if (pivot->row >= 0) Lemke_SetBoundValue(pivot);
  if (pivot->theta < 0.0) pivot->theta = 0.0;
}

// Finish of expand and adaptive: a minimum step tau / |pivot element|; the
// leaving variable then takes the value it reaches with that step.
static void Lemke_MinimumStep(Lemke_PivotRecord *pivot, double tau) {
  Lemke_State *s = Lemke_GetState();
  double floor = 0.0;
  if (pivot->row >= 1) floor = tau / fabs(DenseVector_Value(s->direction, pivot->row));
  if (floor > pivot->theta) {
    double sign = Sign(pivot);
    pivot->theta = floor;
    if (pivot->row >= 1) {
      pivot->leavingValue =
          DenseVector_Value(s->xB, pivot->row) - sign * DenseVector_Value(s->direction, pivot->row) * floor;
    } else {
      pivot->leavingValue = pivot->enteringValue + sign * floor;
    }
  } else if (pivot->row >= 0) {
    Lemke_SetBoundValue(pivot);
  }
}

void Lemke_Expand(Lemke_PivotRecord *pivot) {
  double h = LemkeOptions[OPT_EXPAND_PIVOT_TOLERANCE].doubleValue;
  Lemke_RatioTest(pivot, h, LemkeOptions[OPT_EXPAND_DELTA_CURRENT].doubleValue,
                  LemkeOptions[OPT_EXPAND_EPSILON].doubleValue);
  Lemke_SecondPass(pivot, h);
  double tau = LemkeOptions[OPT_EXPAND_TAU].doubleValue;
  Lemke_MinimumStep(pivot, tau);
  LemkeOptions[OPT_EXPAND_ITERATION].intValue += 1;
  LemkeOptions[OPT_EXPAND_DELTA_CURRENT].doubleValue += tau;
}

void Lemke_Adaptive(Lemke_PivotRecord *pivot) {
  double h = LemkeOptions[OPT_ADAPTIVE_PIVOT_TOLERANCE].doubleValue;
  Lemke_RatioTest(pivot, h, LemkeOptions[OPT_ADAPTIVE_DELTA_CURRENT].doubleValue,
                  LemkeOptions[OPT_ADAPTIVE_EPSILON].doubleValue);
  Lemke_SecondPass(pivot, h);
  double tau = (LemkeOptions[OPT_ADAPTIVE_ITERATION].intValue < LemkeOptions[OPT_ADAPTIVE_ITERATIONS_HIGH].intValue)
                   ? LemkeOptions[OPT_ADAPTIVE_TAU_HIGH].doubleValue
                   : LemkeOptions[OPT_ADAPTIVE_TAU_LOW].doubleValue;
  Lemke_MinimumStep(pivot, tau);
  LemkeOptions[OPT_ADAPTIVE_ITERATION].intValue += 1;
  LemkeOptions[OPT_ADAPTIVE_DELTA_CURRENT].doubleValue += tau;
}

Lemke_PivotRule Lemke_SelectRule(int pivotType) {
  switch (pivotType) {
    case LEMKE_PIVOT_TEXTBOOK: return Lemke_Textbook;
    case LEMKE_PIVOT_DEVEX: return Lemke_Devex;
    case LEMKE_PIVOT_EXPAND: return Lemke_Expand;
    case LEMKE_PIVOT_ADAPTIVE: return Lemke_Adaptive;
    default: Error("Lemke: Solve: Invalid pivot rule selected.\n");
  }
}

void Lemke_ResetSchedule(int pivotType) {
  if (pivotType == LEMKE_PIVOT_EXPAND) {
    double delta = LemkeOptions[OPT_EXPAND_DELTA].doubleValue;
    double start = 0.5 * delta;
    double end = 0.99 * delta;
    LemkeOptions[OPT_EXPAND_DELTA_START].doubleValue = start;
    LemkeOptions[OPT_EXPAND_DELTA_END].doubleValue = end;
    LemkeOptions[OPT_EXPAND_DELTA_CURRENT].doubleValue = start;
    LemkeOptions[OPT_EXPAND_ITERATION].intValue = 0;
    LemkeOptions[OPT_EXPAND_TAU].doubleValue =
        (end - start) / Options_AtLeastOne(LemkeOptions[OPT_EXPAND_MAXIMUM_ITERATIONS].intValue);
  } else if (pivotType == LEMKE_PIVOT_ADAPTIVE) {
    double high = LemkeOptions[OPT_ADAPTIVE_DELTA_HIGH].doubleValue;
    LemkeOptions[OPT_ADAPTIVE_DELTA_CURRENT].doubleValue = high;
    LemkeOptions[OPT_ADAPTIVE_TAU_HIGH].doubleValue =
        (LemkeOptions[OPT_ADAPTIVE_DELTA_BREAK].doubleValue - high) /
        Options_AtLeastOne(LemkeOptions[OPT_ADAPTIVE_ITERATIONS_HIGH].intValue);
    LemkeOptions[OPT_ADAPTIVE_TAU_LOW].doubleValue =
        (LemkeOptions[OPT_ADAPTIVE_DELTA_LOW].doubleValue - LemkeOptions[OPT_ADAPTIVE_DELTA_BREAK].doubleValue) /
        Options_AtLeastOne(LemkeOptions[OPT_ADAPTIVE_ITERATIONS_LOW].intValue);
    LemkeOptions[OPT_ADAPTIVE_ITERATION].intValue = 0;
  }
}

double Lemke_RuleDelta(int pivotType) {
  switch (pivotType) {
    case LEMKE_PIVOT_TEXTBOOK: return LemkeOptions[OPT_TEXTBOOK_DELTA].doubleValue;
    case LEMKE_PIVOT_DEVEX: return LemkeOptions[OPT_DEVEX_DELTA].doubleValue;
    case LEMKE_PIVOT_EXPAND: return LemkeOptions[OPT_EXPAND_DELTA_CURRENT].doubleValue;
    case LEMKE_PIVOT_ADAPTIVE: return LemkeOptions[OPT_ADAPTIVE_DELTA_CURRENT].doubleValue;
    default: Error("Incorrect pivot type.\n");
  }
}
