// The conversion of small AMPL problems into square MCPs: sizes, start and
// bounds, F and the dense Jacobian at a point against values worked out by
// hand, the storage rules of the Jacobian, the element types, evaluation
// errors, wrong sizes and the debug listings.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ampl/nl_writer.h"
#include "ampl_reader.h"
#include "conversion.h"
#include "support/vectors.h"

namespace {

using tolmir_test::kInf;
using tolmir_test::NlConstraint;
using tolmir_test::NlProblem;
using tolmir_test::NlVariable;

// One fixture with its hand-worked MCP (default sideineq).  The variant
// with sideineq 4 drops the diagonal entries: F_k + z_k and J_kk + 1 for
// every column k of `diagonal`.
struct ConversionCase {
  std::string name;
  NlProblem problem;
  int n;
  int nnz;                            // with the diagonal entries
  std::vector<int> diagonal;          // columns with a diagonal entry -1
  std::vector<double> start, lower, upper;
  std::vector<double> point;          // where F and J are compared
  std::vector<double> f;              // F at point
  std::vector<std::vector<double>> J; // dense, J[row][column] at point
  std::vector<int> sideBounded;       // AMPL columns with an extra element
};

NlVariable Free(std::optional<double> start = {}) { return {-kInf, kInf, start, ""}; }

std::vector<ConversionCase> Cases() {
  std::vector<ConversionCase> cases;
  {
    // x0^2 + x1 = 3, x0 - x1 = 0: every row an equation, paired in order.
    ConversionCase c;
    c.name = "square_equations";
    c.problem.variables = {Free(1.0), Free(2.0)};
    c.problem.constraints = {{{{0, 0.0}, {1, 1.0}}, "o5\nv0\nn2", 3, 3},
                             {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0}};
    c.problem.nonlinearConstraints = 1;
    c.problem.nonlinearVariables = 1;
    c.n = 2;
    c.nnz = 4;
    c.start = {1, 2};
    c.lower = {-kInf, -kInf};
    c.upper = {kInf, kInf};
    c.point = {2, 5};
    c.f = {4 + 5 - 3, 2 - 5};
    c.J = {{4, 1}, {1, -1}};
    cases.push_back(c);
  }
  {
    // x0 + x1 = 2 in two variables: one filler row (F = 0) for x1.
    ConversionCase c;
    c.name = "filler_row";
    c.problem.variables = {Free(), Free()};
    c.problem.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 2, 2}};
    c.n = 2;
    c.nnz = 2;
    c.start = {0, 0};
    c.lower = {-kInf, -kInf};
    c.upper = {kInf, kInf};
    c.point = {3, -4};
    c.f = {3 - 4 - 2, 0};
    c.J = {{1, 1}, {0, 0}};
    cases.push_back(c);
  }
  {
    // x0 = 1, 2 x0 = 4 in one variable: one filler column, free, start 0,
    // empty, taken by the second equation.
    ConversionCase c;
    c.name = "filler_column";
    c.problem.variables = {Free(0.5)};
    c.problem.constraints = {{{{0, 1.0}}, "n0", 1, 1}, {{{0, 2.0}}, "n0", 4, 4}};
    c.n = 2;
    c.nnz = 2;
    c.start = {0.5, 0};
    c.lower = {-kInf, -kInf};
    c.upper = {kInf, kInf};
    c.point = {3, 7};
    c.f = {3 - 1, 6 - 4};
    c.J = {{1, 0}, {2, 0}};
    cases.push_back(c);
  }
  {
    // x + y >= 1 without partner (first), x - y = 0 (second): slack s in
    // [0, inf) with F = x + y - 1 - s; the equation takes x, a filler row y.
    ConversionCase c;
    c.name = "single_inequality";
    c.problem.variables = {Free(), Free()};
    c.problem.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 1, kInf},
                             {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0}};
    c.n = 3;
    c.nnz = 5;
    c.diagonal = {2};
    c.start = {0, 0, 0};
    c.lower = {-kInf, -kInf, 0};
    c.upper = {kInf, kInf, kInf};
    c.point = {2, 3, 0.5};
    c.f = {2 - 3, 0, 2 + 3 - 1 - 0.5};
    c.J = {{1, -1, 0}, {0, 0, 0}, {1, 1, -1}};
    cases.push_back(c);
  }
  {
    // x0 + 2 x1 <= 4 without partner (first), x0 - x1 = 0 (second): slack s
    // in (-inf, 0] with F = x0 + 2 x1 - 4 - s; the equation takes x0, a
    // filler row x1.
    ConversionCase c;
    c.name = "upper_inequality";
    c.problem.variables = {Free(), Free()};
    c.problem.constraints = {{{{0, 1.0}, {1, 2.0}}, "n0", -kInf, 4},
                             {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0}};
    c.n = 3;
    c.nnz = 5;
    c.diagonal = {2};
    c.start = {0, 0, 0};
    c.lower = {-kInf, -kInf, -kInf};
    c.upper = {kInf, kInf, 0};
    c.point = {2, 3, -0.5};
    c.f = {2 - 3, 0, 2 + 6 - 4 + 0.5};
    c.J = {{1, -1, 0}, {0, 0, 0}, {1, 2, -1}};
    cases.push_back(c);
  }
  {
    // 1 <= x0 + x1 <= 3 and x0 - x1 = 0: slacks s1 free, s2 in [1, 3]
    // starting at 2; F pair x0 + x1 - s2 and s1.
    ConversionCase c;
    c.name = "range";
    c.problem.variables = {Free(), Free()};
    c.problem.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 1, 3},
                             {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0}};
    c.n = 4;
    c.nnz = 6;
    c.start = {0, 0, 0, 2};
    c.lower = {-kInf, -kInf, -kInf, 1};
    c.upper = {kInf, kInf, kInf, 3};
    c.point = {1, 2, 4, 5};
    c.f = {1 - 2, 0, 1 + 2 - 5, 4};
    c.J = {{1, -1, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, -1}, {0, 0, 1, 0}};
    cases.push_back(c);
  }
  {
    // x0 in [0, 5] outside any condition, x0 + x1 = 4, x0 - 2 x1 = 1: x0
    // becomes free, side-bound columns p free and q in [0, 5] with
    // F_p = x0 - q, F_q = p; x0's column gets 1.0 in row p.
    ConversionCase c;
    c.name = "bounded_variable";
    c.problem.variables = {{0, 5, 1.0, "x0"}, Free()};
    c.problem.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 4, 4},
                             {{{0, 1.0}, {1, -2.0}}, "n0", 1, 1}};
    c.n = 4;
    c.nnz = 7;
    c.start = {1, 0, 0, 0};
    c.lower = {-kInf, -kInf, -kInf, 0};
    c.upper = {kInf, kInf, kInf, 5};
    c.point = {1, 2, 3, 4};
    c.f = {1 + 2 - 4, 1 - 4 - 1, 1 - 4, 3};
    c.J = {{1, 1, 0, 0}, {1, -2, 0, 0}, {1, 0, 0, -1}, {0, 0, 1, 0}};
    c.sideBounded = {0};
    cases.push_back(c);
  }
  {
    // x0 >= 1 and x1 <= 2 outside conditions, x0 + x1 = 1, x0 - x1 = 0:
    // side-bound columns p in [0, inf) with F_p = x0 - 1 - p and q in
    // (-inf, 0] with F_q = x1 - 2 - q.
    ConversionCase c;
    c.name = "one_sided_bounds";
    c.problem.variables = {{1, kInf, {}, "x0"}, {-kInf, 2, {}, "x1"}};
    c.problem.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 1, 1},
                             {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0}};
    c.n = 4;
    c.nnz = 8;
    c.diagonal = {2, 3};
    c.start = {0, 0, 0, 0};
    c.lower = {-kInf, -kInf, 0, -kInf};
    c.upper = {kInf, kInf, kInf, 0};
    c.point = {3, -1, 0.5, -2};
    c.f = {3 - 1 - 1, 3 + 1, 3 - 1 - 0.5, -1 - 2 + 2};
    c.J = {{1, 1, 0, 0}, {1, -1, 0, 0}, {1, 0, -1, 0}, {0, 1, 0, -1}};
    c.sideBounded = {0, 1};
    cases.push_back(c);
  }
  {
    // Complementarity conditions x0 + x1 - 1 _|_ x0 >= 0 and x1 - x0 _|_
    // x1 >= 0, the second written first; the constant -1 stays in the body.
    ConversionCase c;
    c.name = "complementarity";
    c.problem.variables = {{0, kInf, 0.25, "x0"}, {0, kInf, {}, "x1"}};
    NlConstraint second{{{0, -1.0}, {1, 1.0}}, "n0", 0, kInf, 1, "f1"};
    NlConstraint first{{{0, 1.0}, {1, 1.0}}, "n-1", 0, kInf, 0, "f0"};
    c.problem.constraints = {second, first};
    c.n = 2;
    c.nnz = 4;
    c.start = {0.25, 0};
    c.lower = {0, 0};
    c.upper = {kInf, kInf};
    c.point = {2, 3};
    c.f = {2 + 3 - 1, 3 - 2};
    c.J = {{1, 1}, {-1, 1}};
    cases.push_back(c);
  }
  return cases;
}

// The same case with sideineq 4: no diagonal entries.
ConversionCase WithoutDiagonal(ConversionCase c) {
  c.name += "_sideineq4";
  c.nnz -= static_cast<int>(c.diagonal.size());
  for (int k : c.diagonal) {
    c.f[k] += c.point[k];
    c.J[k][k] += 1.0;
  }
  c.diagonal.clear();
  return c;
}

struct Variant {
  ConversionCase c;
  int sideineq;
};

// Test names and messages show the case by its name.
void PrintTo(const Variant &v, std::ostream *os) { *os << v.c.name; }

std::vector<Variant> Variants() {
  std::vector<Variant> variants;
  for (const ConversionCase &c : Cases()) {
    variants.push_back({c, 1});
    variants.push_back({WithoutDiagonal(c), 4});
  }
  return variants;
}

// Arrays of one Jacobian evaluation.
struct Jacobian {
  explicit Jacobian(int n, int capacity)
      : nnz(capacity), colStart(n, -7), colLen(n, -7), row(capacity, -7), value(capacity, -7.0), f(n) {}
  int nnz;
  std::vector<int> colStart, colLen, row;
  std::vector<double> value, f;
};

class ConversionTest : public ::testing::TestWithParam<Variant> {
 protected:
  void TearDown() override { tolmir_test::FreeProblem(); }
};

TEST_P(ConversionTest, SizesStartBoundsFunctionAndJacobian) {
  const ConversionCase &c = GetParam().c;
  tolmir_test::LoadProblem(c.problem.Write(c.name), GetParam().sideineq);
  const MCP_Interface *mcp = Conversion_Interface();

  int n = 0, nnz = 0;
  mcp->problem_size(nullptr, &n, &nnz);
  ASSERT_EQ(n, c.n);
  EXPECT_EQ(nnz, c.nnz);

  std::vector<double> z(n, -9), l(n, -9), u(n, -9);
  mcp->bounds(nullptr, n, z.data(), l.data(), u.data());
  EXPECT_EQ(z, c.start);
  EXPECT_EQ(l, c.lower);
  EXPECT_EQ(u, c.upper);

  std::vector<double> f(n, -9);
  EXPECT_EQ(mcp->function_evaluation(nullptr, n, c.point.data(), f.data()), 0);
  EXPECT_EQ(f, c.f);

  // Extra capacity: the count returned must be the problem's, not the room.
  Jacobian J(n, nnz + 3);
  EXPECT_EQ(mcp->jacobian_evaluation(nullptr, n, c.point.data(), 1, J.f.data(), &J.nnz, J.colStart.data(),
                                     J.colLen.data(), J.row.data(), J.value.data()),
            0);
  EXPECT_EQ(J.nnz, c.nnz);
  EXPECT_EQ(J.f, c.f);
  const std::vector<double> dense =
      tolmir_test::Dense(n, J.colStart.data(), J.colLen.data(), J.row.data(), J.value.data());
  for (int r = 0; r < n; r++)
    for (int k = 0; k < n; k++) EXPECT_EQ(dense[k * n + r], c.J[r][k]) << "row " << r << " column " << k;

  // Storage: contiguous columns in order, strictly increasing rows in each,
  // a side-bounded variable's extra element last with value 1.0.
  int next = 1;
  for (int k = 0; k < n; k++) {
    EXPECT_EQ(J.colStart[k], next) << "column " << k;
    next += J.colLen[k];
    for (int e = J.colStart[k]; e < J.colStart[k] + J.colLen[k] - 1; e++)
      EXPECT_LT(J.row[e - 1], J.row[e]) << "column " << k;
  }
  EXPECT_EQ(next - 1, c.nnz);
  for (int j : c.sideBounded) {
    const int last = J.colStart[j] + J.colLen[j] - 2;
    EXPECT_EQ(J.value[last], 1.0) << "column " << j;
    EXPECT_GT(J.row[last], static_cast<int>(c.problem.constraints.size())) << "column " << j;
  }

  // A second call writes the values and the count, not the structure.
  const std::vector<int> colStart = J.colStart, colLen = J.colLen, row = J.row;
  std::fill(J.colStart.begin(), J.colStart.end(), -5);
  std::fill(J.row.begin(), J.row.end(), -5);
  std::fill(J.value.begin(), J.value.end(), -5.0);
  J.colStart = colStart;  // the solver keeps the structure it was given
  J.nnz = nnz + 3;
  EXPECT_EQ(mcp->jacobian_evaluation(nullptr, n, c.point.data(), 0, J.f.data(), &J.nnz, J.colStart.data(),
                                     J.colLen.data(), J.row.data(), J.value.data()),
            0);
  EXPECT_EQ(J.nnz, c.nnz);
  for (int e = 0; e < c.nnz; e++) EXPECT_EQ(J.row[e], -5) << "structure rewritten at " << e;
  J.row = row;
  EXPECT_EQ(tolmir_test::Dense(n, J.colStart.data(), J.colLen.data(), J.row.data(), J.value.data()), dense);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ConversionTest, ::testing::ValuesIn(Variants()),
                         [](const ::testing::TestParamInfo<Variant> &info) { return info.param.c.name; });

TEST(ConversionElementTypes, OnlyNonlinearElementsAreMarked) {
  // x0^2 + x1 = 3 (nonlinear in x0 only) and x0 - x1 = 0 (linear); the
  // variable x2 in [0, 1] adds driver elements.
  NlProblem p;
  p.variables = {Free(), Free(), {0, 1, {}, "x2"}};
  p.constraints = {{{{0, 0.0}, {1, 1.0}}, "o5\nv0\nn2", 3, 3},
                   {{{0, 1.0}, {1, -1.0}, {2, 1.0}}, "n0", 0, 0}};
  p.nonlinearConstraints = 1;
  p.nonlinearVariables = 1;
  tolmir_test::LoadProblem(p.Write("element_types"));
  int n = 0, nnz = 0;
  Conversion_Interface()->problem_size(nullptr, &n, &nnz);
  ASSERT_EQ(n, 5);
  ASSERT_EQ(nnz, 5 + 1 + 2);
  Jacobian J(n, nnz);
  std::vector<double> z(n, 1.0);
  Conversion_Interface()->jacobian_evaluation(nullptr, n, z.data(), 0, J.f.data(), &J.nnz, J.colStart.data(),
                                              J.colLen.data(), J.row.data(), J.value.data());
  std::vector<int> type(nnz, 7);
  Conversion_PresolveInterface()->jacobian_types(nullptr, nnz, type.data());
  for (int k = 0; k < n; k++)
    for (int e = J.colStart[k] - 1; e < J.colStart[k] - 1 + J.colLen[k]; e++)
      EXPECT_EQ(type[e], k == 0 && J.row[e] == 1 ? 1 : 0) << "column " << k << " row " << J.row[e];
  tolmir_test::FreeProblem();
}

// log(x0) = 0 and x0 + x1 = 3.
NlProblem LogProblem() {
  NlProblem p;
  p.variables = {Free(1.0), Free()};
  p.constraints = {{{{0, 0.0}}, "o43\nv0", 0, 0}, {{{0, 1.0}, {1, 1.0}}, "n0", 3, 3}};
  p.nonlinearConstraints = 1;
  p.nonlinearVariables = 1;
  return p;
}

TEST(ConversionEvaluation, UndefinedPointIsReportedAndTheRunGoesOn) {
  tolmir_test::LoadProblem(LogProblem().Write("log"));
  const MCP_Interface *mcp = Conversion_Interface();
  int n = 0, nnz = 0;
  mcp->problem_size(nullptr, &n, &nnz);
  ASSERT_EQ(n, 2);
  const double bad[2] = {-1.0, 0.0};
  std::vector<double> f(2, 0.0);
  EXPECT_EQ(mcp->function_evaluation(nullptr, n, bad, f.data()), 1);
  Jacobian J(n, nnz);
  EXPECT_GE(mcp->jacobian_evaluation(nullptr, n, bad, 1, J.f.data(), &J.nnz, J.colStart.data(), J.colLen.data(),
                                     J.row.data(), J.value.data()),
            1);
  // Still usable: at x0 = e, F = (1 - 0, e + 2 - 3).
  const double good[2] = {std::exp(1.0), 2.0};
  EXPECT_EQ(mcp->function_evaluation(nullptr, n, good, f.data()), 0);
  EXPECT_DOUBLE_EQ(f[0], 1.0);
  EXPECT_DOUBLE_EQ(f[1], std::exp(1.0) - 1.0);
  EXPECT_EQ(mcp->jacobian_evaluation(nullptr, n, good, 1, J.f.data(), &J.nnz, J.colStart.data(), J.colLen.data(),
                                     J.row.data(), J.value.data()),
            0);
  EXPECT_EQ(tolmir_test::Dense(n, J.colStart.data(), J.colLen.data(), J.row.data(), J.value.data()),
            (std::vector<double>{1.0 / std::exp(1.0), 1.0, 0.0, 1.0}));
  tolmir_test::FreeProblem();
}

// Calls one callback with a size the problem does not have.
void CallWithWrongSize(const std::string &stub, const std::string &which) {
  tolmir_test::LoadProblem(stub);
  const MCP_Interface *mcp = Conversion_Interface();
  std::vector<double> z(8, 1.0), l(8), u(8), f(8), value(16);
  std::vector<int> colStart(8), colLen(8), row(16);
  int nnz = 16;
  if (which == "bounds") mcp->bounds(nullptr, 3, z.data(), l.data(), u.data());
  if (which == "F") mcp->function_evaluation(nullptr, 1, z.data(), f.data());
  if (which == "sparse_struct") {
    nnz = 1;
    mcp->jacobian_evaluation(nullptr, 2, z.data(), 0, f.data(), &nnz, colStart.data(), colLen.data(), row.data(),
                             value.data());
  }
  if (which == "sparseJ") {
    mcp->jacobian_evaluation(nullptr, 2, z.data(), 0, f.data(), &nnz, colStart.data(), colLen.data(), row.data(),
                             value.data());
    mcp->jacobian_evaluation(nullptr, 5, z.data(), 0, f.data(), &nnz, colStart.data(), colLen.data(), row.data(),
                             value.data());
  }
}

TEST(ConversionDeathTest, WrongSizeEndsWithExitCode9) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string stub = LogProblem().Write("wrong_size");
  struct Row {
    const char *which;
    const char *message;
  } rows[] = {
      {"bounds", "Bad dimension argument 'n' to bounds: got 3, expected 2\nexiting . . .\n"},
      {"F", "Bad dimension argument 'n' to F: got 1, expected 2\nexiting . . .\n"},
      {"sparse_struct", "Bad dimension argument 'nnz' to sparse_struct: got 1, expected 3\nexiting . . .\n"},
      {"sparseJ", "Bad dimension argument 'n' to sparseJ: got 5, expected 2\nexiting . . .\n"},
  };
  for (const Row &r : rows)
    EXPECT_EXIT(CallWithWrongSize(stub, r.which), ::testing::ExitedWithCode(9), r.message) << r.which;
}

TEST(ConversionDebugListing, EachBitListsItsPart) {
  // x0 + x1 >= 1 without partner and x0 - x1 = 0 (the single_inequality
  // fixture) at the point (2, 3, 1).
  NlProblem p;
  p.variables = {Free(), Free()};
  p.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 1, kInf}, {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0}};
  const std::string stub = p.Write("debug");
  struct Row {
    int bits;
    const char *expected;
  } rows[] = {
      {1, "i\tz[i]\tlower[i]\tupper[i]\n0\t0\t-Infinity\tInfinity\n1\t0\t-Infinity\tInfinity\n"
          "2\t0\t0\tInfinity\n"},
      {2, "\nf = F(z):\ni\tz[i]\t\tf[i]\n0\t2\t-1\n1\t3\t0\n2\t1\t3\n"},
      {4, "\nz in sparseJ:\n0\t2\n1\t3\n2\t1\n\nJ in sparseJ:\n0\t1\n1\t1\n2\t-1\n3\t1\n4\t-1\n"},
      {8, "\nJacobian nonzeros:\ni\tcol[i]\trow[i]\n0\t0\t1\n1\t0\t3\n2\t1\t1\n3\t1\t3\n4\t2\t3\n"},
  };
  for (const Row &r : rows) {
    tolmir_test::LoadProblem(stub);
    Driver_Settings.debug = r.bits;
    const MCP_Interface *mcp = Conversion_Interface();
    std::vector<double> z(3), l(3), u(3), f(3), value(5);
    std::vector<int> colStart(3), colLen(3), row(5);
    const double point[3] = {2, 3, 1};
    int nnz = 5;
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    mcp->bounds(nullptr, 3, z.data(), l.data(), u.data());
    mcp->function_evaluation(nullptr, 3, point, f.data());
    mcp->jacobian_evaluation(nullptr, 3, point, 0, f.data(), &nnz, colStart.data(), colLen.data(), row.data(),
                             value.data());
    fflush(stdout);
    const std::string text = ::testing::internal::GetCapturedStdout();
    Driver_Settings.debug = 0;
    EXPECT_EQ(text, r.expected) << "bits " << r.bits;
    tolmir_test::FreeProblem();
  }
}

}  // namespace

namespace {

TEST(ConversionNames, FromTheNameFilesAndCutToTheBuffer) {
  NlProblem p;
  p.variables = {{-kInf, kInf, {}, "price"}, {0, kInf, {}, "quantity"}};
  p.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 2, 2, -1, "balance"},
                   {{{0, 1.0}, {1, -1.0}}, "n0", 0, kInf, 1, "supply"}};
  tolmir_test::LoadProblem(p.Write("names"));
  const MCP_Interface *mcp = Conversion_Interface();
  char buf[32];
  mcp->variable_name(nullptr, 2, buf, sizeof buf);
  EXPECT_STREQ(buf, "quantity");
  mcp->constraint_name(nullptr, 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "balance");
  mcp->variable_name(nullptr, 1, buf, 4);
  EXPECT_STREQ(buf, "pri");
  // Beyond ASL's own counts ASL answers with a marker text of its own.
  mcp->variable_name(nullptr, 3, buf, sizeof buf);
  EXPECT_STRNE(buf, "");
  tolmir_test::FreeProblem();
}

}  // namespace

namespace {

TEST(ConversionDeathTest, ClassifyingTwiceIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  NlProblem p;
  p.variables = {{0, 5, {}, "x0"}};
  p.constraints = {{{{0, 1.0}}, "n0", 1, 1}};
  const std::string stub = p.Write("twice");
  EXPECT_EXIT(
      {
        tolmir_test::LoadProblem(stub);
        Conversion_Classify();
      },
      ::testing::ExitedWithCode(1), "the problem is classified already");
}

}  // namespace
