// Unprojected searches: the trial schedule and the acceptance seen through
// the F callback, the selection of step functions, and agreement with the
// projected search where every trial stays inside the box.
#include "extra/unprojected_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mcp_evaluation.h"
#include "support/errors_to_stderr.h"
#include "support/mcp_fixture.h"
#include "support/search_fixture.h"
#include "support/vectors.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

using tolmir_test::MakeVector;
using tolmir_test::TestProblem;
using tolmir_test::Values;

class UnprojectedSearchTest : public tolmir_test::McpSearchTest {
 protected:
  DenseVector *Make(const std::vector<double> &v) { return McpSearchTest::Make(v, 8); }
};

// F(x) = x - 1 on two variables with bounds [-10, 10]: smooth, solution 1.
TestProblem Shifted(int domainErrors = 0) {
  TestProblem p(2);
  p.lower = {-10, -10};
  p.upper = {10, 10};
  p.function = [domainErrors](const double *x, double *f) {
    f[0] = x[0] - 1;
    f[1] = 2 * (x[1] - 1);
    return domainErrors;
  };
  p.jacobian = [](const double *, std::vector<double> &J) { J = {1, 0, 0, 2}; };
  return p;
}

TEST_F(UnprojectedSearchTest, TrialScheduleSeenThroughTheFunctionCallback) {
  // Every trial outside the domain: the loop walks the whole schedule and
  // ends with t below the minimum step.
  TestProblem p = Shifted(1);
  Start(p);
  DenseVector *x = Make({0, 0}), *d = Make({-1, 2}), *out = Make({0, 0});
  Search search = {nullptr, 1e-4, 0.003, 0.5, 3};
  double value = -7, t = 1;
  int count = -1;
  EXPECT_EQ(Search_DirectionUnprojected(mcp_, evaluation_, SEARCH_LINE, RESIDUAL_NORMAL_MAP, x,
                                        1.0, nullptr, d, out, &value, &t, &count, &search),
            0);
  // The factor becomes 0.25 at the third reduction and 0.0625 at the sixth.
  const std::vector<double> steps = {1, 0.5, 0.25, 0.0625, 0.015625, 0.00390625};
  ASSERT_EQ(count, (int)steps.size());
  ASSERT_EQ(p.functionCalls.size(), steps.size());
  for (size_t k = 0; k < steps.size(); ++k) {
    // out = x - t d, never projected.
    EXPECT_EQ(p.functionCalls[k], (std::vector<double>{steps[k], -2 * steps[k]})) << k;
  }
  EXPECT_EQ(t, 0.00390625 * 0.0625);
  EXPECT_EQ(value, -7);  // no trial where F was defined
  EXPECT_EQ(search.stepFunction, Search_StepDirection);
}

TEST_F(UnprojectedSearchTest, FirstTrialAcceptedAndPointForm) {
  TestProblem p = Shifted();
  Start(p);
  // From x = (0, 0) toward y = (1, 1) (the solution): accepted at once.
  DenseVector *x = Make({0, 0}), *y = Make({1, 1}), *out = Make({0, 0});
  Search search = {nullptr, 1e-4, 1e-10, 0.5, 2};
  double value = -1, t = 1;
  int count = 0;
  const double f0 = std::sqrt(1.0 + 4.0);  // two-norm residual at x (normal map)
  EXPECT_EQ(Search_PointUnprojected(mcp_, evaluation_, SEARCH_ARC, RESIDUAL_NORMAL_MAP, x, f0,
                                    nullptr, y, out, &value, &t, &count, &search),
            1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(Values(out), (std::vector<double>{1, 1}));
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(search.stepFunction, Search_StepPoint);
  // The step functions themselves.
  double s = 0.25;
  Search_StepPoint(mcp_, x, y, out, &s);
  EXPECT_EQ(Values(out), (std::vector<double>{0.25, 0.25}));
  Search_StepDirection(mcp_, y, x, out, &s);
  EXPECT_EQ(Values(out), (std::vector<double>{1, 1}));
}

TEST_F(UnprojectedSearchTest, EqualsTheProjectedSearchInsideTheBox) {
  // Direction d = x - x*, scaled so that the first trials overshoot and are
  // rejected; every trial stays inside [-10, 10]^2.  Both a residual code
  // (normal map) and a differentiable merit (Fischer) with its gradient.
  TestProblem p = Shifted();
  Start(p);
  DenseVector *x = Make({3, -2}), *d = Make({8, -12});
  for (ResidualFunction merit : {RESIDUAL_NORMAL_MAP, RESIDUAL_FISCHER}) {
    for (int type : {SEARCH_LINE, SEARCH_ARC}) {
      SCOPED_TRACE(merit * 10 + type);
      const DenseVector *l = MCP_GetLowerBounds(mcp_), *u = MCP_GetUpperBounds(mcp_);
      ASSERT_EQ(MCP_EvaluateFunction(mcp_, x, evaluation_), 1);
      double f0;
      int index;
      DenseVector *g = Make({0, 0});
      if (Is_Differentiable(merit)) {
        MCP_Merit_Function(mcp_, merit, l, u, x, evaluation_, &f0);
        // A fixed vector for g: both searches read the same one, and
        // inside the box P(x) = x, so their Armijo tests agree.
        g->data[0] = (3 - 1) * 1.0;
        g->data[1] = (-2 - 1) * 4.0;
      } else {
        MCP_Residual_FFunction(mcp_, merit, RESIDUAL_NORM_TWO, l, u, x, evaluation_, &f0, &index);
      }
      Search a = {nullptr, 0.1, 1e-8, 0.5, 2}, b = a;
      DenseVector *outA = Make({0, 0}), *outB = Make({0, 0});
      double va = -1, vb = -1, ta = 1, tb = 1;
      int ca = 0, cb = 0;
      p.functionCalls.clear();
      const int ra = Search_Direction(mcp_, evaluation_, type, merit, x, f0, g, d, outA, &va, &ta,
                                      &ca, &a);
      const std::vector<std::vector<double>> projected = p.functionCalls;
      p.functionCalls.clear();
      const int rb = Search_DirectionUnprojected(mcp_, evaluation_, type, merit, x, f0, g, d, outB,
                                                 &vb, &tb, &cb, &b);
      EXPECT_EQ(ra, rb);
      EXPECT_EQ(ca, cb);
      EXPECT_GT(ca, 1);  // the first trial was rejected
      EXPECT_EQ(ta, tb);
      EXPECT_EQ(va, vb);
      EXPECT_EQ(Values(outA), Values(outB));
      EXPECT_EQ(projected, p.functionCalls);
    }
  }
}

void SearchWithType(MCP *mcp, Evaluation *ev, int type, const DenseVector *x,
                    const DenseVector *d, DenseVector *out) {
  tolmir_test::RouteErrorsToStderr();
  Search search = {nullptr, 1e-4, 1e-8, 0.5, 2};
  double value, t = 1;
  int count;
  Search_DirectionUnprojected(mcp, ev, type, RESIDUAL_NORMAL_MAP, x, 1.0, nullptr, d, out,
                              &value, &t, &count, &search);
}

// Types 1 and 2 (and any type but 0 and 3) leave the record's step
// function as it is and search with it: here the projected line, whose
// first trial x - d = (20, -20) lands projected on the box at (10, -10).
TEST_F(UnprojectedSearchTest, OtherSearchTypesKeepTheRecordsStepFunction) {
  TestProblem p = Shifted();
  Start(p);
  DenseVector *x = Make({0, 0}), *d = Make({-20, 20}), *out = Make({0, 0});
  for (int type : std::vector<int>{SEARCH_PROJECTED_LINE, SEARCH_PROJECTED_ARC, 7}) {
    SCOPED_TRACE(type);
    Search search = {Search_ProjectedLine, 1e-4, 1e-8, 0.5, 2};
    double value = -1, t = 1;
    int count = 0;
    p.functionCalls.clear();
    Search_DirectionUnprojected(mcp_, evaluation_, type, RESIDUAL_NORMAL_MAP, x, 1e-9, nullptr,
                                d, out, &value, &t, &count, &search);
    EXPECT_EQ(search.stepFunction, Search_ProjectedLine);
    ASSERT_FALSE(p.functionCalls.empty());
    EXPECT_EQ(p.functionCalls[0], (std::vector<double>{10, -10}));
    // The point form likewise keeps it.
    search.stepFunction = Search_ProjectedLinePoint;
    Search_PointUnprojected(mcp_, evaluation_, type, RESIDUAL_NORMAL_MAP, x, 1e-9, nullptr, d,
                            out, &value, &t, &count, &search);
    EXPECT_EQ(search.stepFunction, Search_ProjectedLinePoint);
  }
  // Without a step function in the record such a type cannot search.
  for (int type : std::vector<int>{SEARCH_PROJECTED_LINE, SEARCH_PROJECTED_ARC, 7}) {
    EXPECT_EXIT(SearchWithType(mcp_, evaluation_, type, x, d, out),
                ::testing::ExitedWithCode(255), "^Cannot determine searchtype.\n$")
        << type;
  }
}

}  // namespace
