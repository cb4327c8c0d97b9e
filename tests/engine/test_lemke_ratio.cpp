// Pivot rules and ratio test of Lemke's method, on hand-made states whose
// ratios are known.
#include <gtest/gtest.h>

#include <cmath>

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
