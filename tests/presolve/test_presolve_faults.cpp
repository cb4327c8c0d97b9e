// The presolve on the reduced fault cases of the differential tests: small
// affine problems on which the solve without the presolve succeeds.  With
// the presolve each must still be solved, judged by the residual of the
// original problem computed here, without ending the process and within a
// bounded time.  The data live in the shared test data; the tests skip
// when it is absent.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "presolve/presolve_child_solve.h"

namespace {

using presolve_test::ChildSolve;
using presolve_test::Describe;
using presolve_test::SolveInChild;

// The accuracy every solve here is asked for (the default
// convergence_tolerance).
const double kTolerance = 1e-6;

std::string DataDir() { return std::string(TOLMIR_TESTDATA_DIR) + "/presolve-faults"; }

struct FaultCase {
  const char *file;
  std::vector<std::string> options;  // on top of the defaults
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.file; }

class PresolveFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PresolveFaultTest, SolvedWithAndWithoutThePresolve) {
  const FaultCase &c = GetParam();
  lcp_oracle::BoxLcp p;
  std::vector<double> start;
  const std::string path = DataDir() + "/" + c.file;
  if (!presolve_test::ReadFaultCase(path, &p, &start)) GTEST_SKIP() << "no data at " << path;

  std::vector<std::string> off = c.options;
  off.push_back("presolve no");
  const ChildSolve reference = SolveInChild(p, off, 10.0, start);
  ASSERT_TRUE(reference.returned && reference.code == 1 && reference.residual <= kTolerance)
      << "without the presolve: " << Describe(reference);

  const ChildSolve s = SolveInChild(p, c.options, 10.0, start);
  ASSERT_TRUE(s.returned) << Describe(s);
  EXPECT_EQ(s.code, 1) << Describe(s);
  EXPECT_LE(s.residual, kTolerance) << Describe(s);
}

const std::vector<std::string> kImplied = {"presolve_implied yes"};
const std::vector<std::string> kTighten = {"presolve_implied yes", "presolve_tighten yes"};

INSTANTIATE_TEST_SUITE_P(
    Cases, PresolveFaultTest,
    ::testing::Values(FaultCase{"dupzerocol.txt", {}}, FaultCase{"crash-2var.txt", {}},
                      FaultCase{"bound_incorrect.txt", {}}, FaultCase{"zero_row_tol.txt", {}},
                      FaultCase{"lift-def-612.txt", {}}, FaultCase{"hang12.txt", kImplied},
                      FaultCase{"tig-eq-82.txt", kTighten},
                      FaultCase{"tig-implied-300.txt", kTighten},
                      FaultCase{"tig-lift-mid2.txt", kTighten}),
    [](const ::testing::TestParamInfo<FaultCase> &info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Optimality systems of small LPs (variables x then y, F_x = c - A'y,
// F_y = A x - b), their data consistent to 1e-10 only, reduced from random
// cases of the property test.  The implied pass leaves a multiplier in a
// range narrower than the tolerance; the postsolve's re-solve of a row
// variable read it at the end it is nearer, where its F had the other sign:
// the rows then disagreed and the row variable went to their midpoint (a
// and b, lifted residuals 32.7 and 1.15 with presolve_implied), or the row
// variable left its bound against the sign of its own F (c, 0.19).
// Case d is not a lift: two rows in x1 alone, one of them an equation of a
// free variable, are duplicates; the constant of the inequality row where
// the equation holds is 0 in the model but -1.7e-9 as computed (the data's
// 1e-10 carried through earlier fixings), and its sign fixed x1 at the
// wrong bound, so that the equation row became "Force Row Zero Infeasible"
// (code 9 in every mode).
struct LiftCase {
  const char *name;
  int n;
  std::vector<double> l, u, q;
  std::vector<std::tuple<int, int, double>> entries;  // 1-based (row, column, value)
};

void PrintTo(const LiftCase &c, std::ostream *os) { *os << c.name; }

const double kInf = 1e20;

const LiftCase kLiftCases[] = {
    {"narrow_range_a",
     8,
     {-kInf, -kInf, -kInf, -1.25, -kInf, -kInf, -0.375, -kInf},
     {kInf, 2.75, kInf, kInf, kInf, -2.0, kInf, kInf},
     {7.0156250000886, -0.6406249999572, -3.5156249999065, -3.0156249999737, -0.171874999926,
      -5.7031249999911, 3.0781249999595, 3.0468749999979},
     {{1, 4, 2.0},   {1, 5, 0.125},  {1, 6, 0.125},   {1, 7, -3.625}, {2, 5, 1.625},  {2, 6, -1.5},
      {3, 4, 0.125}, {3, 7, -1.5},   {3, 8, 1.625},   {4, 1, -2.0},   {4, 3, -0.125}, {5, 1, -0.125},
      {5, 2, -1.625}, {6, 1, -0.125}, {6, 2, 1.5},    {7, 1, 3.625},  {7, 3, 1.5},    {8, 3, -1.625}}},
    {"narrow_range_b",
     8,
     {-1.75, -1.5, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf},
     {kInf, 0.25, kInf, kInf, 1.25, kInf, kInf, kInf},
     {2.230468749984, -2.4062499999468, -14.2109375000744, -12.6562500000838, -16.4062500000914,
      -0.2812499999086, -11.9999999999034, 1.9218750000195},
     {{1, 7, 4.0},   {1, 8, -2.75},  {2, 8, 0.625},   {3, 6, 2.25},   {4, 6, -1.5},   {4, 7, 1.25},
      {4, 8, 3.875}, {5, 7, -2.125}, {5, 8, 3.375},   {6, 3, -2.25},  {6, 4, 1.5},    {7, 1, -4.0},
      {7, 4, -1.25}, {7, 5, 2.125},  {8, 1, 2.75},    {8, 2, -0.625}, {8, 4, -3.875}, {8, 5, -3.375}}},
    {"narrow_range_c",
     9,
     {-kInf, 2.0, -kInf, 1.375, -kInf, -kInf, -1.125, -kInf, 0.0},
     {kInf, kInf, kInf, kInf, kInf, kInf, kInf, 2.0, kInf},
     {5.1249999999678, 6.546875000023, -6.5156249999956, 2.6250000000511, 0.9472656250799,
      4.2187499999427, 9.3984374999989, -8.2812499999876, -6.8124999999995},
     {{1, 4, -1.5},  {1, 6, 1.875},  {1, 8, -1.125}, {2, 4, 3.0},    {2, 5, 2.0},    {2, 7, 0.125},
      {2, 8, -2.875}, {2, 9, -3.5},  {3, 5, -1.875}, {3, 7, -2.5},   {4, 1, 1.5},    {4, 2, -3.0},
      {5, 2, -2.0},  {5, 3, 1.875},  {6, 1, -1.875}, {7, 2, -0.125}, {7, 3, 2.5},    {8, 1, 1.125},
      {8, 2, 2.875}, {9, 2, 3.5}}},
    {"duplicate_row_carried_constant",
     7,
     {-kInf, -1.75, 1.5, 0.0, -1.875, -kInf, -kInf},
     {-1.75, -0.625, 1.5, 0.0, 0.25, kInf, kInf},
     {-11.375000000071701, 9.8749999999178009, -11.1250000000888, 5.4374999999081002,
      -1.0937499999761, 11.0468749999309, -1.7343750000652001},
     {{1, 1, -3.5},  {1, 4, -0.625}, {2, 2, 4.0},    {2, 4, 0.375},  {3, 3, 3.625},
      {3, 6, 3.25},  {4, 1, -1.125}, {4, 2, 3.625},  {4, 4, -1.75},  {5, 2, -2.125},
      {6, 1, 3.125}, {6, 2, 3.375},  {6, 3, -1.25},  {6, 7, -2.625}, {7, 2, 0.75},
      {7, 3, 2.25},  {7, 7, 0.125}}},
};

class PresolveLiftTest : public ::testing::TestWithParam<LiftCase> {};

TEST_P(PresolveLiftTest, LiftedPointSolvesTheOriginalProblem) {
  const LiftCase &c = GetParam();
  lcp_oracle::BoxLcp p;
  p.n = c.n;
  p.M.assign(static_cast<size_t>(c.n) * c.n, 0.0);
  for (const auto &e : c.entries) p.M[(std::get<0>(e) - 1) * c.n + (std::get<1>(e) - 1)] = std::get<2>(e);
  p.l = c.l;
  p.u = c.u;
  p.q = c.q;
  const ChildSolve reference = SolveInChild(p, {"presolve no"}, 10.0);
  ASSERT_TRUE(reference.returned && reference.code == 1 && reference.residual <= kTolerance)
      << "without the presolve: " << Describe(reference);
  for (const auto &options : {std::vector<std::string>{}, kImplied, kTighten}) {
    const ChildSolve s = SolveInChild(p, options, 10.0);
    ASSERT_TRUE(s.returned) << Describe(s);
    EXPECT_EQ(s.code, 1) << Describe(s);
    // The residual of the original problem, computed here from the point.
    EXPECT_LE(presolve_test::MinMapResidual(p, s.x), kTolerance) << Describe(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PresolveLiftTest, ::testing::ValuesIn(kLiftCases),
                         [](const ::testing::TestParamInfo<LiftCase> &info) { return info.param.name; });

}  // namespace
