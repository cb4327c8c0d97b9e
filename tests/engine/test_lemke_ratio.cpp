// Pivot rules and ratio test of Lemke's method, on hand-made states whose
// ratios are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "engine/lemke.h"
#include "engine/lemke_fixture.h"
#include "engine/lemke_options.h"
#include "engine/lemke_ratio.h"

namespace lemke_test {
namespace {

// A state with n basis positions holding w columns (bounds [0, inf]), and an
// entering z column (column 1) with bounds [-inf, inf] at value 0.
class RatioTest : public LemkeTest {
 protected:
  void Make(int n) {
    n_ = n;
    if (s_ == nullptr) s_ = Lemke_Create(n, 0);
    s_->n = n;
    const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
    DenseVector_Zero(s_->xB, n);
    DenseVector_Zero(s_->direction, n);
    DenseVector_Fill(s_->lower, 4 * n + 1, 0.0);
    DenseVector_Fill(s_->upper, 4 * n + 1, inf);
    DenseVector_SetValue(s_->lower, 1, -inf);
    IDenseVector_Zero(s_->basis, n);
    for (int k = 1; k <= n; ++k) IDenseVector_SetValue(s_->basis, k, n + k);
    s_->tRow = 0;
    pivot_ = Lemke_PivotRecord{};
    pivot_.entering = 1;
    pivot_.enteringValue = 0.0;
    pivot_.direction = LEMKE_DIRECTION_INCREASE;
    pivot_.leaving = -1;
  }
  void TearDown() override {
    if (s_ != nullptr) Lemke_Destroy();
    LemkeTest::TearDown();
  }
  void Row(int k, double a, double b) {
    DenseVector_SetValue(s_->direction, k, a);
    DenseVector_SetValue(s_->xB, k, b);
  }
  Lemke_State *s_ = nullptr;
  Lemke_PivotRecord pivot_{};
  int n_ = 0;
};

TEST_F(RatioTest, TextbookTiesKeepTheFirstRow) {
  Make(2);
  Row(1, 1.0, 1.0);
  Row(2, 1.0, 1.0 - 1e-13);  // smaller by less than epsilon = 2^-39
  Lemke_Textbook(&pivot_);
  EXPECT_EQ(pivot_.row, 1);
  EXPECT_EQ(pivot_.leaving, 3);
  EXPECT_EQ(pivot_.theta, 1.0);
  EXPECT_EQ(pivot_.bound, LEMKE_BOUND_LOWER);
  EXPECT_EQ(pivot_.leavingValue, 0.0);

  Make(2);
  Row(1, 1.0, 1.0);
  Row(2, 1.0, 0.5);
  Lemke_Textbook(&pivot_);
  EXPECT_EQ(pivot_.row, 2);
  EXPECT_EQ(pivot_.leaving, 4);
  EXPECT_EQ(pivot_.theta, 0.5);
  // Both rows are candidates, blocked at their lower bounds.
  ASSERT_EQ(IDenseVector_GetDimension(s_->candidatesUp), 2);
  EXPECT_EQ(IDenseVector_Value(s_->candidatesUp, 1), 1);
  EXPECT_EQ(IDenseVector_Value(s_->candidatesUp, 2), 2);
}

// The second pass takes a row whose rounded ratio equals the first pass's
// step, even where the product of step and pivot element rounds below the
// numerator (here xB > fl(fl(xB / a) * a)): a test that skips the division
// must not pass over such a row.
TEST_F(RatioTest, DevexTakesARowWhoseRoundedRatioIsTheStep) {
  LemkeOptions[OPT_DEVEX_DELTA].doubleValue = 0.0;
  const double a = 1.3010261984255054, b = 1.6266482908668038;
  ASSERT_GT(b, (b / a) * a);
  Make(1);
  Row(1, a, b);
  Lemke_Devex(&pivot_);
  EXPECT_EQ(pivot_.row, 1);
  EXPECT_EQ(pivot_.leaving, 2);
  EXPECT_EQ(pivot_.theta, b / a);
}

TEST_F(RatioTest, DevexPrefersTheLargerPivotElement) {
  // Row 1: pivot 0.001, exact ratio 1.0.  Row 2: pivot 2.0, exact ratio 1.0000001.
  Make(2);
  Row(1, 0.001, 0.001);
  Row(2, 2.0, 2.0000002);
  Lemke_Devex(&pivot_);
  EXPECT_EQ(pivot_.row, 2);
  EXPECT_NEAR(pivot_.theta, 1.0000001, 1e-15);

  Make(2);
  Row(1, 0.001, 0.001);
  Row(2, 2.0, 2.0000002);
  Lemke_Textbook(&pivot_);
  EXPECT_EQ(pivot_.row, 1);
  EXPECT_NEAR(pivot_.theta, 1.0, 1e-15);
}

TEST_F(RatioTest, FirstPassStepOfDevexIsTheRelaxedRatio) {
  Make(2);
  Row(1, 0.001, 0.001);
  Row(2, 2.0, 2.0000002);
  Lemke_RatioTest(&pivot_, LemkeOptions[OPT_DEVEX_PIVOT_TOLERANCE].doubleValue, 1e-6,
                  LemkeOptions[OPT_DEVEX_EPSILON].doubleValue);
  EXPECT_EQ(pivot_.row, 2);
  EXPECT_NEAR(pivot_.theta, 1.0000006, 1e-15);
}

TEST_F(RatioTest, DevexOwnBoundAgainstACandidateRow) {
  // The entering variable sits 1.0 below its upper bound; one candidate row
  // with exact ratio 1.0000004.
  for (double pivotElement : {2.0, 0.9}) {
    SCOPED_TRACE(pivotElement);
    Make(1);
    DenseVector_SetValue(s_->upper, 1, 1.0);
    Row(1, pivotElement, pivotElement * 1.0000004);
    Lemke_Devex(&pivot_);
    if (pivotElement > 1.0) {
      EXPECT_EQ(pivot_.row, 1);
      EXPECT_NEAR(pivot_.theta, 1.0000004, 1e-14);
      EXPECT_EQ(pivot_.leavingValue, 0.0);
    } else {
      EXPECT_EQ(pivot_.row, 0);
      EXPECT_EQ(pivot_.leaving, 1);
      EXPECT_EQ(pivot_.bound, LEMKE_BOUND_UPPER);
      EXPECT_EQ(pivot_.theta, 1.0);
      EXPECT_EQ(pivot_.leavingValue, 1.0);
    }
  }
}

TEST_F(RatioTest, DevexNeverStepsBackwards) {
  // A basic value already below its bound gives a negative exact ratio.
  Make(1);
  Row(1, 1.0, -1e-7);
  Lemke_Devex(&pivot_);
  EXPECT_EQ(pivot_.row, 1);
  EXPECT_EQ(pivot_.theta, 0.0);
}

TEST_F(RatioTest, ExpandImposesItsMinimumStep) {
  Make(1);
  Lemke_ResetSchedule(LEMKE_PIVOT_EXPAND);
  const double tau = LemkeOptions[OPT_EXPAND_TAU].doubleValue;
  EXPECT_EQ(tau, 4.9000000000000005e-11);
  EXPECT_EQ(LemkeOptions[OPT_EXPAND_DELTA_CURRENT].doubleValue, 5e-07);
  Row(1, 1e-3, 0.0);  // exact ratio 0
  Lemke_Expand(&pivot_);
  EXPECT_EQ(pivot_.row, 1);
  EXPECT_NEAR(pivot_.theta, tau / 1e-3, 1e-22);
  EXPECT_NEAR(pivot_.leavingValue, 0.0 - 1e-3 * (tau / 1e-3), 1e-25);
  EXPECT_LT(pivot_.leavingValue, 0.0);
  EXPECT_EQ(LemkeOptions[OPT_EXPAND_ITERATION].intValue, 1);
  EXPECT_EQ(LemkeOptions[OPT_EXPAND_DELTA_CURRENT].doubleValue, 5e-07 + tau);
}

TEST_F(RatioTest, ExpandScheduleFollowsItsBaseDelta) {
  LemkeOptions[OPT_EXPAND_DELTA].doubleValue = 2e-6;
  LemkeOptions[OPT_EXPAND_MAXIMUM_ITERATIONS].intValue = 100;
  Lemke_ResetSchedule(LEMKE_PIVOT_EXPAND);
  EXPECT_EQ(LemkeOptions[OPT_EXPAND_DELTA_START].doubleValue, 1e-6);
  EXPECT_EQ(LemkeOptions[OPT_EXPAND_DELTA_END].doubleValue, 0.99 * 2e-6);
  EXPECT_EQ(LemkeOptions[OPT_EXPAND_DELTA_CURRENT].doubleValue, 1e-6);
  EXPECT_EQ(LemkeOptions[OPT_EXPAND_TAU].doubleValue, (0.99 * 2e-6 - 1e-6) / 100);
  // The adaptive schedule is left alone.
  EXPECT_EQ(LemkeOptions[OPT_ADAPTIVE_DELTA_CURRENT].doubleValue, 1e-08);
}

TEST_F(RatioTest, AdaptiveScheduleHasTwoPhases) {
  Make(1);
  Lemke_ResetSchedule(LEMKE_PIVOT_ADAPTIVE);
  EXPECT_EQ(LemkeOptions[OPT_ADAPTIVE_TAU_HIGH].doubleValue, (5e-07 - 1e-08) / 50);
  EXPECT_EQ(LemkeOptions[OPT_ADAPTIVE_TAU_LOW].doubleValue, (1e-06 - 5e-07) / 10000);
  double expected = 1e-08;
  for (int call = 1; call <= 52; ++call) {
    Row(1, 1.0, 1.0);
    pivot_.direction = LEMKE_DIRECTION_INCREASE;
    Lemke_Adaptive(&pivot_);
    expected += (call <= 50) ? 9.8e-09 : 4.9999999999999995e-11;
    EXPECT_NEAR(LemkeOptions[OPT_ADAPTIVE_DELTA_CURRENT].doubleValue, expected, 1e-20) << call;
  }
  EXPECT_EQ(LemkeOptions[OPT_ADAPTIVE_ITERATION].intValue, 52);
}

TEST_F(RatioTest, EitherDirectionPrefersTheLongerStep) {
  // t basic at position 1 with no effect (coefficient 0).  Upward the
  // entering variable reaches its own upper bound after 2.0; downward a z
  // column at position 2 blocks after 1.0.
  Make(2);
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  IDenseVector_SetValue(s_->basis, 1, 4 * 2 + 1);
  IDenseVector_SetValue(s_->basis, 2, 2);  // z_2, bounds [0, inf]
  s_->tRow = 1;
  DenseVector_SetValue(s_->upper, 1, 2.0);
  DenseVector_SetValue(s_->lower, 1, -inf);
  Row(1, 0.0, 5.0);
  Row(2, -1.0, 1.0);
  pivot_.direction = LEMKE_DIRECTION_EITHER;
  Lemke_Textbook(&pivot_);
  EXPECT_EQ(pivot_.direction, LEMKE_DIRECTION_UP);
  EXPECT_EQ(pivot_.row, 0);
  EXPECT_EQ(pivot_.theta, 2.0);
  EXPECT_EQ(pivot_.leavingValue, 2.0);
}

TEST_F(RatioTest, EitherDirectionFollowsTheCoefficientOfT) {
  // t at position 1 decreases with the downward direction (coefficient -1):
  // downward is tried first and t leaves.
  Make(2);
  IDenseVector_SetValue(s_->basis, 1, 4 * 2 + 1);
  s_->tRow = 1;
  Row(1, -1.0, 0.5);  // downward: t changes by -0.5 per unit... blocked at 0 after 0.5
  Row(2, 1.0, 3.0);
  pivot_.direction = LEMKE_DIRECTION_EITHER;
  Lemke_Textbook(&pivot_);
  EXPECT_EQ(pivot_.direction, LEMKE_DIRECTION_DOWN);
  EXPECT_EQ(pivot_.row, 1);
  EXPECT_EQ(pivot_.leaving, 9);
  EXPECT_EQ(pivot_.theta, 0.5);

  // Downward nothing blocks: the upward pass follows.
  Make(2);
  IDenseVector_SetValue(s_->basis, 1, 4 * 2 + 1);
  s_->tRow = 1;
  Row(1, -1.0, 0.5);
  Row(2, 1.0, 3.0);
  DenseVector_SetValue(s_->lower, 9, -GeneralOptions[OPT_INFINITY].doubleValue);
  pivot_.direction = LEMKE_DIRECTION_EITHER;
  Lemke_Textbook(&pivot_);
  EXPECT_EQ(pivot_.direction, LEMKE_DIRECTION_UP);
  EXPECT_EQ(pivot_.row, 2);
  EXPECT_EQ(pivot_.theta, 3.0);
}

TEST_F(RatioTest, NoCandidateAndNoOwnBoundIsARay) {
  Make(2);
  Row(1, -1.0, 1.0);  // grows without bound
  Row(2, 0.0, 1.0);
  for (auto rule : {Lemke_Textbook, Lemke_Devex, Lemke_Expand, Lemke_Adaptive}) {
    pivot_.direction = LEMKE_DIRECTION_INCREASE;
    rule(&pivot_);
    EXPECT_EQ(pivot_.row, -1);
    EXPECT_EQ(pivot_.theta, GeneralOptions[OPT_INFINITY].doubleValue);
  }
}

TEST_F(RatioTest, DownwardPassUsesTheLowerBoundOfTheEnteringVariable) {
  Make(1);
  DenseVector_SetValue(s_->lower, 1, -3.0);
  pivot_.enteringValue = 0.0;
  pivot_.direction = LEMKE_DIRECTION_DECREASE;
  Row(1, -1.0, 5.0);  // downward: basic value 1 falls by theta, blocked after 5
  Lemke_Textbook(&pivot_);
  EXPECT_EQ(pivot_.row, 0);
  EXPECT_EQ(pivot_.bound, LEMKE_BOUND_LOWER);
  EXPECT_EQ(pivot_.theta, 3.0);
  EXPECT_EQ(pivot_.leavingValue, -3.0);
  ASSERT_EQ(IDenseVector_GetDimension(s_->candidatesDown), 1);
  EXPECT_EQ(IDenseVector_Value(s_->candidatesDown, 1), 1);
}

// ---------------------------------------------------------------------------
// Second pass: which row leaves when several qualify.  The rule, written out
// here on its own: every candidate (a basic row whose pivot element a, taken
// in the direction of the move, exceeds h in magnitude on a side with a
// finite bound, and the entering variable's own finite bound with magnitude
// 1) has an exact ratio (distance to the bound over |a|) and a ratio relaxed
// by delta; the step is the least relaxed ratio; among the candidates whose
// exact ratio does not exceed the step, the largest magnitude leaves, the
// first of equal magnitudes (the own bound before every row, rows in
// position order).

// One basic row of a case: the pivot element a in the sense of the move
// (a > 0 blocks at the lower bound 0, a < 0 at the upper bound 2) and the
// exact ratio at which it blocks.
struct SecondPassRow {
  double a;
  double ratio;
};

struct SecondPassChoice {
  int row;  // -1 none, 0 the entering variable's own bound, k >= 1 a basic row
  int bound;
  double ratio;  // exact ratio of the choice
};

constexpr double kRowLower = 0.0, kRowUpper = 2.0;

// The choice by the rule above on the state the fixture holds.
SecondPassChoice BruteForceChoice(const Lemke_State *s, const Lemke_PivotRecord &pivot, double h, double delta) {
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  const bool up = pivot.direction == LEMKE_DIRECTION_INCREASE || pivot.direction == LEMKE_DIRECTION_UP;
  struct Candidate {
    int row, bound;
    double magnitude, exact, relaxed;
  };
  std::vector<Candidate> candidates;
  const int e = pivot.entering;
  const double le = DenseVector_Value(s->lower, e), ue = DenseVector_Value(s->upper, e);
  if (up && ue < inf) candidates.push_back({0, LEMKE_BOUND_UPPER, 1.0, ue - pivot.enteringValue, ue - pivot.enteringValue + delta});
  if (!up && le > -inf) candidates.push_back({0, LEMKE_BOUND_LOWER, 1.0, pivot.enteringValue - le, pivot.enteringValue - le + delta});
  for (int k = 1; k <= s->n; ++k) {
    const double a = (up ? 1.0 : -1.0) * DenseVector_Value(s->direction, k);
    const int col = IDenseVector_Value(s->basis, k);
    const double b = DenseVector_Value(s->xB, k);
    const double l = DenseVector_Value(s->lower, col), u = DenseVector_Value(s->upper, col);
    if (a > h && l > -inf) candidates.push_back({k, LEMKE_BOUND_LOWER, a, (b - l) / a, (b + delta - l) / a});
    if (a < -h && u < inf) candidates.push_back({k, LEMKE_BOUND_UPPER, -a, (b - u) / a, (b - delta - u) / a});
  }
  double step = inf;
  for (const Candidate &c : candidates) step = std::min(step, c.relaxed);
  SecondPassChoice best{-1, LEMKE_BOUND_NONE, inf};
  double bestMagnitude = 0.0;
  for (const Candidate &c : candidates) {  // own bound first, then rows in order
    if (c.exact <= step && c.magnitude > bestMagnitude) {
      best = {c.row, c.bound, c.exact};
      bestMagnitude = c.magnitude;
    }
  }
  return best;
}

class SecondPassTest : public RatioTest {
 protected:
  static constexpr int kMaxRows = 12;
  // Rows as given, every basic column bounded on the side its pivot element
  // blocks; the entering variable at 0, moving up or down, with a finite own
  // bound ownRatio away when ownRatio >= 0.
  void Place(const std::vector<SecondPassRow> &rows, bool up, double ownRatio = -1.0) {
    const int n = static_cast<int>(rows.size());
    if (s_ == nullptr) Make(kMaxRows);  // the state's vectors hold up to kMaxRows rows
    ASSERT_LE(n, kMaxRows);
    Make(n);
    const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
    const double s = up ? 1.0 : -1.0;
    for (int k = 1; k <= n; ++k) {
      const SecondPassRow &r = rows[k - 1];
      const bool lowerSide = r.a > 0.0;
      DenseVector_SetValue(s_->lower, n + k, lowerSide ? kRowLower : -inf);
      DenseVector_SetValue(s_->upper, n + k, lowerSide ? inf : kRowUpper);
      // exact ratio = (xB - bound) / a
      Row(k, s * r.a, (lowerSide ? kRowLower : kRowUpper) + r.ratio * r.a);
    }
    DenseVector_SetValue(s_->lower, 1, -inf);
    DenseVector_SetValue(s_->upper, 1, inf);
    if (ownRatio >= 0.0) DenseVector_SetValue(up ? s_->upper : s_->lower, 1, up ? ownRatio : -ownRatio);
    pivot_.direction = up ? LEMKE_DIRECTION_INCREASE : LEMKE_DIRECTION_DECREASE;
  }

  // Runs one of the three rules with a second pass on a copy of the placed
  // state and compares its choice with the brute force one; returns the row.
  int RunAndCompare(int pivotType) {
    const Lemke_PivotRecord start = pivot_;
    double h = 0.0;
    Lemke_PivotRule rule = nullptr;
    switch (pivotType) {
      case LEMKE_PIVOT_DEVEX: h = LemkeOptions[OPT_DEVEX_PIVOT_TOLERANCE].doubleValue; rule = Lemke_Devex; break;
      case LEMKE_PIVOT_EXPAND: h = LemkeOptions[OPT_EXPAND_PIVOT_TOLERANCE].doubleValue; rule = Lemke_Expand; break;
      default: h = LemkeOptions[OPT_ADAPTIVE_PIVOT_TOLERANCE].doubleValue; rule = Lemke_Adaptive; break;
    }
    Lemke_ResetSchedule(pivotType);
    const double delta = Lemke_RuleDelta(pivotType);
    const SecondPassChoice expected = BruteForceChoice(s_, start, h, delta);
    rule(&pivot_);
    EXPECT_EQ(pivot_.row, expected.row) << "rule " << pivotType;
    if (expected.row >= 0) {
      EXPECT_EQ(pivot_.bound, expected.bound) << "rule " << pivotType;
      EXPECT_EQ(pivot_.leaving, expected.row == 0 ? start.entering : IDenseVector_Value(s_->basis, expected.row));
      if (pivotType == LEMKE_PIVOT_DEVEX) EXPECT_DOUBLE_EQ(pivot_.theta, std::max(expected.ratio, 0.0));
    }
    const int row = pivot_.row;
    pivot_ = start;
    return row;
  }
};

// Hand-worked cases under devex (delta 1e-6).  Each lists the rows, the
// direction, the own bound and the row that must leave; the step and the
// qualifying rows are worked out in the comments.
TEST_F(SecondPassTest, TheLargestQualifyingPivotElementLeavesWhereverItStands) {
  struct Case {
    const char *title;
    std::vector<SecondPassRow> rows;
    bool up;
    double ownRatio;
    int expected;
  } cases[] = {
      // Relaxed ratios 1.00000025, 1.0000011, 1.0000007: step 1.00000025;
      // all three exact ratios are within it.
      {"largest first", {{4, 1.0}, {1, 1.0000001}, {2, 1.0000002}}, true, -1, 1},
      // Relaxed 1.000001, 1.00000035, 1.0000007: step 1.00000035.
      {"largest in the middle", {{1, 1.0}, {4, 1.0000001}, {2, 1.0000002}}, true, -1, 2},
      // Relaxed 1.000001, 1.0000006, 1.00000045: step 1.00000045.
      {"largest last", {{1, 1.0}, {2, 1.0000001}, {4, 1.0000002}}, true, -1, 3},
      // Relaxed 1.000001, 1.00000043, 1.00000053, 1.0000005: step
      // 1.00000043; rows 2 and 3 tie at 3: the first stays.
      {"tie of the largest: the first stays", {{1, 1.0}, {3, 1.0000001}, {3, 1.0000002}, {2, 1.0}}, true, -1, 2},
      // Row 4 has the largest element but its exact ratio 1.01 is beyond
      // the step 1.00000043; of the others row 2 is largest.
      {"a larger element beyond the step", {{1, 1.0}, {3, 1.0000001}, {1.5, 1.0000002}, {8, 1.01}}, true, -1, 2},
      // Own bound 1.0000001 away (relaxed 1.0000011), rows relaxed
      // 1.000001 and 1.0000025: step 1.000001; the own bound (magnitude 1)
      // qualifies first and row 1 (magnitude 1) does not beat it.
      {"own bound against an equal element", {{1, 1.0}, {0.5, 1.0000005}}, true, 1.0000001, 0},
      // As before with a third row of magnitude 1.5 (relaxed 1.00000087):
      // it beats the own bound.
      {"own bound beaten by a larger element", {{1, 1.0}, {0.5, 1.0000005}, {1.5, 1.0000002}}, true, 1.0000001, 3},
      // Downward, blocked at upper bounds (relaxed 1.000001, 1.00000035,
      // 1.0000007) and one at a lower bound (relaxed 1.0000008): step
      // 1.00000035; row 4 qualifies too, but row 2 is largest.
      {"downward, upper and lower sides", {{-1, 1.0}, {-4, 1.0000001}, {-2, 1.0000002}, {2, 1.0000003}}, false, -1, 2},
      // Downward with its own lower bound and a largest element last.
      {"downward, largest last past the own bound", {{-0.5, 1.0}, {2, 1.0000001}, {-3, 1.0000002}}, false, 1.0000002, 3},
      // The step is set by a tiny ratio, and the only other row is beyond
      // it: the first row leaves whatever the sizes.
      {"only the blocking row qualifies", {{0.5, 0.1}, {9, 1.0}}, true, -1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    Place(c.rows, c.up, c.ownRatio);
    EXPECT_EQ(RunAndCompare(LEMKE_PIVOT_DEVEX), c.expected);
    RunAndCompare(LEMKE_PIVOT_EXPAND);
    RunAndCompare(LEMKE_PIVOT_ADAPTIVE);
  }
}

// Random states with many qualifying rows, repeated element sizes (ties),
// elements below the pivot tolerance, both sides and both directions: the
// three rules choose as the brute force does.
TEST_F(SecondPassTest, RandomStatesAgreeWithTheBruteForceChoice) {
  std::mt19937 gen(2024);
  const double sizes[] = {1e-12, 0.25, 0.5, 1.0, 1.0, 2.0, 3.0, 3.0, 8.0};
  std::uniform_int_distribution<int> pickSize(0, 8), pickN(1, 9), coin(0, 1);
  std::uniform_real_distribution<double> spread(0.0, 3e-6);
  int positions[3] = {0, 0, 0};  // where the chosen row stood: first, inside, last
  for (int trial = 0; trial < 600; ++trial) {
    SCOPED_TRACE(trial);
    const int n = pickN(gen);
    std::vector<SecondPassRow> rows(n);
    for (SecondPassRow &r : rows) {
      r.a = (coin(gen) ? 1.0 : -1.0) * sizes[pickSize(gen)];
      r.ratio = 1.0 + spread(gen);
    }
    const bool up = coin(gen) == 1;
    const double own = coin(gen) ? 1.0 + spread(gen) : -1.0;
    Place(rows, up, own);
    const int row = RunAndCompare(LEMKE_PIVOT_DEVEX);
    RunAndCompare(LEMKE_PIVOT_EXPAND);
    RunAndCompare(LEMKE_PIVOT_ADAPTIVE);
    if (row >= 1 && n >= 3) ++positions[row == 1 ? 0 : row == n ? 2 : 1];
  }
  // The sample puts the leaving row in every place.
  for (int p : positions) EXPECT_GT(p, 20);
}

TEST_F(RatioTest, RuleSelectionAndDeltas) {
  EXPECT_EQ(Lemke_SelectRule(0), Lemke_Textbook);
  EXPECT_EQ(Lemke_SelectRule(3), Lemke_Adaptive);
  EXPECT_EQ(Lemke_RuleDelta(LEMKE_PIVOT_DEVEX), 1e-06);
  EXPECT_EQ(Lemke_RuleDelta(LEMKE_PIVOT_TEXTBOOK), 0.0);
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        Lemke_SelectRule(4);
      },
      ::testing::ExitedWithCode(255), "Lemke: Solve: Invalid pivot rule selected.");
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        Lemke_RuleDelta(-1);
      },
      ::testing::ExitedWithCode(255), "Incorrect pivot type.");
}

}  // namespace
}  // namespace lemke_test
