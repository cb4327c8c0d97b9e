// SolveOne: every solution of a one-variable box LCP.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/general_options.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_solve_one.h"
#include "support/lcp_oracle.h"

namespace {

const double INF = 1e20;

class SolveOneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_[0] = GeneralOptions[OPT_INFINITY].doubleValue;
    saved_[1] = PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue;
    saved_[2] = PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue;
    GeneralOptions[OPT_INFINITY].doubleValue = INF;
    PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue = 1e-12;
    PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue = 1e-12;
  }
  void TearDown() override {
    GeneralOptions[OPT_INFINITY].doubleValue = saved_[0];
    PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue = saved_[1];
    PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue = saved_[2];
  }
  double saved_[3];
};

struct Expect {
  double a, b, l, u;
  int count;
  std::vector<double> values;
};

TEST_F(SolveOneTest, HandComputedCases) {
  const Expect cases[] = {
      // F constant.
      {0, 0, 0, INF, -1, {0, INF}},
      {5e-13, 1, -INF, 1, 0, {}},  // tiny a counts as zero; F > 0 needs a finite lower bound
      {5e-13, 1, 3, 4, 1, {3}},
      {0, -1, 3, 4, 1, {4}},
      {0, -1, 3, INF, 0, {}},
      {0, 1e-12, 0, 1, -1, {0, 1}},  // b = zerotol counts as zero
      {0, 2e-12, 0, 1, 1, {0}},
      // F decreasing: each bound with the right sign and the interior zero.
      {-1, 0, -1, 1, 3, {-1, 0, 1}},
      {-1, 0, -INF, 1, 2, {0, 1}},
      {-1, 0, -INF, INF, 1, {0}},
      {-1, 0, -1, INF, 2, {-1, 0}},
      {-2, 2, 1 + 5e-13, 4, 2, {1 + 5e-13, 4}},  // zero on the lower bound: l itself
      {-2, 2, -3, 1 - 5e-13, 2, {-3, 1 - 5e-13}},
      {-2, 2, -INF, 1, 1, {1}},
      {-1, 0, 2, 5, 1, {5}},   // zero below the box
      {-1, 0, 2, INF, 0, {}},
      {-1, 10, 2, 5, 1, {2}},  // zero above the box
      {-1, 10, -INF, 5, 0, {}},
      // F increasing: the projection of the zero.
      {2, -10, 0, 1, 1, {1}},
      {2, -10, 6, 8, 1, {6}},
      {2, -10, -INF, INF, 1, {5}},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(::testing::Message() << "a=" << c.a << " b=" << c.b << " l=" << c.l
                                      << " u=" << c.u);
    int count = 99;
    double values[3] = {7, 7, 7};
    ASSERT_EQ(SolveOne(c.a, c.b, c.l, c.u, &count, values), PRESOLVE_SOLVED);
    ASSERT_EQ(count, c.count);
    for (size_t k = 0; k < c.values.size(); k++) EXPECT_EQ(values[k], c.values[k]);
    // Elements beyond the ones in use are untouched.
    for (size_t k = c.values.size(); k < 3; k++) EXPECT_EQ(values[k], 7);
  }
}

TEST_F(SolveOneTest, ZeroAtAnInfiniteValueSolvesNothing) {
  int count = 42;
  double values[3] = {7, 7, 7};
  // |h| = 1e21 >= infinity, whatever the bounds.
  EXPECT_EQ(SolveOne(1e-11, 1e10, 0, 1, &count, values), PRESOLVE_NOT_FINITE);
  EXPECT_EQ(SolveOne(-1e-11, 1e10, -INF, INF, &count, values), PRESOLVE_NOT_FINITE);
  EXPECT_EQ(count, 42);
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(values[1], 7);
}

// Every combination of a small grid of data against the brute-force oracle.
TEST_F(SolveOneTest, AgreesWithBruteForceEnumeration) {
  const double as[] = {-3, -1, -0.5, 0, 0.5, 1, 2};
  const double bs[] = {-3, -1, 0, 0.5, 1, 2};
  const double bounds[] = {-INF, -2, -1, 0, 0.25, 1, 3, INF};
  for (double a : as)
    for (double b : bs)
      for (double l : bounds)
        for (double u : bounds) {
          if (l >= u) continue;  // callers pass variables that are not fixed
          SCOPED_TRACE(::testing::Message() << "a=" << a << " b=" << b << " l=" << l
                                            << " u=" << u);
          int count = 0;
          double values[3];
          ASSERT_EQ(SolveOne(a, b, l, u, &count, values), PRESOLVE_SOLVED);
          lcp_oracle::BoxLcp p(1, {a}, {b}, {l}, {u});
          lcp_oracle::OracleResult truth = lcp_oracle::Solve(p, 1e-12, INF);
          if (truth.degenerate && a == 0 && b == 0) {
            // Every point of the box solves.
            EXPECT_EQ(count, -1);
            EXPECT_EQ(values[0], l);
            EXPECT_EQ(values[1], u);
            continue;
          }
          ASSERT_GE(count, 0);
          std::vector<std::vector<double>> found;
          for (int k = 0; k < count; k++) {
            found.push_back({values[k]});
            if (k > 0) EXPECT_LT(values[k - 1], values[k]);  // increasing order
          }
          EXPECT_TRUE(lcp_oracle::SamePoints(found, truth.points, 1e-12));
        }
}

}  // namespace
