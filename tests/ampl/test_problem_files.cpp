// Problem files from outside and malformed ones: the Pyomo-written files
// of the shared test data are read and converted to the sizes that the
// conversion's formulas give (computed here from the file's own text), and
// malformed files end with a clear message and a non-zero exit code.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ampl/nl_writer.h"
#include "ampl_reader.h"
#include "conversion.h"

namespace {

using tolmir_test::kInf;
using tolmir_test::NlProblem;

using tolmir_test::PyomoDir;
using tolmir_test::PyomoStubs;

// What the conversion must give, computed from the text of a g-format file:
// the header's counts, the kinds of the constraint bounds (r segment) and
// of the variable bounds (b segment).
struct Expected {
  // ASL reads it: variables exist, the body holds as many constraints as
  // declared and every complementarity partner is one of the variables.
  bool readable = true;
  int n = 0;
  int nnz = 0;
};

Expected FromText(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto numbers = [&](int index) {
    std::istringstream s(lines.at(index));
    std::vector<int> v;
    for (int x; s >> x;) v.push_back(x);
    return v;
  };
  const std::vector<int> sizes = numbers(1);
  const int nv = sizes[0], nc = sizes[1];
  const int nzc = numbers(7)[0];
  Expected e;
  int bodies = 0;
  for (const std::string &line : lines) bodies += line.size() > 1 && line[0] == 'C' && isdigit(line[1]);
  if (nv == 0 || bodies != nc) {
    e.readable = false;
    return e;
  }
  size_t at = 0;
  while (lines[at] != "r") at++;
  std::vector<bool> paired(nv, false);
  int conditions = 0, equations = 0, ranges = 0;
  for (int i = 0; i < nc; i++) {
    std::istringstream s(lines[at + 1 + i]);
    int kind;
    s >> kind;
    if (kind == 5) {
      int flags, var;
      s >> flags >> var;
      if (var < 1 || var > nv) {
        e.readable = false;
        return e;
      }
      paired[var - 1] = true;
      conditions++;
    } else if (kind == 4) {
      equations++;
    } else if (kind == 0) {
      double lo, up;
      s >> lo >> up;
      (up <= lo ? equations : ranges)++;
    }
  }
  while (lines[at] != "b") at++;
  int nvside = 0, nvrange = 0;
  for (int j = 0; j < nv; j++) {
    const int kind = lines[at + 1 + j][0] - '0';
    if (paired[j] || kind == 3) continue;
    nvside++;
    nvrange += kind == 0 || kind == 4;
  }
  const int rows = equations + conditions;
  const int nrowfill = nv > rows ? nv - rows : 0;
  const int nside = nc - equations - conditions;
  e.n = nc + nrowfill + nvside + nvrange + ranges;
  e.nnz = nzc + nvside + 2 * (nvrange + ranges) + (nvside - nvrange) + (nside - ranges);
  return e;
}

class PyomoFileTest : public ::testing::TestWithParam<std::string> {};

// Reads, converts and evaluates one file at its start (structure checked
// on the way); exits with code 0 when all went through.
void ConvertAndEvaluate(const std::string &stub) {
  tolmir_test::LoadProblem(stub);
  const MCP_Interface *mcp = Conversion_Interface();
  int n = 0, nnz = 0;
  mcp->problem_size(nullptr, &n, &nnz);
  std::vector<double> z(n), l(n), u(n), f(n), value(nnz);
  std::vector<int> colStart(n), colLen(n), row(nnz);
  mcp->bounds(nullptr, n, z.data(), l.data(), u.data());
  mcp->jacobian_evaluation(nullptr, n, z.data(), 1, f.data(), &nnz, colStart.data(), colLen.data(), row.data(),
                           value.data());
  tolmir_test::FreeProblem();
}

TEST_P(PyomoFileTest, ReadAndConvertedToTheSizesOfTheFormulas) {
  if (GetParam() == "absent") GTEST_SKIP() << "no folder " << PyomoDir();
  const std::string stub = PyomoDir() + "/" + GetParam();
  const Expected e = FromText(stub + ".nl");
  if (!e.readable) {
    // Header and body disagree, or there is nothing to solve: ASL's
    // message and a non-zero exit, no crash.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(tolmir_test::LoadProblem(stub), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
                "bad line|jacdim: got M = 0, N = 0");
    return;
  }
  // In a child first: a file that ended the process would end the tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT({
    ConvertAndEvaluate(stub);
    std::exit(0);
  }, ::testing::ExitedWithCode(0), "");
  if (HasFailure()) return;
  tolmir_test::LoadProblem(stub);
  const MCP_Interface *mcp = Conversion_Interface();
  int n = 0, nnz = 0;
  mcp->problem_size(nullptr, &n, &nnz);
  EXPECT_EQ(n, e.n);
  EXPECT_EQ(nnz, e.nnz);
  std::vector<double> z(n), l(n), u(n), f(n), value(nnz);
  std::vector<int> colStart(n), colLen(n), row(nnz);
  mcp->bounds(nullptr, n, z.data(), l.data(), u.data());
  int count = nnz;
  EXPECT_EQ(mcp->jacobian_evaluation(nullptr, n, z.data(), 1, f.data(), &count, colStart.data(), colLen.data(),
                                     row.data(), value.data()),
            0);
  EXPECT_EQ(count, nnz);
  int next = 1;
  for (int k = 0; k < n; k++) {
    EXPECT_EQ(colStart[k], next);
    next += colLen[k];
    for (int p = colStart[k]; p < colStart[k] + colLen[k]; p++) {
      EXPECT_GE(row[p - 1], 1);
      EXPECT_LE(row[p - 1], n);
      if (p > colStart[k]) EXPECT_LT(row[p - 2], row[p - 1]) << "column " << k;
    }
  }
  tolmir_test::FreeProblem();
}

INSTANTIATE_TEST_SUITE_P(SharedTestData, PyomoFileTest, ::testing::ValuesIn(PyomoStubs()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

// The base of the malformed files: x0 + x1 - 1 _|_ x0 >= 0, x0 - x1 = 0,
// x0 + x1 >= 0.5, x1 in [0, 5].
NlProblem Base() {
  NlProblem p;
  p.variables = {{0, kInf, {}, "x0"}, {0, 5, 1.0, "x1"}};
  p.constraints = {{{{0, 1.0}, {1, 1.0}}, "n-1", 0, kInf, 0, "c0"},
                   {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0, -1, "c1"},
                   {{{0, 1.0}, {1, 1.0}}, "n0", 0.5, kInf, -1, "c2"}};
  return p;
}

// Replaces the first occurrence of `from` in text by `to`.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Malformed {
  std::string name;
  std::string text;
  std::string message;  // regular expression for the standard error stream
};

void PrintTo(const Malformed &m, std::ostream *os) { *os << m.name; }

std::vector<Malformed> MalformedFiles() {
  const std::string base = Base().Text();
  const std::string header2 = " 2 3 0 0 1 0\t";
  const std::string header3 = " 0 0 1 0 0 0\t";
  return {
      {"empty", "", "Premature end of file, line 1 of .*malformed_empty.nl"},
      {"truncated_in_header", base.substr(0, 120), "Premature end of file, line 3 of"},
      {"truncated_in_body", base.substr(0, base.size() - 12), "Premature end of file, line 34 of"},
      {"equations_disagree", Replace(base, header2, " 2 3 0 0 2 0\t"),
       "header declares 2 equality constraints, the constraint bounds give 1"},
      {"ranges_disagree", Replace(base, header2, " 2 3 0 1 1 0\t"),
       "header declares 1 range constraints, the constraint bounds give 0"},
      {"conditions_disagree", Replace(base, header3, " 0 0 2 0 0 0\t"),
       "header declares 2 complementarity conditions, the constraints hold 1"},
      {"more_constraints_declared", Replace(base, header2, " 2 4 0 0 1 0\t"), "bad line 23 of .*malformed_more_constraints_declared.nl"},
      {"fewer_constraints_declared", Replace(base, header2, " 2 2 0 0 1 0\t"), "bad line 15 of .*: C2"},
      {"partner_out_of_range", Replace(base, "5 1 1\n", "5 1 9\n"), "bad line 20 of .*: 5 1 9"},
      {"same_partner_twice", Replace(Replace(base, "4 0\n", "5 1 1\n"), header3, " 0 0 2 0 0 0\t"),
       "variable 1 is complemented by constraints 1 and 2"},
      {"element_variable_out_of_range", Replace(base, "J1 2\n0 1\n", "J1 2\n7 1\n"), "constraint 2 names variable 8 of 2"},
      {"column_counts_disagree", Replace(base, "k1\n3\n", "k1\n2\n"), "the column starts do not cover the 6 Jacobian elements"},
      {"jacobian_count_disagrees", Replace(base, " 6 0\t", " 5 0\t"), "the column starts do not cover the 5 Jacobian elements"},
  };
}

class MalformedFileTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedFileTest, EndsWithAMessageAndANonZeroExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string stub = tolmir_test::WriteNlText("malformed_" + GetParam().name, GetParam().text);
  EXPECT_EXIT(ConvertAndEvaluate(stub), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedFileTest, ::testing::ValuesIn(MalformedFiles()),
                         [](const ::testing::TestParamInfo<Malformed> &info) { return info.param.name; });

TEST(MalformedFileTest, TheBaseIsWellFormed) {
  // The mutations above change a file that reads and converts cleanly.
  const std::string stub = tolmir_test::WriteNlText("malformed_base", Base().Text());
  EXPECT_EXIT({
    ConvertAndEvaluate(stub);
    std::exit(0);
  }, ::testing::ExitedWithCode(0), "");
}

}  // namespace
