// Residual and merit functions: the kernels, a table of components for
// every code at points on, inside and outside the bounds (reference values
// from the plain, unscaled formulas), norms and the worst index, the merit
// gradients against central differences, and the rejected codes.
#include "core/residual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "core/workspace.h"
#include "support/capture_output.h"
#include "support/mcp_fixture.h"
#include "support/vectors.h"

namespace {

// Marks an absent bound; the residual codes treat a variable with both bounds at this magnitude as
// free.
const double kInf = 1e20;

using tolmir_test::MakeVector;

// Evaluation with F and the dense Jacobian J (column-major, nonzeros stored).
Evaluation *MakeEvaluation(const std::vector<double> &F, const std::vector<double> &J) {
  const int n = (int)F.size();
  Evaluation *e = Evaluation_Create(n, n * n + 1);
  Evaluation_SetDimension(e, n);
  for (int i = 0; i < n; ++i) DenseVector_SetValue(Evaluation_GetF(e), i + 1, F[i]);
  SparseMatrix *A = Evaluation_GetJ(e);
  int k = 0;
  for (int c = 0; c < n; ++c) {
    // Column starts count from 1 and are recorded before the column's entries are added, so an
    // empty column gets the next free position and length 0. J = {1, 3, 2, 4} gives starts 1, 3,
    // lengths 2, 2 and rows 1, 2, 1, 2.
    A->col->data[c] = k + 1;
    for (int r = 0; r < n; ++r) {
      double v = J.empty() ? 0.0 : J[(size_t)c * n + r];
      // Zeros are not stored, not even on the diagonal.
      if (v == 0.0) continue;
      A->row->data[k] = r + 1;
      A->data->data[k] = v;
      ++k;
    }
    A->len->data[c] = k + 1 - A->col->data[c];
  }
  Evaluation_SetNonzeros(e, k);
  return e;
}

class ResidualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GeneralOptions_SetDefaults();
    // The merit gradient keeps intermediate vectors in the global workspace. These sizes cover the
    // largest problem here, six variables with 36 Jacobian entries.
    Workspace_Create(8, 64);
  }
  void TearDown() override { Workspace_Destroy(); }
};

// ---- Kernels ---------------------------------------------------------------

TEST_F(ResidualTest, KernelsAreScaledAndVanishBelowTheFloor) {
  EXPECT_DOUBLE_EQ(Safe_Hypot(3, 4), 5);
  // Squaring 1e300 directly would overflow to infinity, so the kernel has to scale first.
  EXPECT_DOUBLE_EQ(Safe_Hypot(1e300, 1e300), std::sqrt(2.0) * 1e300);  // no overflow
  // sqrt(9 + 16) - 7 = -2; with a = -3 the sum is 1 and the result is 5 - 1 = 4. The value is 0
  // when one argument is 0 and the other is not negative.
  EXPECT_DOUBLE_EQ(Fischer_Burmeister(3, 4), -2);
  EXPECT_DOUBLE_EQ(Fischer_Burmeister(-3, 4), 4);
  EXPECT_DOUBLE_EQ(Fischer_Burmeister(0, 5), 0);
  EXPECT_DOUBLE_EQ(Fischer_Burmeister(5, 0), 0);
  // No cancellation: sqrt(a^2 + b^2) - a - b = -2ab / (a + b + sqrt(...)).
  EXPECT_NEAR(Fischer_Burmeister(1e8, 1e-8), -1e-8, 1e-20);
  // The penalty subtracts (1 - 0.8) * 3 * 4, so the value is -1.6 - 2.4 = -4. It applies when both
  // arguments are positive; the next check, with a = -3, has no such term.
  EXPECT_DOUBLE_EQ(Penalized_Fischer_Burmeister(3, 4, 0.8), 0.8 * -2 + -0.2 * 12);
  EXPECT_DOUBLE_EQ(Penalized_Fischer_Burmeister(-3, 4, 0.8), 0.8 * 4);
  // |a| + |b| <= 2^-52: exactly 0, the penalty term included.
  const double tiny = std::ldexp(1.0, -54);
  EXPECT_EQ(Safe_Hypot(tiny, tiny), 0.0);
  EXPECT_EQ(Fischer_Burmeister(tiny, -tiny), 0.0);
  EXPECT_EQ(Penalized_Fischer_Burmeister(tiny, tiny, 0.5), 0.0);
  // 1e-15 lies above the floor of about 2.2e-16, so a small violation is still seen.
  EXPECT_NE(Fischer_Burmeister(-1e-15, 0), 0.0);
}

// ---- Components of every code ------------------------------------------------

struct ComponentCase {
  const char *point;
  double l, u, x, F;
  // Per code 0..7: the component's magnitude (one- and infinity-norm) and
  // its two-norm (differs from the magnitude for code 4 only).
  struct {
    // For code 4 a component can consist of two parts, which the one-norm adds and the two-norm
    // squares separately.
    double magnitude, twoNorm;
  } expected[8];
};

// Two rows worked out. "Lower bound only, inside" has x - l = 3 and F = 4: code 0 gives F = 4,
// code 1 the Fischer-Burmeister value 2, code 2 the penalized 0.8 * 2 + 0.2 * 12 = 4, code 3
// min(3, 4) = 3 and code 4 the product 12. "Box, above the upper bound" has the parts 12 and 2 for
// code 4, hence 14 against sqrt(144 + 4) = 12.1655.
const ComponentCase kComponents[] = {
      {"lower bound only, at the bound", 0.0, 1e20, 0.0, 3.0,
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"lower bound only, inside", 0.0, 1e20, 3.0, 4.0,
       {{4, 4}, {2, 2}, {3.9999999999999996, 3.9999999999999996}, {3, 3}, {12, 12}, {3.9999999999999996, 3.9999999999999996}, {2, 2}, {2, 2}}},
      {"box, below the lower bound", 0.0, 10.0, -1.0, 2.0,
       {{2, 2}, {1.2183851957523455, 1.2183851957523455}, {1.2663211607170697, 1.2663211607170697}, {1, 1}, {1, 1}, {0.97470815660187649, 0.97470815660187649}, {1, 1}, {1, 1}}},
      {"box, inside", 0.0, 10.0, 4.0, -3.0,
       {{3, 3}, {2.9018209280638958, 2.9018209280638958}, {8.1804536797102845, 8.1804536797102845}, {3, 3}, {1.6363636363636362, 1.6363636363636362}, {2.6487294697238437, 2.6487294697238437}, {2.2917960675006306, 2.2917960675006306}, {2.2917960675006306, 2.2917960675006306}}},
      {"upper bound only, at the bound", -1e20, 5.0, 5.0, -2.0,
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"free", -1e20, 1e20, 1.0, -7.0,
       {{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}}},
      {"box, above the upper bound", 0.0, 10.0, 12.0, 1.0,
       {{1, 1}, {4.1434590753367555, 4.1434590753367555}, {3.4787599278425692, 3.4787599278425692}, {2, 2}, {14, 12.165525060596439}, {5.7147672602694044, 5.7147672602694044}, {2.2177783819399801, 2.2177783819399801}, {2.194473398707494, 2.194473398707494}}},
      {"upper bound only, inside, F > 0", -1e20, 5.0, 2.0, 3.0,
       {{3, 3}, {4.2426406871192848, 4.2426406871192848}, {3.3941125496954281, 3.3941125496954281}, {3, 3}, {3, 3}, {3.9941125496954282, 3.9941125496954282}, {3, 3}, {3, 3}}},
      {"box, at the upper bound, F < 0", -2.0, 10.0, 10.0, -4.0,
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"box, at the lower bound, F < 0", 0.0, 10.0, 0.0, -2.0,
       {{2, 2}, {3.603921945628862, 3.603921945628862}, {10.883137556503089, 10.883137556503089}, {2, 2}, {1.8181818181818181, 1.8181818181818181}, {3.2467739201394537, 3.2467739201394537}, {1.801960972814431, 1.801960972814431}, {1.801960972814431, 1.801960972814431}}},
};

TEST_F(ResidualTest, ComponentTableForEveryCode) {
  for (const ComponentCase &c : kComponents) {
    for (int code = 0; code <= 7; ++code) {
      SCOPED_TRACE(::testing::Message() << c.point << ", code " << code);
      DenseVector *l = MakeVector({c.l}), *u = MakeVector({c.u}), *x = MakeVector({c.x});
      Evaluation *e = MakeEvaluation({c.F}, {});
      // Starting at -1, a value no norm can take, shows a result that was never written.
      double one = -1, two = -1, inf = -1;
      int index = -1;
      MCP_Residual_FFunction(nullptr, code, RESIDUAL_NORM_ONE, l, u, x, e, &one, &index);
      MCP_Residual_FFunction(nullptr, code, RESIDUAL_NORM_TWO, l, u, x, e, &two, &index);
      MCP_Residual_FFunction(nullptr, code, RESIDUAL_NORM_INFINITY, l, u, x, e, &inf, &index);
      const double m = c.expected[code].magnitude, t = c.expected[code].twoNorm;
      // The tolerance is absolute for magnitudes below 1 and relative above.
      EXPECT_NEAR(one, m, 1e-14 * std::max(1.0, m));
      EXPECT_NEAR(inf, m, 1e-14 * std::max(1.0, m));
      EXPECT_NEAR(two, t, 1e-14 * std::max(1.0, t));
      // The index counts from 1 and is 1 here even where the component is 0.
      EXPECT_EQ(index, 1);
      double merit = -1;
      MCP_Merit_Function(nullptr, code, l, u, x, e, &merit);
      // The merit is half the squared two-norm, so for code 4 it follows twoNorm, not the
      // magnitude.
      EXPECT_NEAR(merit, 0.5 * t * t, 1e-13 * std::max(1.0, t * t));
      DenseVector_Destroy(l);
      DenseVector_Destroy(u);
      DenseVector_Destroy(x);
      Evaluation_Destroy(e);
    }
  }
}

TEST_F(ResidualTest, NormalMapZeroOnlyExactlyAtTheBound) {
  // The smallest positive double, so any tolerance in the comparison with the bound would make
  // component 2 vanish too.
  const double above = std::nextafter(0.0, 1.0);
  DenseVector *l = MakeVector({0, 0}), *u = MakeVector({kInf, kInf}), *x = MakeVector({0, above});
  Evaluation *e = MakeEvaluation({3, 3}, {});
  double r;
  int index;
  MCP_Residual_FFunction(nullptr, RESIDUAL_NORMAL_MAP, RESIDUAL_NORM_ONE, l, u, x, e, &r, &index);
  EXPECT_EQ(r, 3.0);  // component 1 is 0, component 2 is F
  EXPECT_EQ(index, 2);
  DenseVector_Destroy(l);
  DenseVector_Destroy(u);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
}

TEST_F(ResidualTest, NormsWorstIndexAndEdgeCases) {
  // Free variables: every Fischer-Burmeister code gives |F_i|.
  DenseVector *l = MakeVector({-kInf, -kInf, -kInf, -kInf});
  DenseVector *u = MakeVector({kInf, kInf, kInf, kInf});
  DenseVector *x = MakeVector({0, 0, 0, 0});
  // The sums to expect are 1 + 5 + 5 + 2 = 13 and 1 + 25 + 25 + 4 = 55; components 2 and 3 tie at
  // 5.
  Evaluation *e = MakeEvaluation({1, -5, 5, 2}, {});
  for (int code : {1, 2, 5, 6, 7}) {
    double r;
    int index;
    MCP_Residual_FFunction(nullptr, code, RESIDUAL_NORM_ONE, l, u, x, e, &r, &index);
    EXPECT_DOUBLE_EQ(r, 13) << code;
    MCP_Residual_FFunction(nullptr, code, RESIDUAL_NORM_TWO, l, u, x, e, &r, &index);
    EXPECT_DOUBLE_EQ(r, std::sqrt(55.0)) << code;
    MCP_Residual_FFunction(nullptr, code, RESIDUAL_NORM_INFINITY, l, u, x, e, &r, &index);
    EXPECT_EQ(r, 5) << code;
    EXPECT_EQ(index, 2) << code;  // ties keep the lowest index
  }
  // A NaN never replaces the worst index.
  DenseVector_SetValue(Evaluation_GetF(e), 1, std::numeric_limits<double>::quiet_NaN());
  DenseVector_SetValue(Evaluation_GetF(e), 2, 1);
  DenseVector_SetValue(Evaluation_GetF(e), 3, 4);
  double r;
  int index;
  MCP_Residual_FFunction(nullptr, RESIDUAL_NORMAL_MAP, RESIDUAL_NORM_INFINITY, l, u, x, e, &r,
                         &index);
  // The NaN in component 1 is the starting worst value. Comparisons with NaN are false, so the 4
  // in component 3 does not replace it.
  EXPECT_EQ(index, 1);
  DenseVector_SetValue(Evaluation_GetF(e), 1, 0.5);
  DenseVector_SetValue(Evaluation_GetF(e), 2, std::numeric_limits<double>::quiet_NaN());
  MCP_Residual_FFunction(nullptr, RESIDUAL_NORMAL_MAP, RESIDUAL_NORM_INFINITY, l, u, x, e, &r,
                         &index);
  // F is now (0.5, NaN, 4, 2): the NaN does not displace 0.5, and the 4 in component 3 then does.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(r, 4);
  // A norm code outside 0..2 leaves the residual as it was, the index is written.
  r = 42;
  index = -1;
  MCP_Residual_FFunction(nullptr, RESIDUAL_NORMAL_MAP, 3, l, u, x, e, &r, &index);
  EXPECT_EQ(r, 42);
  EXPECT_EQ(index, 3);
  // Empty problem: 0 and index 0.
  DenseVector_SetSize(l, 0);
  r = -1;
  MCP_Residual_FFunction(nullptr, RESIDUAL_FISCHER, RESIDUAL_NORM_TWO, l, u, x, e, &r, &index);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(index, 0);
  DenseVector_Destroy(l);
  DenseVector_Destroy(u);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
}

// ---- Merit gradients ----------------------------------------------------------

// A small random MCP: F(x) = A x + c .* x.^3 + q, with free, lower-bounded,
// upper-bounded and boxed variables.
struct RandomMcp {
  // The bound lists in the constructor have six elements each and have to change together with n.
  int n = 6;
  std::vector<double> A, c, q, l, u;
  explicit RandomMcp(std::mt19937 &rng) {
    std::uniform_real_distribution<double> d(-1, 1);
    A.resize((size_t)n * n);
    for (double &a : A) a = d(rng);
    c.resize(n);
    q.resize(n);
    // The cubic coefficients are kept to 0.3 in magnitude. Each cubic term depends on its own
    // variable alone, so it adds to the diagonal of the Jacobian and nowhere else.
    for (int i = 0; i < n; ++i) c[i] = 0.3 * d(rng), q[i] = d(rng);
    // By variable: free, lower bound -1, upper bound 2, box 0..3, box -2..1, lower bound 0.5.
    l = {-kInf, -1, -kInf, 0, -2, 0.5};
    u = {kInf, kInf, 2, 3, 1, kInf};
  }
  std::vector<double> F(const std::vector<double> &x) const {
    std::vector<double> f(n);
    for (int r = 0; r < n; ++r) {
      f[r] = q[r] + c[r] * x[r] * x[r] * x[r];
      // A is stored by columns, so A[k * n + r] is row r of column k, the layout MakeEvaluation
      // expects.
      for (int k = 0; k < n; ++k) f[r] += A[(size_t)k * n + r] * x[k];
    }
    return f;
  }
  std::vector<double> J(const std::vector<double> &x) const {
    std::vector<double> j = A;
    for (int i = 0; i < n; ++i) j[(size_t)i * n + i] += 3 * c[i] * x[i] * x[i];
    return j;
  }
};

// The merit function reads F from the evaluation it is given, so a shifted point needs a new
// evaluation; without one the differences would miss the change in F.
double Merit(int code, const RandomMcp &p, const std::vector<double> &x) {
  DenseVector *l = MakeVector(p.l), *u = MakeVector(p.u), *xv = MakeVector(x);
  Evaluation *e = MakeEvaluation(p.F(x), p.J(x));
  double m;
  MCP_Merit_Function(nullptr, code, l, u, xv, e, &m);
  DenseVector_Destroy(l);
  DenseVector_Destroy(u);
  DenseVector_Destroy(xv);
  Evaluation_Destroy(e);
  return m;
}

TEST_F(ResidualTest, MeritGradientsAgreeWithCentralDifferences) {
  // A fixed seed repeats the same problems on each run with a given standard library.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> d(-1, 1);
  int checkedPoints = 0;
  // Points near a kink are skipped, so up to 400 trials are allowed to collect 12 usable ones.
  for (int trial = 0; trial < 400 && checkedPoints < 12; ++trial) {
    RandomMcp p(rng);
    std::vector<double> x(p.n);
    for (int i = 0; i < p.n; ++i) {
      // The range reaches 1.5 beyond each finite bound, so points outside the box occur too: the
      // box 0..3 is sampled from -1.5 to 4.5. A missing bound is replaced by -3 or 3.
      double lo = p.l[i] == -kInf ? -3 : p.l[i] - 1.5;
      double hi = p.u[i] == kInf ? 3 : p.u[i] + 1.5;
      x[i] = lo + (hi - lo) * (0.5 + 0.5 * d(rng));
    }
    // Keep away from the kinks: bounds and F_i = 0.
    std::vector<double> f = p.F(x);
    // The margin of 0.05 is far wider than the step of 1e-6 used below. Both shifted points
    // therefore stay on the same side of each bound, where the merit is smooth and a central
    // difference is meaningful.
    bool smooth = true;
    for (int i = 0; i < p.n; ++i) {
      if (std::fabs(f[i]) < 0.05) smooth = false;
      if (p.l[i] != -kInf && std::fabs(x[i] - p.l[i]) < 0.05) smooth = false;
      if (p.u[i] != kInf && std::fabs(x[i] - p.u[i]) < 0.05) smooth = false;
    }
    if (!smooth) continue;
    ++checkedPoints;
    // The codes whose merit function has a gradient; MCP_DMerit_Function ends the process for 0, 3
    // and 4.
    for (int code : {1, 2, 5, 6, 7}) {
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " code " << code);
      DenseVector *l = MakeVector(p.l), *u = MakeVector(p.u), *xv = MakeVector(x);
      Evaluation *e = MakeEvaluation(f, p.J(x));
      DenseVector *g = DenseVector_Create(p.n);
      double merit = -1;
      MCP_DMerit_Function(nullptr, code, l, u, xv, e, &merit, g);
      // The gradient routine also returns the merit value, which has to agree with the plain merit
      // function.
      EXPECT_NEAR(merit, Merit(code, p, x), 1e-13 * std::max(1.0, merit));
      // The routine sets the size of g itself; Create gave it just the capacity. Reading the
      // components below depends on this size.
      ASSERT_EQ(DenseVector_GetSize(g), p.n);
      // The error of a central difference shrinks with h squared, while rounding grows as h gets
      // smaller; this step leaves both well under the tolerance of 1e-6.
      const double h = 1e-6;
      for (int j = 0; j < p.n; ++j) {
        std::vector<double> xp = x, xm = x;
        xp[j] += h;
        xm[j] -= h;
        double fd = (Merit(code, p, xp) - Merit(code, p, xm)) / (2 * h);
        double gj = DenseVector_Value(g, j + 1);
        EXPECT_NEAR(gj, fd, 1e-6 * std::max(1.0, std::fabs(fd))) << "component " << j + 1;
      }
      DenseVector_Destroy(g);
      DenseVector_Destroy(l);
      DenseVector_Destroy(u);
      DenseVector_Destroy(xv);
      Evaluation_Destroy(e);
    }
  }
  // Guards against a test that passes because nearly all points were skipped.
  EXPECT_GE(checkedPoints, 12);
}

TEST_F(ResidualTest, DegenerateIndexUsesTheDirectionInsteadOfAZeroNorm) {
  // Variable 1 at its lower bound with F_1 = 0; variable 2 free.
  DenseVector *l = MakeVector({0, -kInf}), *u = MakeVector({kInf, kInf}), *x = MakeVector({0, 1});
  Evaluation *e = MakeEvaluation({0, 2}, {1, 3, 2, 4});  // J = [1 2; 3 4]
  DenseVector *g = DenseVector_Create(2);
  double merit;
  MCP_DMerit_Function(nullptr, RESIDUAL_FISCHER, l, u, x, e, &merit, g);
  EXPECT_EQ(merit, 2.0);  // 0.5 * (0^2 + 2^2)
  // phi = (0, -2), Db_2 = -1: gradient = J' (0, 2) = (6, 8).
  EXPECT_DOUBLE_EQ(DenseVector_Value(g, 1), 6);
  EXPECT_DOUBLE_EQ(DenseVector_Value(g, 2), 8);
  // z = e_1, s = J z = (1, 3), T = hypot(1, 1): Da_1 = Db_1 = 1 / sqrt(2) - 1.
  EXPECT_DOUBLE_EQ(DenseVector_Value(Workspace_GetMeritVector2(), 1), 1 / std::sqrt(2.0) - 1);
  EXPECT_DOUBLE_EQ(DenseVector_Value(Workspace_GetMeritVector3(), 1), 1 / std::sqrt(2.0) - 1);
  // The integer vector marks index 1 as degenerate.
  EXPECT_EQ(IDenseVector_Value(Workspace_GetMeritIntVector1(), 1), 1);
  DenseVector_Destroy(l);
  DenseVector_Destroy(u);
  DenseVector_Destroy(x);
  DenseVector_Destroy(g);
  Evaluation_Destroy(e);
}

TEST_F(ResidualTest, BoundMeasureComponentOfZeroContributesNothing) {
  // l = u = x with |F| > eps: the component is 0; its partials would divide by 0.
  for (double F : {5.0, -5.0}) {
    // Variable 1 is fixed at 1 and sits on both bounds; variable 2 lies in the middle of its box
    // 0..4, with distance 2 to the lower bound.
    DenseVector *l = MakeVector({1, 0}), *u = MakeVector({1, 4}), *x = MakeVector({1, 2});
    Evaluation *e = MakeEvaluation({F, 3}, {2, 1, 0, 1});  // J = [2 0; 1 1]
    DenseVector *g = DenseVector_Create(2);
    double merit;
    MCP_DMerit_Function(nullptr, RESIDUAL_FISCHER_BOUND_MEASURE, l, u, x, e, &merit, g);
    // Component 2 strictly inside with F = 3: m = -phi(2, 3), Da = 1 - 2/M,
    // Db = 1 - 3/M, M = sqrt(13); gradient = J' (Db m e_2) + Da m e_2.
    const double M = std::sqrt(13.0), m2 = -(M - 5), Da = 1 - 2 / M, Db = 1 - 3 / M;
    EXPECT_NEAR(merit, 0.5 * m2 * m2, 1e-15) << F;
    // A contribution from component 1 would enter here through its Jacobian entry 2. The expected
    // value is about 0.168 * 1.394 = 0.234 for both signs of F.
    EXPECT_NEAR(DenseVector_Value(g, 1), 1 * Db * m2, 1e-15) << F;
    EXPECT_NEAR(DenseVector_Value(g, 2), 1 * Db * m2 + Da * m2, 1e-15) << F;
    DenseVector_Destroy(l);
    DenseVector_Destroy(u);
    DenseVector_Destroy(x);
    DenseVector_Destroy(g);
    Evaluation_Destroy(e);
  }
}

TEST_F(ResidualTest, ObjectiveTermIsBlendedIntoValueAndGradient) {
  MCP *mcp = MCP_Create(2, 4);
  NLP_Interface nlp;
  // No callback is provided. The two merit functions use the record's presence, while the value
  // and gradient come from the MCP fields filled in below.
  std::memset(&nlp, 0, sizeof nlp);
  MCP_SetNLPInterface(mcp, &nlp);
  mcp->nlpValue = 10;
  DenseVector_Zero(mcp->nlpGradient, 2);
  DenseVector_SetValue(mcp->nlpGradient, 1, 1);
  DenseVector_SetValue(mcp->nlpGradient, 2, -2);
  DenseVector *l = MakeVector({-kInf, -kInf}), *u = MakeVector({kInf, kInf}), *x = MakeVector({0, 0});
  Evaluation *e = MakeEvaluation({3, 4}, {1, 0, 0, 1});
  double merit;
  MCP_Merit_Function(mcp, RESIDUAL_FISCHER, l, u, x, e, &merit);
  // The residual part is 0.5 * (9 + 16) = 12.5, so the blend is 3 + 8.75 = 11.75.
  EXPECT_DOUBLE_EQ(merit, 0.3 * 10 + 0.7 * 12.5);
  DenseVector *g = DenseVector_Create(2);
  MCP_DMerit_Function(mcp, RESIDUAL_FISCHER, l, u, x, e, &merit, g);
  EXPECT_DOUBLE_EQ(merit, 0.3 * 10 + 0.7 * 12.5);
  // Residual gradient J' (Db .* phi) = (3, 4); blended 0.7 * g + 0.3 * nlp.
  EXPECT_DOUBLE_EQ(DenseVector_Value(g, 1), 0.7 * 3 + 0.3 * 1);
  EXPECT_DOUBLE_EQ(DenseVector_Value(g, 2), 0.7 * 4 + 0.3 * -2);
  MCP_SetNLPInterface(mcp, nullptr);
  MCP_Merit_Function(mcp, RESIDUAL_FISCHER, l, u, x, e, &merit);
  // nlpValue is still 10, but without the record the merit is the pure residual again.
  EXPECT_DOUBLE_EQ(merit, 12.5);
  DenseVector_Destroy(g);
  DenseVector_Destroy(l);
  DenseVector_Destroy(u);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
}

TEST_F(ResidualTest, NormalMapPointReplacesOnlyTheTwoBoundCases) {
  MCP *mcp = MCP_Create(4, 4);
  // The bounds are written into the MCP directly, since MCP_NormalMap_Point takes them from there
  // and not as arguments.
  DenseVector_Fill(mcp->l, 4, 0.0);
  DenseVector_Fill(mcp->u, 4, 5.0);
  DenseVector *x = MakeVector({-1, 5, 5, 2});
  Evaluation *e = MakeEvaluation({2, -3, 3, 7}, {});
  DenseVector *z = DenseVector_Create(4);
  MCP_NormalMap_Point(mcp, z, x, e);
  ASSERT_EQ(DenseVector_GetSize(z), 4);
  EXPECT_EQ(DenseVector_Value(z, 1), 0 - 2);  // at/below l with F > 0
  EXPECT_EQ(DenseVector_Value(z, 2), 5 + 3);  // at u with F < 0
  EXPECT_EQ(DenseVector_Value(z, 3), 5);      // at u with F > 0: x
  EXPECT_EQ(DenseVector_Value(z, 4), 2);      // inside: x
  DenseVector_Destroy(x);
  DenseVector_Destroy(z);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
}

// ---- Codes ------------------------------------------------------------------

TEST_F(ResidualTest, PredicatesClassifyTheMeritCodes) {
  // One entry per code 0..8. Codes 3, 4 and 5 end the process in these predicates and are covered
  // by RejectedCodesEndWithTheirMessages. Code 0 is not differentiable, yet both searches accept
  // it.
  const int differentiable[9] = {0, 1, 1, -1, -1, -1, 1, 1, 1};  // -1: Error
  for (int code = 0; code <= 8; ++code) {
    if (differentiable[code] < 0) continue;
    EXPECT_EQ(Is_Differentiable(code), differentiable[code]) << code;
    EXPECT_EQ(Is_Linesearchable(code), 1) << code;
    EXPECT_EQ(Is_Arcsearchable(code), 1) << code;
  }
}

// The expected text includes the number printed in parentheses after the module name, so a change
// to the numbers the solver reports has to be carried into the tables below. Each text brings its
// own newline and the error report adds another.
std::string ErrorText(int line, const char *function, const char *text) {
  return tolmir_test::ExactRegex(std::string("  ** SOLVER ERROR **\nResidual(") +
                                 std::to_string(line) + "): " + function + ": " + text + "\n");
}

TEST_F(ResidualTest, RejectedCodesEndWithTheirMessages) {
  DenseVector *l = MakeVector({0}), *u = MakeVector({1}), *x = MakeVector({0.5});
  Evaluation *e = MakeEvaluation({1}, {1});
  double r;
  int index;
  // Code 8 has a message of its own; anything else outside 0..7 counts as invalid.
  struct {
    int code;
    int line;
    const char *text;
  } residualCases[] = {{8, 595, "Ulbrich not implemented yet.\n"},
                       {9, 598, "Invalid residual function used.\n"},
                       {-1, 598, "Invalid residual function used.\n"}};
  for (const auto &c : residualCases) {
    // The statement runs in a child process, and EXPECT_EXIT compares what that child writes to
    // standard error. StatusToStderr is therefore called inside the statement, ahead of the
    // function under test.
    EXPECT_EXIT(
        {
          tolmir_test::StatusToStderr();
          MCP_Residual_FFunction(nullptr, c.code, 0, l, u, x, e, &r, &index);
        },
        ::testing::ExitedWithCode(255), ErrorText(c.line, "MCP_Residual_FFunction", c.text))
        << c.code;
    // The merit function obtains its value through the residual function, so the message names
    // MCP_Residual_FFunction here as well.
    EXPECT_EXIT(
        {
          tolmir_test::StatusToStderr();
          MCP_Merit_Function(nullptr, c.code, l, u, x, e, &r);
        },
        ::testing::ExitedWithCode(255), ErrorText(c.line, "MCP_Residual_FFunction", c.text))
        << c.code;
  }
  DenseVector *g = DenseVector_Create(1);
  // Codes 0, 3 and 4 have a residual but no gradient. Codes 9 and -2 get the same message, as the
  // gradient routine has no separate one for invalid codes.
  struct {
    int code;
    int line;
    const char *text;
  } gradientCases[] = {{8, 1952, "Ulbrich not implemented yet.\n"},
                       {0, 1955, "merit function not differentiable.\n"},
                       {3, 1955, "merit function not differentiable.\n"},
                       {4, 1955, "merit function not differentiable.\n"},
                       {9, 1955, "merit function not differentiable.\n"},
                       {-2, 1955, "merit function not differentiable.\n"}};
  for (const auto &c : gradientCases) {
    EXPECT_EXIT(
        {
          tolmir_test::StatusToStderr();
          MCP_DMerit_Function(nullptr, c.code, l, u, x, e, &r, g);
        },
        ::testing::ExitedWithCode(255), ErrorText(c.line, "MCP_DMerit_Function", c.text))
        << c.code;
  }
  // Code 5 is rejected by the predicates although MCP_DMerit_Function computes its gradient; the
  // two sets of accepted codes are not the same.
  for (int code : {3, 4, 5, 9, -1}) {
    EXPECT_EXIT(
        {
          tolmir_test::StatusToStderr();
          Is_Differentiable(code);
        },
        ::testing::ExitedWithCode(255),
        ErrorText(1985, "Is_Differentiable", "Invalid merit function.\n"))
        << code;
    EXPECT_EXIT(
        {
          tolmir_test::StatusToStderr();
          Is_Linesearchable(code);
        },
        ::testing::ExitedWithCode(255),
        ErrorText(2004, "Is_Linesearchable", "Invalid merit function.\n"))
        << code;
    EXPECT_EXIT(
        {
          tolmir_test::StatusToStderr();
          Is_Arcsearchable(code);
        },
        ::testing::ExitedWithCode(255),
        ErrorText(2023, "Is_Arcsearchable", "Invalid merit function.\n"))
        << code;
  }
  DenseVector_Destroy(g);
  DenseVector_Destroy(l);
  DenseVector_Destroy(u);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
}

}  // namespace
