// The presolve on the reduced fault cases of the differential tests: small
// affine problems on which the solve without the presolve succeeds.  With
// the presolve each must still be solved, judged by the residual of the
// original problem computed here, without ending the process and within a
// bounded time.  The data live in the shared test data; the tests skip
// when it is absent.
#include <gtest/gtest.h>

#include <string>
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

}  // namespace
