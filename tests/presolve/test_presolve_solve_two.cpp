// SolveTwo and its solution-set operations: every solution of a
// two-variable box LCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/general_options.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_solve_two.h"
#include "support/capture_output.h"
#include "support/lcp_oracle.h"

namespace {

const double INF = 1e20;

class SolveTwoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_[0] = GeneralOptions[OPT_INFINITY].doubleValue;
    saved_[1] = PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue;
    saved_[2] = PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue;
    savedLevel_ = PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue;
    GeneralOptions[OPT_INFINITY].doubleValue = INF;
    PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue = 1e-12;
    PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue = 1e-12;
    PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 1;
  }
  void TearDown() override {
    GeneralOptions[OPT_INFINITY].doubleValue = saved_[0];
    PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue = saved_[1];
    PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue = saved_[2];
    PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = savedLevel_;
  }
  double saved_[3];
  int savedLevel_;
};

struct Block {
  double m11, m12, q1, m21, m22, q2, xlo, xhi, ylo, yhi;
};

struct Two {
  int rc;
  int nxl, nxu, nyl, nyu, neq;
  double xl[3], xu[3], yl[3], yu[3], xs[2], ys[2], coeff[3];
};

Two RunBlock(const Block& b) {
  Two t;
  t.rc = SolveTwo(b.m11, b.m12, b.q1, b.m21, b.m22, b.q2, b.xlo, b.xhi, b.ylo, b.yhi, &t.nxl,
                  t.xl, &t.nxu, t.xu, &t.nyl, t.yl, &t.nyu, t.yu, &t.neq, t.xs, t.ys, t.coeff);
  return t;
}

lcp_oracle::BoxLcp AsLcp(const Block& b) {
  return lcp_oracle::BoxLcp(2, {b.m11, b.m12, b.m21, b.m22}, {b.q1, b.q2}, {b.xlo, b.ylo},
                            {b.xhi, b.yhi});
}

// The isolated points that the result lists (each boundary point once).
std::vector<std::vector<double>> Points(const Block& b, const Two& t) {
  std::vector<std::vector<double>> p;
  for (int k = 0; k < t.nxl; k++) p.push_back({b.xlo, t.xl[k]});
  for (int k = 0; k < t.nxu; k++) p.push_back({b.xhi, t.xu[k]});
  for (int k = 0; k < t.nyl; k++) p.push_back({t.yl[k], b.ylo});
  for (int k = 0; k < t.nyu; k++) p.push_back({t.yu[k], b.yhi});
  if (t.neq == 1) p.push_back({t.xs[0], t.ys[0]});
  return p;
}

bool InInterval(double v, double lo, double hi, double tol) {
  return v >= std::min(lo, hi) - tol && v <= std::max(lo, hi) + tol;
}

// The point (x, y) belongs to one of the reported solution sets.
bool Covered(const Block& b, const Two& t, double x, double y, double tol) {
  auto same = [tol](double a, double c) { return std::fabs(a - c) <= tol; };
  auto inSet = [&](int n, const double* v, double z) {
    if (n == -1) return InInterval(z, v[0], v[1], tol);
    for (int k = 0; k < n; k++)
      if (same(v[k], z)) return true;
    return false;
  };
  if (same(x, b.xlo) && inSet(t.nxl, t.xl, y)) return true;
  if (same(x, b.xhi) && inSet(t.nxu, t.xu, y)) return true;
  if (same(y, b.ylo) && inSet(t.nyl, t.yl, x)) return true;
  if (same(y, b.yhi) && inSet(t.nyu, t.yu, x)) return true;
  switch (t.neq) {
    case 1:
      return same(x, t.xs[0]) && same(y, t.ys[0]);
    case -1:
      return same(x, t.xs[0]) && InInterval(y, b.ylo, b.yhi, tol);
    case -2:
      return same(y, t.ys[0]) && InInterval(x, b.xlo, b.xhi, tol);
    case -3:
    case -4:
      return std::fabs(t.coeff[0] * x + t.coeff[1] * y + t.coeff[2]) <= tol &&
             InInterval(x, t.xs[0], t.xs[1], tol) && InInterval(y, t.ys[0], t.ys[1], tol);
    case -5:
      return InInterval(x, b.xlo, b.xhi, tol) && InInterval(y, b.ylo, b.yhi, tol);
    default:
      return false;
  }
}

// Sample points of every reported set (finite parts only).
std::vector<std::vector<double>> Samples(const Block& b, const Two& t) {
  auto finite = [](double v) { return std::max(-50.0, std::min(50.0, v)); };
  auto spread = [&](double lo, double hi) {
    std::vector<double> s;
    lo = finite(lo);
    hi = finite(hi);
    for (int k = 0; k <= 4; k++) s.push_back(lo + (hi - lo) * k / 4.0);
    return s;
  };
  std::vector<std::vector<double>> p = Points(b, t);
  if (t.nxl == -1)
    for (double y : spread(t.xl[0], t.xl[1])) p.push_back({b.xlo, y});
  if (t.nxu == -1)
    for (double y : spread(t.xu[0], t.xu[1])) p.push_back({b.xhi, y});
  if (t.nyl == -1)
    for (double x : spread(t.yl[0], t.yl[1])) p.push_back({x, b.ylo});
  if (t.nyu == -1)
    for (double x : spread(t.yu[0], t.yu[1])) p.push_back({x, b.yhi});
  if (t.neq == -1)
    for (double y : spread(b.ylo, b.yhi)) p.push_back({t.xs[0], y});
  if (t.neq == -2)
    for (double x : spread(b.xlo, b.xhi)) p.push_back({x, t.ys[0]});
  if (t.neq == -3 || t.neq == -4) {
    for (int k = 0; k <= 4; k++) {
      double x = finite(t.xs[0]) + (finite(t.xs[1]) - finite(t.xs[0])) * k / 4.0;
      double y = -(t.coeff[0] * x + t.coeff[2]) / t.coeff[1];
      p.push_back({x, y});
    }
  }
  if (t.neq == -5)
    for (double x : spread(b.xlo, b.xhi))
      for (double y : spread(b.ylo, b.yhi)) p.push_back({x, y});
  return p;
}

TEST_F(SolveTwoTest, HandComputedBlocks) {
  // Unique interior solution.
  {
    Two t = RunBlock({1, 0, -0.5, 0, 1, -0.5, 0, 1, 0, 1});
    EXPECT_EQ(t.rc, PRESOLVE_SOLVED);
    EXPECT_EQ(t.nxl, 0);
    EXPECT_EQ(t.nxu, 0);
    EXPECT_EQ(t.nyl, 0);
    EXPECT_EQ(t.nyu, 0);
    EXPECT_EQ(t.neq, 1);
    EXPECT_DOUBLE_EQ(t.xs[0], 0.5);
    EXPECT_DOUBLE_EQ(t.ys[0], 0.5);
  }
  // Nine solutions, each counted once.
  {
    Two t = RunBlock({-1, 0, 0.5, 0, -1, 0.5, 0, 1, 0, 1});
    EXPECT_EQ(t.nxl, 3);
    EXPECT_EQ(t.nxu, 3);
    EXPECT_EQ(t.nyl, 1);
    EXPECT_EQ(t.nyu, 1);
    EXPECT_EQ(t.neq, 1);
  }
  // Two corners on the edge X = 0 both go to xl.
  {
    Block b{1, 0, 1, 0, -1, 0, 0, 1, 0, 1};
    Two t = RunBlock(b);
    EXPECT_EQ(t.nxl, 2);
    EXPECT_EQ(t.nxu, 0);
    EXPECT_EQ(t.nyl, 0);
    EXPECT_EQ(t.nyu, 0);
    EXPECT_EQ(t.neq, 0);
    EXPECT_TRUE(lcp_oracle::SamePoints(Points(b, t), {{0, 0}, {0, 1}}, 1e-12));
  }
  // det = 0 with X fixed strictly inside by a row in X alone.
  {
    Two t = RunBlock({1, 0, -0.5, 2, 0, -1, 0, 1, 0, 1});
    EXPECT_EQ(t.neq, SOLVE_TWO_EQ_X_FIXED);
    EXPECT_EQ(t.xs[0], 0.5);
    EXPECT_EQ(t.xs[1], 0.5);
    EXPECT_EQ(t.ys[0], 0);
    EXPECT_EQ(t.ys[1], 1);
    EXPECT_EQ(t.coeff[0], 1);
    EXPECT_EQ(t.coeff[1], 0);
    EXPECT_EQ(t.coeff[2], -0.5);
    EXPECT_EQ(t.nxl, 0);
    EXPECT_EQ(t.nxu, 0);
    EXPECT_EQ(t.nyl, 0);
    EXPECT_EQ(t.nyu, 0);
  }
  // Two proportional rows: the segment from (0, 1) to (1, 0).
  {
    Two t = RunBlock({1, 1, -1, 2, 2, -2, 0, 1, 0, 1});
    EXPECT_EQ(t.neq, SOLVE_TWO_EQ_LINE_X);
    EXPECT_EQ(t.xs[0], 0);
    EXPECT_EQ(t.ys[0], 1);
    EXPECT_EQ(t.xs[1], 1);
    EXPECT_EQ(t.ys[1], 0);
    EXPECT_EQ(t.coeff[0], 1);
    EXPECT_EQ(t.coeff[1], 1);
    EXPECT_EQ(t.coeff[2], -1);
    EXPECT_EQ(t.nxl + t.nxu + t.nyl + t.nyu, 0);
  }
  // The zero block: every point of the box, or X pinned at xlo.
  {
    Two t = RunBlock({0, 0, 0, 0, 0, 0, 0, 1, 0, 1});
    EXPECT_EQ(t.neq, SOLVE_TWO_EQ_BOX);
    EXPECT_EQ(t.nxl + t.nxu + t.nyl + t.nyu, 0);
    Two s = RunBlock({0, 0, 1, 0, 0, 0, 0, 1, 0, 1});
    EXPECT_EQ(s.nxl, -1);
    EXPECT_EQ(s.xl[0], 0);
    EXPECT_EQ(s.xl[1], 1);
    EXPECT_EQ(s.nxu, 0);
    EXPECT_EQ(s.nyl, 0);
    EXPECT_EQ(s.nyu, 0);
    EXPECT_EQ(s.neq, 0);
  }
  // Infinite bounds skip their boundary cases.
  {
    Two t = RunBlock({1, 0, -0.5, 0, 1, -0.5, -INF, INF, -INF, INF});
    EXPECT_EQ(t.nxl + t.nxu + t.nyl + t.nyu, 0);
    EXPECT_EQ(t.neq, 1);
  }
}

TEST_F(SolveTwoTest, ZeroAtAnInfiniteValueLeavesTheBlockUnsolved) {
  // Nearly singular: the interior point lies beyond infinity.
  Two t = RunBlock({1e-11, 0, 1e10, 0, 1, -0.5, 0, 1, 0, 1});
  EXPECT_EQ(t.rc, PRESOLVE_NOT_FINITE);
  EXPECT_EQ(t.nxl + t.nxu + t.nyl + t.nyu + t.neq, 0);
}

TEST_F(SolveTwoTest, LogLineAtLevelThree) {
  {
    tolmir_test::CaptureOutput out;
    RunBlock({1, 0, -0.5, 0, 1, -0.5, 0, 1, 0, 1});
    EXPECT_EQ(out.log(), "");  // level 1: silent
  }
  PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 3;
  tolmir_test::CaptureOutput out;
  RunBlock({1, 0, -0.5, 0, 1, -0.5, 0, 1, 0, 1});
  EXPECT_EQ(out.log(), "Solve Two: xl = 0, xu = 0, yl = 0, yu = 0, eq = 1\n");
  EXPECT_EQ(out.status(), "");
}

// Random blocks with generic data: the listed points are exactly the
// solutions that the enumeration finds, each once.
TEST_F(SolveTwoTest, GenericBlocksAgreeWithBruteForce) {
  std::mt19937 gen(20240611);
  std::uniform_real_distribution<double> coef(-2.0, 2.0);
  const double los[] = {-INF, -1.5, 0.0};
  for (int trial = 0; trial < 3000; trial++) {
    Block b{coef(gen), coef(gen), coef(gen), coef(gen), coef(gen), coef(gen), 0, 0, 0, 0};
    b.xlo = los[gen() % 3];
    b.ylo = los[gen() % 3];
    b.xhi = (gen() % 4 == 0) ? INF : (std::fabs(b.xlo) < INF ? b.xlo : -1.0) + 0.5 + (gen() % 3);
    b.yhi = (gen() % 4 == 0) ? INF : (std::fabs(b.ylo) < INF ? b.ylo : -1.0) + 0.5 + (gen() % 3);
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ": " << b.m11 << " " << b.m12
                                      << " " << b.q1 << " " << b.m21 << " " << b.m22 << " "
                                      << b.q2 << " box " << b.xlo << " " << b.xhi << " "
                                      << b.ylo << " " << b.yhi);
    Two t = RunBlock(b);
    ASSERT_EQ(t.rc, PRESOLVE_SOLVED);
    lcp_oracle::OracleResult truth = lcp_oracle::Solve(AsLcp(b), 1e-9, INF);
    ASSERT_FALSE(truth.degenerate);
    ASSERT_GE(t.nxl, 0);
    ASSERT_GE(t.nxu, 0);
    ASSERT_GE(t.nyl, 0);
    ASSERT_GE(t.nyu, 0);
    ASSERT_GE(t.neq, 0);
    EXPECT_TRUE(lcp_oracle::SamePoints(Points(b, t), truth.points, 1e-7));
  }
}

// Blocks with small integer data, many of them singular: every reported set
// consists of solutions, and every solution on a fine grid of the box and
// every isolated solution of the enumeration is reported.
TEST_F(SolveTwoTest, DegenerateBlocksAgreeWithEnumeration) {
  std::mt19937 gen(7);
  const double vals[] = {-2, -1, 0, 0, 1, 2};
  const double boxes[][2] = {{0, 1}, {-1, 1}, {0, 2}, {-2, 0}, {1, 1}};
  for (int trial = 0; trial < 3000; trial++) {
    Block b{vals[gen() % 6], vals[gen() % 6], vals[gen() % 6], vals[gen() % 6],
            vals[gen() % 6], vals[gen() % 6], 0, 0, 0, 0};
    const int bx = gen() % 4, by = gen() % 5;  // X never fixed, Y sometimes fixed
    b.xlo = boxes[bx][0];
    b.xhi = boxes[bx][1];
    b.ylo = boxes[by][0];
    b.yhi = boxes[by][1];
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ": " << b.m11 << " " << b.m12
                                      << " " << b.q1 << " " << b.m21 << " " << b.m22 << " "
                                      << b.q2 << " box " << b.xlo << " " << b.xhi << " "
                                      << b.ylo << " " << b.yhi);
    Two t = RunBlock(b);
    ASSERT_EQ(t.rc, PRESOLVE_SOLVED);
    lcp_oracle::BoxLcp p = AsLcp(b);
    for (const auto& s : Samples(b, t)) EXPECT_TRUE(lcp_oracle::IsSolution(p, s, 1e-9, INF));
    for (const auto& s : lcp_oracle::Solve(p, 1e-9, INF).points)
      EXPECT_TRUE(Covered(b, t, s[0], s[1], 1e-9)) << "(" << s[0] << ", " << s[1] << ")";
    for (int i = 0; i <= 16; i++)
      for (int j = 0; j <= 16; j++) {
        const double x = b.xlo + (b.xhi - b.xlo) * i / 16.0;
        const double y = b.ylo + (b.yhi - b.ylo) * j / 16.0;
        if (lcp_oracle::IsSolution(p, {x, y}, 1e-12, INF))
          EXPECT_TRUE(Covered(b, t, x, y, 1e-9)) << "grid (" << x << ", " << y << ")";
      }
    // With finitely many solutions each is counted once (a fixed Y sits on
    // both of its edges, so it is listed by both).
    if (b.ylo < b.yhi && t.nxl >= 0 && t.nxu >= 0 && t.nyl >= 0 && t.nyu >= 0 && t.neq >= 0) {
      std::vector<std::vector<double>> pts = Points(b, t);
      for (size_t i = 0; i < pts.size(); i++)
        for (size_t j = i + 1; j < pts.size(); j++)
          EXPECT_FALSE(std::fabs(pts[i][0] - pts[j][0]) <= 1e-12 &&
                       std::fabs(pts[i][1] - pts[j][1]) <= 1e-12)
              << "point listed twice";
    }
  }
}

TEST_F(SolveTwoTest, FilterSetCases) {
  struct C {
    double a, b;
    int count;
    double v[3];
    int wantCount;
    double want0;
  } cases[] = {
      {1, -1, -1, {0, 1, 9}, 1, 1},    // interval [0, 1] cut to its upper end
      {-1, 0, -1, {0, 1, 9}, 1, 0},    // cut to its lower end
      {1, -2, -1, {0, 1, 9}, 0, 0},    // emptied
      {0, -1, -1, {0, 1, 9}, 0, 0},    // a = 0, b < 0 empties any set
      {0, -1, 2, {0, 1, 9}, 0, 0},
      {0, 0, 2, {3, 4, 9}, 2, 3},      // a = 0, b = 0 keeps any set
      {0, 0, -1, {3, 4, 9}, -1, 3},
      {1, -0.5, -1, {0, 1, 9}, -1, 0.5},
      {2, -1, 3, {0, 0.5, 1}, 2, 0.5},  // points: keep those with 2z - 1 >= 0
  };
  for (const C& c : cases) {
    int count = c.count;
    double v[3] = {c.v[0], c.v[1], c.v[2]};
    FilterSet(c.a, c.b, &count, v);
    EXPECT_EQ(count, c.wantCount) << c.a << " " << c.b;
    if (c.wantCount != 0) EXPECT_EQ(v[0], c.want0) << c.a << " " << c.b;
  }
}

TEST_F(SolveTwoTest, RemovePointAndClipLine) {
  int count = 3;
  double v[3] = {0, 0.5, 1};
  RemovePoint(0.3, 0.5, &count, 0.0, v);  // u is not at the bound: nothing
  EXPECT_EQ(count, 3);
  RemovePoint(0.0, 0.5, &count, 0.0, v);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 1);
  int interval = -1;
  RemovePoint(0.0, 0.0, &interval, 0.0, v);
  EXPECT_EQ(interval, -1);

  double xs[2], ys[2];
  // A rising line through the box: X - Y = 0 on [0, 1]^2.
  EXPECT_EQ(ClipLine(1, -1, 0, 0, 1, 0, 1, xs, ys), CLIP_LINE_SEGMENT);
  EXPECT_EQ(xs[0], 0);
  EXPECT_EQ(ys[0], 0);
  EXPECT_EQ(xs[1], 1);
  EXPECT_EQ(ys[1], 1);
  // It enters through the bottom and leaves through the top: X - 2Y - 0.25 = 0 ... Y = (X - .25)/2.
  EXPECT_EQ(ClipLine(1, -2, -0.25, 0, 1, 0, 1, xs, ys), CLIP_LINE_SEGMENT);
  EXPECT_DOUBLE_EQ(xs[0], 0.25);
  EXPECT_EQ(ys[0], 0);
  EXPECT_EQ(xs[1], 1);
  EXPECT_DOUBLE_EQ(ys[1], 0.375);
  // Touching one corner only: X + Y = 0 on [0, 1]^2.
  EXPECT_EQ(ClipLine(1, 1, 0, 0, 1, 0, 1, xs, ys), CLIP_LINE_CORNER);
  EXPECT_EQ(xs[0], 0);
  EXPECT_EQ(ys[0], 0);
  // Missing: X + Y + 1 = 0.
  EXPECT_EQ(ClipLine(1, 1, 1, 0, 1, 0, 1, xs, ys), CLIP_LINE_MISSES);
  // Unbounded box: the segment ends at the infinite corners.
  EXPECT_EQ(ClipLine(1, -1, 0, -INF, INF, -INF, INF, xs, ys), CLIP_LINE_SEGMENT);
  EXPECT_EQ(xs[0], -INF);
  EXPECT_EQ(ys[0], -INF);
  EXPECT_EQ(xs[1], INF);
  EXPECT_EQ(ys[1], INF);
}

}  // namespace
