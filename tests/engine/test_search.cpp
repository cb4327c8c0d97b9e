// Projected searches: the trajectories, the trial-step sequence, the
// acceptance tests and the choice of step function.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/mcp.h"
#include "engine/search.h"
#include "support/capture_output.h"
#include "support/mcp_fixture.h"
#include "support/search_fixture.h"
#include "support/vectors.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

using tolmir_test::TestProblem;

using tolmir_test::MakeVector;

using tolmir_test::Values;

// An MCP started from a TestProblem, with a working evaluation record and
// the vectors a search needs.  Options at their defaults.
class SearchTest : public tolmir_test::McpSearchTest {};

// ---- Trajectories ----------------------------------------------------------

// Box [0, 1]^2, x = (1.5, 0.5) outside the box, d = (1, -1) so that
// x - d = y = (0.5, 1.5), t = 0.25.  Values computed by hand:
//   line   0.75 P(x) + 0.25 P(y)        = (0.875, 0.625)
//   pline  P(0.75 P(x) + 0.25 y)        = P(0.875, 0.75)  = (0.875, 0.75)
//   parc   P(0.75 x + 0.25 P(y))        = P(1.25, 0.625)  = (1, 0.625)
//   arc    P(x - 0.25 d)                = P(1.25, 0.75)   = (1, 0.75)
// The point form with y gives the same points as the direction form with d.
struct TrajectoryCase {
  const char *name;
  Search_StepFunction direction;
  Search_StepFunction point;
  std::vector<double> expected;
};

TEST_F(SearchTest, TrajectoriesFollowTheirFormulasAndProjectOutsidePoints) {
  TestProblem p(2);
  p.lower = {0.0, 0.0};
  p.upper = {1.0, 1.0};
  Start(p);
  DenseVector *x = Make({1.5, 0.5});
  DenseVector *d = Make({1.0, -1.0});
  DenseVector *y = Make({0.5, 1.5});
  DenseVector *out = Make({0.0, 0.0});
  const TrajectoryCase cases[] = {
      {"line", Search_Line, Search_LinePoint, {0.875, 0.625}},
      {"pline", Search_ProjectedLine, Search_ProjectedLinePoint, {0.875, 0.75}},
      {"parc", Search_ProjectedArc, Search_ProjectedArcPoint, {1.0, 0.625}},
      {"arc", Search_Arc, Search_ArcPoint, {1.0, 0.75}},
  };
  for (const TrajectoryCase &c : cases) {
    SCOPED_TRACE(c.name);
    double t = 0.25;
    c.direction(mcp_, x, d, out, &t);
    EXPECT_EQ(DenseVector_GetSize(out), 2);
    EXPECT_EQ(Values(out), c.expected);
    DenseVector_Zero(out, 2);
    c.point(mcp_, x, y, out, &t);
    EXPECT_EQ(Values(out), c.expected);
  }
}

// ---- Trial steps -----------------------------------------------------------

// One free variable, x = 0, direction d = -1 (arc: trial = t), normal-map
// merit with f0 = 0: no trial can pass (1 - sigma t) * 0 > f_new, so the
// search walks down the whole step sequence.
struct SequenceCase {
  double shrink;
  int refine;
  double minimum;
  std::vector<double> steps;  // hand-computed trial steps
  double last;                // *t on return: the first step below the minimum
};

TEST_F(SearchTest, TrialStepSequenceFollowsShrinkFactorAndRefineFrequency) {
  const SequenceCase cases[] = {
      // The shrink factor 0.8 is squared after every third rejected trial.
      {0.8, 3, 0.05,
       {1.0, 0.8, 0.64, 0.4096, 0.262144, 0.16777216, 0.068719476736},
       0.068719476736 * 0.4096},
      // Squared after every trial: 0.5 -> 0.25 -> 0.0625 ...
      {0.5, 1, 0.001, {1.0, 0.25, 0.015625}, 0.015625 * 0.00390625},
      // A refine frequency of 0 is used as 1.
      {0.5, 0, 0.001, {1.0, 0.25, 0.015625}, 0.015625 * 0.00390625},
      // Never squared within the search.
      {0.5, 100, 0.1, {1.0, 0.5, 0.25, 0.125}, 0.0625},
      // Shrink factors outside (0, 1), which could never end the search or
      // would step backwards, are used as 0.8.
      {1.0, 100, 0.5, {1.0, 0.8, 0.64, 0.512}, 0.4096},
      {-2.0, 100, 0.5, {1.0, 0.8, 0.64, 0.512}, 0.4096},
      // A minimum step of 0, which the steps would only reach at 0 itself
      // and then keep, is used as 2^-52: the sixth step 2^-62 is below it.
      {0.5, 1, 0.0, {1.0, 0x1p-2, 0x1p-6, 0x1p-14, 0x1p-30}, 0x1p-62},
  };
  for (const SequenceCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "shrink " << c.shrink << " refine " << c.refine);
    TestProblem p(1);
    p.function = [](const double *x, double *f) {
      f[0] = 0.0;
      return 0;
    };
    Start(p);
    DenseVector *x = Make({0.0});
    DenseVector *d = Make({-1.0});
    DenseVector *out = Make({0.0});
    Search record = {nullptr, 1e-4, c.minimum, c.shrink, c.refine};
    double t = 1.0;
    double fNew = -1.0;
    int trials = -1;
    const int ok = Search_Direction(mcp_, evaluation_, SEARCH_ARC, RESIDUAL_NORMAL_MAP, x, 0.0,
                                    nullptr, d, out, &fNew, &t, &trials, &record);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(trials, (int)c.steps.size());
    ASSERT_EQ(p.functionCalls.size(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_NEAR(p.functionCalls[i][0], c.steps[i], 1e-14 * c.steps[i]) << "trial " << i;
    }
    EXPECT_NEAR(t, c.last, 1e-14 * c.last);
    EXPECT_EQ(fNew, 0.0);  // residual of the last trial (F = 0 everywhere)
    MCP_Destroy(mcp_);
    mcp_ = nullptr;
    Evaluation_Destroy(evaluation_);
    evaluation_ = nullptr;
  }
}

TEST_F(SearchTest, FirstStepBelowMinimumFormsNoTrial) {
  TestProblem p(1);
  Start(p);
  DenseVector *x = Make({0.0});
  DenseVector *d = Make({-1.0});
  DenseVector *out = Make({0.0});
  Search record = {nullptr, 1e-4, 2.0, 0.8, 3};
  double t = 1.0;
  double fNew = 7.0;
  int trials = -1;
  EXPECT_EQ(Search_Direction(mcp_, evaluation_, SEARCH_ARC, RESIDUAL_FISCHER, x, 1.0, x, d, out,
                             &fNew, &t, &trials, &record),
            0);
  EXPECT_EQ(trials, 0);
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(fNew, 7.0);
  EXPECT_TRUE(p.functionCalls.empty());
}

// F(x) = x - 0.4 on a free variable, undefined for x > 0.35; x = 0,
// Newton direction d = -0.4 (arc: trial = 0.4 t).  Merit 0.5 F^2:
// f0 = 0.08, g = F J = -0.4.  t = 1 lands at 0.4 (domain error, rejected);
// t = 0.8 lands at 0.32: merit 0.0032 < 0.08 - 1e-4 * 0.128.
TEST_F(SearchTest, DomainErrorTrialIsRejectedAndCounted) {
  TestProblem p(1);
  p.function = [](const double *x, double *f) {
    f[0] = x[0] - 0.4;
    return x[0] > 0.35 ? 1 : 0;
  };
  Start(p);
  DenseVector *x = Make({0.0});
  DenseVector *g = Make({-0.4});
  DenseVector *d = Make({-0.4});
  DenseVector *out = Make({0.0});
  Search record = {nullptr, 1e-4, 1e-8, 0.8, 3};
  double t = 1.0;
  double fNew = 0.0;
  int trials = 0;
  EXPECT_EQ(Search_Direction(mcp_, evaluation_, SEARCH_ARC, RESIDUAL_FISCHER, x, 0.08, g, d, out,
                             &fNew, &t, &trials, &record),
            1);
  EXPECT_EQ(trials, 2);
  EXPECT_EQ(p.functionCalls.size(), 2u);
  EXPECT_DOUBLE_EQ(t, 0.8);
  EXPECT_DOUBLE_EQ(DenseVector_Value(out, 1), 0.32);
  EXPECT_NEAR(fNew, 0.5 * 0.08 * 0.08, 1e-15);
  EXPECT_NEAR(DenseVector_Value(Evaluation_GetF(evaluation_), 1), -0.08, 1e-15);
}

// ---- Acceptance tests ------------------------------------------------------

// F(x) = x - 1 on a free variable, x = 0, d = -2 (arc: trial = 2 t):
//   t = 1    -> 2,    F = 1,    merit 0.5,    residual 1
//   t = 0.8  -> 1.6,  F = 0.6,  merit 0.18,   residual 0.6
//   t = 0.64 -> 1.28, F = 0.28, merit 0.0392, residual 0.28
// f0 = 0.5 (merit) or 1 (residual).  With the true gradient g = -1,
// h = g'(trial - x) = -2t; an uphill g = +1 makes h = -t f0; g = 0 leaves
// the plain decrease test.
struct AcceptanceCase {
  const char *name;
  ResidualFunction merit;
  double f0;
  double g;
  double sigma;
  double acceptedStep;
  int trials;
  double fNew;
};

TEST_F(SearchTest, AcceptanceTestsTable) {
  const AcceptanceCase cases[] = {
      // 0.5 - 0.1 * 1.6 = 0.34 > 0.18.
      {"descent sigma 0.1", RESIDUAL_FISCHER, 0.5, -1.0, 0.1, 0.8, 2, 0.18},
      // 0.5 - 0.25 * 1.6 = 0.1 < 0.18 rejects; 0.5 - 0.25 * 1.28 = 0.18 > 0.0392.
      {"descent sigma 0.25", RESIDUAL_FISCHER, 0.5, -1.0, 0.25, 0.64, 3, 0.0392},
      // Uphill: 0.5 (1 - 0.25) = 0.375 < 0.5 rejects; 0.5 (1 - 0.2) = 0.4 > 0.18.
      {"uphill gradient", RESIDUAL_FISCHER, 0.5, 1.0, 0.25, 0.8, 2, 0.18},
      // g'e = 0: 0.5 < 0.5 fails, 0.18 < 0.5 passes.
      {"flat gradient", RESIDUAL_FISCHER, 0.5, 0.0, 0.9, 0.8, 2, 0.18},
      // Residual test (1 - sigma t) f0 > f_new: 0.9 < 1 rejects, 0.92 > 0.6.
      {"normal map", RESIDUAL_NORMAL_MAP, 1.0, 0.0, 0.1, 0.8, 2, 0.6},
  };
  for (const AcceptanceCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestProblem p(1);
    p.function = [](const double *x, double *f) {
      f[0] = x[0] - 1.0;
      return 0;
    };
    p.jacobian = [](const double *, std::vector<double> &J) { J[0] = 1.0; };
    Start(p);
    DenseVector *x = Make({0.0});
    DenseVector *g = Make({c.g});
    DenseVector *d = Make({-2.0});
    DenseVector *out = Make({0.0});
    Search record = {nullptr, c.sigma, 1e-8, 0.8, 3};
    double t = 1.0;
    double fNew = 0.0;
    int trials = 0;
    EXPECT_EQ(Search_Direction(mcp_, evaluation_, SEARCH_ARC, c.merit, x, c.f0, g, d, out, &fNew,
                               &t, &trials, &record),
              1);
    EXPECT_DOUBLE_EQ(t, c.acceptedStep);
    EXPECT_EQ(trials, c.trials);
    EXPECT_NEAR(fNew, c.fNew, 1e-12);
    EXPECT_DOUBLE_EQ(DenseVector_Value(out, 1), 2.0 * c.acceptedStep);
    MCP_Destroy(mcp_);
    mcp_ = nullptr;
    Evaluation_Destroy(evaluation_);
    evaluation_ = nullptr;
  }
}

// The point form searches towards y: from x = 0 to y = 2 on F(x) = x - 1 the
// trials are 2t as in the table above.
TEST_F(SearchTest, PointFormSearchesTowardsTheTarget) {
  TestProblem p(1);
  p.function = [](const double *x, double *f) {
    f[0] = x[0] - 1.0;
    return 0;
  };
  Start(p);
  DenseVector *x = Make({0.0});
  DenseVector *g = Make({-1.0});
  DenseVector *y = Make({2.0});
  DenseVector *out = Make({0.0});
  Search record = {nullptr, 0.25, 1e-8, 0.8, 3};
  double t = 1.0;
  double fNew = 0.0;
  int trials = 0;
  EXPECT_EQ(Search_Point(mcp_, evaluation_, SEARCH_LINE, RESIDUAL_FISCHER, x, 0.5, g, y, out,
                         &fNew, &t, &trials, &record),
            1);
  EXPECT_EQ(record.stepFunction, &Search_LinePoint);
  EXPECT_DOUBLE_EQ(t, 0.64);
  EXPECT_EQ(trials, 3);
  EXPECT_DOUBLE_EQ(DenseVector_Value(out, 1), 1.28);
}

// ---- Choice of the step function ------------------------------------------

TEST_F(SearchTest, SearchTypeChoosesTheStepFunction) {
  struct Case {
    int type;
    ResidualFunction merit;
    Search_StepFunction direction;
    Search_StepFunction point;
  };
  const Case cases[] = {
      {SEARCH_LINE, RESIDUAL_NORMAL_MAP, Search_Line, Search_LinePoint},
      {SEARCH_PROJECTED_LINE, RESIDUAL_FISCHER, Search_ProjectedLine, Search_ProjectedLinePoint},
      {SEARCH_PROJECTED_ARC, RESIDUAL_FISCHER, Search_ProjectedArc, Search_ProjectedArcPoint},
      {SEARCH_ARC, RESIDUAL_NORMAL_MAP, Search_Arc, Search_ArcPoint},
      // A type outside 0..3 keeps the caller's step function.
      {9, RESIDUAL_FISCHER, Search_ProjectedLine, Search_ArcPoint},
  };
  TestProblem p(1);
  Start(p);
  DenseVector *x = Make({0.0});
  DenseVector *out = Make({0.0});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    double t = 1.0;
    double fNew = 0.0;
    int trials = 0;
    // Minimum above the first step: only the choice happens.
    const bool keeps = c.type == 9;
    Search record = {keeps ? c.direction : nullptr, 1e-4, 2.0, 0.8, 3};
    Search_Direction(mcp_, evaluation_, c.type, c.merit, x, 1.0, x, x, out, &fNew, &t, &trials,
                     &record);
    EXPECT_EQ(record.stepFunction, c.direction);
    record.stepFunction = keeps ? c.point : nullptr;
    Search_Point(mcp_, evaluation_, c.type, c.merit, x, 1.0, x, x, out, &fNew, &t, &trials,
                 &record);
    EXPECT_EQ(record.stepFunction, c.point);
  }
}

// Runs one search of the given type and merit code on a free variable.
void SearchOnce(MCP *mcp, Evaluation *e, DenseVector *x, DenseVector *out, int type,
                ResidualFunction merit) {
  tolmir_test::StatusToStderr();
  Search record = {nullptr, 1e-4, 1e-8, 0.8, 3};
  double t = 1.0;
  double fNew = 0.0;
  int trials = 0;
  Search_Direction(mcp, e, type, merit, x, 1.0, x, x, out, &fNew, &t, &trials, &record);
}

TEST_F(SearchTest, UnknownTypeWithoutStepFunctionIsAnError) {
  TestProblem p(1);
  Start(p);
  DenseVector *x = Make({0.0});
  DenseVector *out = Make({0.0});
  EXPECT_EXIT(SearchOnce(mcp_, evaluation_, x, out, 4, RESIDUAL_FISCHER),
              ::testing::ExitedWithCode(255), "Cannot determine searchtype\\.");
}

TEST_F(SearchTest, InvalidMeritCodeIsAnError) {
  TestProblem p(1);
  Start(p);
  DenseVector *x = Make({0.0});
  DenseVector *out = Make({0.0});
  EXPECT_EXIT(SearchOnce(mcp_, evaluation_, x, out, SEARCH_ARC, 42),
              ::testing::ExitedWithCode(255), "Invalid merit function\\.");
}

// The record of an option group takes each field from its own entry, in
// whatever order the entries stand in the table.
TEST(SearchRecord, ReadsEachFieldFromItsEntry) {
  Option table[5] = {};
  table[0].doubleValue = 0.5;   // shrink factor
  table[1].doubleValue = 0.25;  // sigma
  table[2].doubleValue = 7.0;   // not read
  table[2].intValue = 9;
  table[3].doubleValue = 1e-8;  // minimum step
  table[4].intValue = 3;        // refine frequency
  table[4].doubleValue = 99.0;
  const Search r = Search_RecordFromOptions(table, 1, 3, 0, 4);
  EXPECT_EQ(r.stepFunction, nullptr);
  EXPECT_EQ(r.sigma, 0.25);
  EXPECT_EQ(r.minimumStep, 1e-8);
  EXPECT_EQ(r.shrinkFactor, 0.5);
  EXPECT_EQ(r.refineFrequency, 3);
}

}  // namespace
