// The reader of the Siconos LCP and box-LCP files: the layout on small texts
// written here, then every file of the collection solved through the
// exported API at default options (skipped when the collection is absent).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "problems/reference_lemke.h"
#include "problems/siconos_reader.h"
#include "problems/solve_problem.h"

namespace tolmir_problems {
namespace {

TEST(SiconosReader, DenseMatrixIsColumnMajor) {
  // Each printed line is one column: column 1 = (1, 2), column 2 = (3, 4).
  SiconosLcp lcp;
  std::string error;
  ASSERT_TRUE(ParseSiconosLcp("2\n0\n2\n2\n2\t2\n1 2\n3 4\n5 6\n\nsome remark\n", false, &lcp, &error))
      << error;
  EXPECT_EQ(lcp.n, 2);
  EXPECT_EQ(lcp.At(1, 1), 1.0);
  EXPECT_EQ(lcp.At(2, 1), 2.0);
  EXPECT_EQ(lcp.At(1, 2), 3.0);
  EXPECT_EQ(lcp.At(2, 2), 4.0);
  EXPECT_EQ(lcp.q, (std::vector<double>{5, 6}));
  EXPECT_EQ(lcp.comment, "some remark");
  // F = M z + q with the same orientation: F(1, 0) = column 1 + q.
  const Problem p = SiconosProblem("t", lcp);
  std::vector<double> f(2);
  const double z[2] = {1, 0};
  p.function(z, f.data());
  EXPECT_EQ(f, (std::vector<double>{6, 8}));
}

TEST(SiconosReader, BoxFileReadsBoundsAfterQ) {
  SiconosLcp lcp;
  std::string error;
  ASSERT_TRUE(ParseSiconosLcp("1\n0\n1\n1\n1 1\n2.5e-0\n-1\n-3\n4\n", true, &lcp, &error)) << error;
  EXPECT_EQ(lcp.At(1, 1), 2.5);
  EXPECT_EQ(lcp.q[0], -1.0);
  EXPECT_EQ(lcp.lower[0], -3.0);
  EXPECT_EQ(lcp.upper[0], 4.0);
  const Problem p = SiconosProblem("t", lcp);
  EXPECT_EQ(p.lower[0], -3.0);
  EXPECT_EQ(p.upper[0], 4.0);
}

TEST(SiconosReader, SparseBlockStorage) {
  // n = 3 in block rows {1, 2} and {3}, same block columns; blocks (0, 0),
  // (0, 1) in block row 0 and (1, 1) in block row 1; values column-major
  // inside each block.  M = [1 3 5; 2 4 6; 0 0 7].
  const char *text =
      "3\n1\n3\n3\n3\n2\n2\n2 3\n2 3\n3\n3\n0 2 3\n0 1 1\n"
      "0\n1\n2\n3\n4\n1\n5\n6\n2\n7\n"
      "-1 -2 -3\n";
  SiconosLcp lcp;
  std::string error;
  ASSERT_TRUE(ParseSiconosLcp(text, false, &lcp, &error)) << error;
  const double expected[3][3] = {{1, 3, 5}, {2, 4, 6}, {0, 0, 7}};
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(lcp.At(r, c), expected[r - 1][c - 1]) << r << "," << c;
  }
  EXPECT_EQ(lcp.q, (std::vector<double>{-1, -2, -3}));
}

TEST(SiconosReader, MalformedTextsAreRefused) {
  const struct {
    const char *text;
    bool box;
    const char *message;
  } cases[] = {
      {"", false, "the size n"},
      {"2\n0\n2\n2\n2 2\n1 2\n3 4\n5\n", false, "q entry 2"},
      {"2\n0\n2\n2\n2 2\n1 2\n3 x4\n5 6\n", false, "matrix entry 4"},
      {"2\n0\n3\n3\n3 3\n", false, "matrix sizes differ"},
      {"1\n2\n", false, "storage 0 or 1"},
      {"1\n0\n1\n1\n1 1\n1\n1\n0\n", true, "upper bound entry 1"},
      {"2\n1\n2\n2\n1\n1\n1\n1\n1\n2\n1\n0 1\n0\n0\n1 2 3 4\n1 1\n", false, "block sizes"},
  };
  for (const auto &c : cases) {
    SiconosLcp lcp;
    std::string error;
    EXPECT_FALSE(ParseSiconosLcp(c.text, c.box, &lcp, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  SiconosLcp lcp;
  std::string error;
  EXPECT_FALSE(ReadSiconosLcp("/nonexistent/file.dat", false, &lcp, &error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

// ---- The collection ----------------------------------------------------------

std::string DataDir() { return std::string(TOLMIR_TESTDATA_DIR) + "/siconos"; }

bool IsDirectory(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// The .dat files of a folder, sorted.
std::vector<std::string> DataFiles(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The one file of the collection without solution.
const char kNoSolution[] = "lcp_Pang_isolated_sol_perturbed.dat";

class SiconosCollection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsDirectory(DataDir())) GTEST_SKIP() << DataDir() << " is absent";
  }

  static SiconosLcp Read(const std::string &sub, const std::string &file, bool box) {
    SiconosLcp lcp;
    std::string error;
    EXPECT_TRUE(ReadSiconosLcp(DataDir() + "/" + sub + "/" + file, box, &lcp, &error)) << error;
    return lcp;
  }

  // Solves one file and checks the outcome; returns a line for the failure
  // summary (empty when the file behaved).
  // Both without and with the structure declared constant (the second runs
  // the presolve reductions).
  static std::string Check(const std::string &file, const SiconosLcp &lcp, bool hasSolution) {
    const Problem p = SiconosProblem(file, lcp);
    std::string failures;
    for (bool declared : {false, true}) {
      const SolveResult r = SolveProblem(p, true, nullptr, declared);
      const std::string name = file + (declared ? " (presolve reductions)" : "");
      if (!hasSolution) {
        if (r.code == 1) failures += name + ": success reported without solution\n";
        continue;
      }
      if (r.code != 1) {
        failures += name + ": code " + std::to_string(r.code) + "\n";
        continue;
      }
      const double residual = MinMapResidual(p, r.x.data());
      if (!(residual <= kSolvedTolerance))
        failures += name + ": reported solved with min-map residual " + std::to_string(residual) + "\n";
    }
    return failures;
  }
};

TEST_F(SiconosCollection, EveryLcpFileSolvedAndTheOneWithoutSolutionRefused) {
  const std::vector<std::string> files = DataFiles(DataDir() + "/LCP");
  ASSERT_FALSE(files.empty());
  std::string failures;
  bool sawNoSolution = false;
  for (const std::string &file : files) {
    const SiconosLcp lcp = Read("LCP", file, false);
    ASSERT_GT(lcp.n, 0) << file;
    const bool none = file == kNoSolution;
    sawNoSolution = sawNoSolution || none;
    failures += Check(file, lcp, !none);
  }
  EXPECT_TRUE(sawNoSolution);
  EXPECT_EQ(failures, "");
}

TEST_F(SiconosCollection, EveryBoxLcpFileSolved) {
  const std::vector<std::string> files = DataFiles(DataDir() + "/Relay");
  ASSERT_FALSE(files.empty());
  std::string failures;
  for (const std::string &file : files) {
    const SiconosLcp lcp = Read("Relay", file, true);
    ASSERT_TRUE(lcp.box) << file;
    for (int i = 0; i < lcp.n; ++i) ASSERT_LE(lcp.lower[i], lcp.upper[i]) << file;
    failures += Check(file, lcp, true);
  }
  EXPECT_EQ(failures, "");
}

TEST_F(SiconosCollection, SparseBlockFilesEqualTheirDenseTwins) {
  for (const std::string &file : DataFiles(DataDir() + "/LCP")) {
    const size_t at = file.find("_block.dat");
    if (at == std::string::npos) continue;
    const SiconosLcp block = Read("LCP", file, false);
    const SiconosLcp dense = Read("LCP", file.substr(0, at) + ".dat", false);
    EXPECT_EQ(block.storage, 1);
    EXPECT_EQ(dense.storage, 0);
    EXPECT_EQ(block.M, dense.M) << file;
    EXPECT_EQ(block.q, dense.q) << file;
  }
}

TEST_F(SiconosCollection, TheFileWithoutSolutionIsInfeasible) {
  // Row 1 of M is <= 0 and q_1 < 0: w_1 < 0 for every z >= 0.
  const SiconosLcp lcp = Read("LCP", kNoSolution, false);
  for (int c = 1; c <= lcp.n; ++c) EXPECT_LE(lcp.At(1, c), 0.0);
  EXPECT_LT(lcp.q[0], 0.0);
}

TEST_F(SiconosCollection, ClaimsOfTheCollectionHoldForTheReference) {
  auto rowMajor = [](const SiconosLcp &lcp) {
    std::vector<double> D(static_cast<size_t>(lcp.n) * lcp.n);
    for (int r = 1; r <= lcp.n; ++r) {
      for (int c = 1; c <= lcp.n; ++c) D[(r - 1) * lcp.n + c - 1] = lcp.At(r, c);
    }
    return D;
  };
  // The bimatrix game: Lemke from the covering vector of ones ends on a ray.
  const SiconosLcp game = Read("LCP", "lcp_CPS_3.dat", false);
  EXPECT_EQ(ReferenceLemke(game.n, rowMajor(game), game.q).outcome, LemkeOutcome::kRay);
  // Murty's second example: 63 complementary pivots after z0 entered.
  const SiconosLcp murty = Read("LCP", "lcp_exp_murty2.dat", false);
  const LemkeResult r = ReferenceLemke(murty.n, rowMajor(murty), murty.q);
  ASSERT_EQ(r.outcome, LemkeOutcome::kSolved);
  EXPECT_EQ(r.pivots, 64);
}

}  // namespace
}  // namespace tolmir_problems
