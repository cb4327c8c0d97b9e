// Pivot loop and pivot step of Lemke's method.
//
// Each pivot: direction = B^-1 A(:, entering); the installed rule picks the
// blocking variable; the best point is kept; cycles are watched (residual
// starts only); the exchange is applied to the values and the basis and the
// factors are updated column by column through Basis_Replace.  The next
// entering variable is the complement of the one that left.
#include "engine/lemke_pivot.h"

#include <stdint.h>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/interrupt.h"
#include "core/sparse_matrix.h"
#include "core/sparse_matrix_numerics.h"
#include "engine/lemke_log.h"
#include "engine/lemke_options.h"
#include "engine/lemke_ratio.h"
#include "factor/basis.h"
#include "tolmir_error.h"
#include "tolmir_timer.h"

// The rule installed by the last Lemke_Solve.
static Lemke_PivotRule lemkePivotRule = NULL;

// Whether visitCount holds any nonzero entry (it is counted only in residual
// starts); saves clearing 4n+1 entries when nothing was counted.
static int lemkeVisitsCounted = 0;

static double Lemke_Sign(int direction) {
  return (direction == LEMKE_DIRECTION_INCREASE || direction == LEMKE_DIRECTION_UP) ? 1.0 : -1.0;
}

// direction = B^-1 A(:, column).
static void Lemke_ColumnImage(Lemke_State *s, int column) {
  SparseMatrix_Col(s->work, s->A, column, NULL);
  Basis_Solve(s->basisHandle, s->direction, s->work);
}

// Recomputes the basic values after a refactorization; 1 when they lie
// within delta of their bounds.
static int Lemke_Recompute(Lemke_State *s, double delta) {
  const int n = s->n;
  SparseMatrix_MultVector(s->work, s->A, s->x, s->q);
  DenseVector_Negate(s->work);
  Basis_Solve(s->basisHandle, s->xB, s->work);

  double change = 0.0;
  for (int k = 1; k <= n; ++k) {
    double b = DenseVector_Value(s->xB, k);
    int col = IDenseVector_Value(s->basis, k);
    double l = DenseVector_Value(s->lower, col);
    double u = DenseVector_Value(s->upper, col);
    if (l - delta > b && l - delta - b > change) change = l - delta - b;
    if (b > u + delta && b - delta - u > change) change = b - delta - u;
  }
  if (change > 0.0) {
    Warning("Change: %5.4e\n", change);
    return 0;
  }
  return 1;
}

int Lemke_Pivot(Lemke_PivotRecord *pivot) {
  Lemke_State *s = Lemke_GetState();
  const int n = s->n;
  const double sign = Lemke_Sign(pivot->direction);

  DenseVector_Axpy(s->xB, s->xB, s->direction, -sign * pivot->theta);
  DenseVector_AddValue(s->x, pivot->entering, sign * pivot->theta);
  DenseVector_SetValue(s->x, pivot->leaving, pivot->leavingValue);
  if (pivot->row > 0) {
    IDenseVector_SetValue(s->basis, pivot->row, pivot->entering);
    DenseVector_SetValue(s->xB, pivot->row, DenseVector_Value(s->x, pivot->entering));
    DenseVector_SetValue(s->x, pivot->entering, 0.0);
  }

  // Cycle bookkeeping: progress (t below its lowest value since the last
  // progress, or an artificial or t left) ends a watch.
  if (s->cycleMark > pivot->tNew || pivot->leaving > 3 * n) {
    if (s->cycleWatch == 1) {
      s->cycleWatch = 0;
      if (lemkeVisitsCounted) {
        IDenseVector_Zero(s->visitCount, 4 * n + 1);
        lemkeVisitsCounted = 0;
      }
    }
    s->cycleMark = pivot->tNew;
  } else if (pivot->tNew >= s->cycleMark) {
    s->cycleWatch = 1;
  }

  if (pivot->row > 0) {
    int status = Basis_Replace(s->basisHandle, s->A, s->basis, pivot->row);
    if (status == 3) return LEMKE_SINGULAR;
    if (status == 1) {
      Warning("Basis refactored.\n");
      double delta = Lemke_RuleDelta(LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue);
      if (!Lemke_Recompute(s, delta)) {
        Warning("Reset could not be performed.\n");
        return LEMKE_RESET_FAILED;
      }
      s->resetCount += 1;
    }
  }
  return pivot->row < 0 ? LEMKE_RAY : 1;
}

// First pivot of a covering-vector run: t enters increasing from 0 to the
// smallest level at which every basic value is back within its bounds; the
// basic variable that reaches its bound last leaves.
static int Lemke_CoveringEntry(Lemke_State *s) {
  Lemke_PivotRecord *pivot = &s->pivot;
  const int n = s->n;
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;
  const double h = LemkeOptions[OPT_EXPAND_PIVOT_TOLERANCE].doubleValue;
  pivot->leaving = 4 * n + 1;
  pivot->bound = LEMKE_BOUND_LOWER;
  pivot->leavingValue = 0.0;
  pivot->row = 0;
  pivot->theta = 0.0;
  double best = 0.0;
  for (int k = 1; k <= n; ++k) {
    double e = DenseVector_Value(s->direction, k);
    double b = DenseVector_Value(s->xB, k);
    int col = IDenseVector_Value(s->basis, k);
    double l = DenseVector_Value(s->lower, col);
    double u = DenseVector_Value(s->upper, col);
    // The bound that basic value k moves towards, when it is finite.
    int bound;
    double value;
    if (e < -h && l > -infinity) {
      bound = LEMKE_BOUND_LOWER;
      value = l;
    } else if (e > h && u < infinity) {
      bound = LEMKE_BOUND_UPPER;
      value = u;
    } else {
      continue;
    }
    const double ratio = (b - value) / e;
    if (ratio > best) {
      pivot->leaving = col;
      pivot->bound = bound;
      pivot->leavingValue = value;
      pivot->row = k;
      pivot->theta = best = ratio;
    }
  }
  pivot->tNew = pivot->t + pivot->theta;
  return Lemke_Pivot(pivot);
}

// One regular pivot: the rule, the ray case, the new t, the best point and
// the cycle test, then the exchange.
static int Lemke_RegularStep(Lemke_State *s) {
  Lemke_PivotRecord *pivot = &s->pivot;
  lemkePivotRule(pivot);
  double sign = Lemke_Sign(pivot->direction);

  if (pivot->row < 0) {
    pivot->leaving = pivot->entering;
    pivot->bound = LEMKE_BOUND_NONE;
    pivot->theta = LemkeOptions[OPT_LEMKE_RAYTERM_MINIMUM].doubleValue;
    pivot->leavingValue = DenseVector_Value(s->x, pivot->entering) + sign * pivot->theta;
  }

  if (s->tRow != 0) {
    pivot->tNew = DenseVector_Value(s->xB, s->tRow) - sign * DenseVector_Value(s->direction, s->tRow) * pivot->theta;
  } else {
    pivot->tNew = pivot->t + sign * pivot->theta;
  }

  if (pivot->tNew > pivot->t && s->bestT > pivot->t) {
    DenseVector_Clone(s->bestXB, s->xB, NULL);
    DenseVector_Clone(s->bestX, s->x, NULL);
    IDenseVector_Clone(s->bestBasis, s->basis, NULL);
    s->bestPivot = *pivot;
    s->bestPivot.leaving = pivot->entering;
    s->bestPivot.leavingValue = pivot->enteringValue;
    s->bestPivot.theta = 0.0;
    s->bestT = pivot->t;
  }

  if (s->cycleWatch == 1 && s->rayStart == 0) {
    IDenseVector_Increment(s->visitCount, pivot->entering);
    lemkeVisitsCounted = 1;
    if (IDenseVector_Value(s->visitCount, pivot->entering) > LemkeOptions[OPT_LEMKE_CYCLE_LIMIT].intValue) {
      Warning("Cycle: Detected.\n");
      int result = Lemke_Pivot(pivot);
      return result == 1 ? LEMKE_CYCLE : result;
    }
  }
  return Lemke_Pivot(pivot);
}

static char Lemke_ColumnKind(int n, int j, int *index) {
  if (j <= n) {
    *index = j;
    return 'z';
  }
  if (j <= 2 * n) {
    *index = j - n;
    return 'w';
  }
  if (j <= 3 * n) {
    *index = j - 2 * n;
    return 'v';
  }
  if (j <= 4 * n) {
    *index = j - 3 * n;
    return 'a';
  }
  *index = 0;
  return 't';
}

// Minor log line after a pivot whose count is a multiple of the frequency.
static void Lemke_LogPivot(Lemke_State *s) {
  int frequency = Options_AtLeastOne(GeneralOptions[OPT_OUTPUT_MINOR_ITERATIONS_FREQUENCY].intValue);
  if (s->pivotCount % frequency != 0) return;
  int mode = (GeneralOptions[OPT_OUTPUT_MINOR_ITERATIONS].boolValue ? 3 : 2) & s->outputMode;
  if (mode == 0) return;

  const int n = s->n;
  Log_MinorRecord record;
  record.minorIteration = s->pivotCount;
  double t = s->pivot.tNew;
  if (s->residualScaled == 1) t /= s->residualScale;
  record.t = s->rayStart == 1 ? -t : 1.0 - t;
  record.z = record.w = record.v = record.artificials = 0;
  for (int k = 1; k <= n; ++k) {
    int col = IDenseVector_Value(s->basis, k);
    if (col <= n) {
      record.z += 1;
    } else if (col <= 2 * n) {
      record.w += 1;
    } else if (col <= 3 * n) {
      record.v += 1;
    } else if (col <= 4 * n) {
      record.artificials += 1;
    }
  }
  record.checkpoints = s->resetCount;
  record.enteringKind = Lemke_ColumnKind(n, s->pivot.entering, &record.enteringIndex);
  record.leavingKind = Lemke_ColumnKind(n, s->pivot.leaving, &record.leavingIndex);
  Log_MinorHeader(mode ^ s->logUsed);
  Log_MinorLine(&record, mode);
  s->logUsed |= mode;
}

// Complementary rule: the next entering variable from the pivot just made.
// 0 when t left (the run is solved).
static int Lemke_NextEntering(Lemke_State *s) {
  Lemke_PivotRecord *pivot = &s->pivot;
  const int n = s->n;
  int leaving = pivot->leaving;
  if (leaving == 4 * n + 1) return 0;
  if (leaving <= n) {
    pivot->entering = (pivot->bound == LEMKE_BOUND_UPPER) ? 2 * n + leaving : n + leaving;
    pivot->direction = LEMKE_DIRECTION_INCREASE;
  } else if (leaving <= 2 * n) {
    pivot->entering = leaving - n;
    pivot->direction = LEMKE_DIRECTION_INCREASE;
  } else if (leaving <= 3 * n) {
    pivot->entering = leaving - 2 * n;
    pivot->direction = LEMKE_DIRECTION_DECREASE;
  } else {
    int column = IDenseVector_Value(s->artificialMap, leaving - 3 * n);
    if (column < 1 || column > 4 * n) Error("Bad basic variable.\n");
    pivot->entering = column;
    pivot->direction = LEMKE_DIRECTION_EITHER;
  }
  pivot->enteringValue = DenseVector_Value(s->x, pivot->entering);
  pivot->t = pivot->tNew;
  return pivot->entering;
}

Lemke_Status Lemke_Solve(void) {
  Lemke_State *s = Lemke_GetState();
  const int n = s->n;
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;
  const int pivotType = LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue;

  lemkePivotRule = Lemke_SelectRule(pivotType);
  s->timeLimit = GeneralOptions[OPT_TIME_LIMIT].doubleValue;
  if (s->rayStart == 1) {
    int64_t bySize = (int64_t)n * LemkeOptions[OPT_LEMKE_SIZE_FACTOR].intValue;
    int64_t limit = LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue;
    s->minorLimit = (int)(bySize < limit ? bySize : limit);
  } else {
    s->minorLimit = GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue;
  }
  s->pivotCount = 0;
  s->resetCount = 0;
  s->cycleWatch = 0;
  IDenseVector_Zero(s->visitCount, 4 * n + 1);
  lemkeVisitsCounted = 0;

  Lemke_ResetSchedule(pivotType);

  s->bestT = infinity;
  s->cycleMark = infinity;
  s->tRow = 0;

  Lemke_PivotRecord *pivot = &s->pivot;
  pivot->entering = 4 * n + 1;
  pivot->enteringValue = DenseVector_Value(s->x, 4 * n + 1);
  pivot->t = pivot->enteringValue;
  pivot->leavingValue = -1.0;
  pivot->direction = s->rayStart == 1 ? LEMKE_DIRECTION_UP : LEMKE_DIRECTION_DOWN;
  pivot->leaving = -1;
  pivot->tNew = -1.0;
  pivot->bound = LEMKE_BOUND_NONE;
  pivot->theta = 0.0;
  pivot->row = -1;

  Lemke_ColumnImage(s, 4 * n + 1);
  int result = (s->rayStart == 1) ? Lemke_CoveringEntry(s) : Lemke_RegularStep(s);
  s->tRow = pivot->row;

  // Pivots between two interrupt checks: a check costs a call of the
  // installed record, a pivot at least one solve with the basis.
  enum { LEMKE_INTERRUPT_STRIDE = 8 };
  for (;;) {
    s->pivotCount += 1;
    Lemke_LogPivot(s);
    if (result != 1) return result;
    if (Lemke_NextEntering(s) == 0) return LEMKE_SOLVED;
    if (s->pivotCount >= s->minorLimit) {
      Warning("Minor iteration limit (%d) exceeded.\n", s->minorLimit);
      return LEMKE_PIVOT_LIMIT;
    }
    if (s->jobTimer != NULL && Timer_Query(s->jobTimer) > s->timeLimit) {
      Warning("Job time limit (%g) exceeded.\n", s->timeLimit);
      return LEMKE_TIME_LIMIT;
    }
    // An interrupt leaves here by the solve's jump (no factorization kernel
    // of the dense, UMFPACK or external methods checks on the way).
    if (s->pivotCount % LEMKE_INTERRUPT_STRIDE == 0) Interrupt_Check();
    pivot->t = DenseVector_Value(s->xB, s->tRow);
    Lemke_ColumnImage(s, pivot->entering);
    result = Lemke_RegularStep(s);
  }
}
