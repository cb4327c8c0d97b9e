// Problem files from outside and malformed ones: the Pyomo-written files
// of the shared test data are read and converted to the sizes that the
// conversion's formulas give (computed here from the file's own text), and
// malformed files end with a clear message and a non-zero exit code.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ampl/nl_writer.h"
#include "ampl/program_runner.h"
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
    // Header and body disagree, or there is nothing to solve: the header
    // check's or ASL's message and a non-zero exit, no crash.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(tolmir_test::LoadProblem(stub), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
                "bad line|jacdim: got M = 0, N = 0|Bad problem file .*: the header declares");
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

// A malformed file and how the program must end on it: the exit code and
// a regular expression for its standard error stream.
struct Malformed {
  std::string name;
  std::string text;
  std::string message;
  int exitCode = 1;
};

void PrintTo(const Malformed &m, std::ostream *os) { *os << m.name; }

// Header lines of the base file, as its writer gives them.
const char kSizes[] = " 2 3 0 0 1 0\t";           // variables, constraints, objectives, ranges, equations
const char kNonlinear[] = " 0 0 1 0 0 0\t";       // nonlinear constraints, objectives; complementarity
const char kNonlinearVariables[] = " 0 0 0\t# nonlinear vars";  // in constraints, objectives, both
const char kElements[] = " 6 0\t";                 // Jacobian, gradient
const char kExpressions[] = " 0 0 0 0 0\t# common";

std::vector<Malformed> MalformedFiles() {
  const std::string base = Base().Text();
  // The refusals of ASL's reader.
  std::vector<Malformed> files = {
      {"empty", "", "Premature end of file, line 1 of .*malformed_empty.nl"},
      {"truncated_in_header", base.substr(0, 120), "Premature end of file, line 3 of"},
      {"truncated_in_body", base.substr(0, base.size() - 12), "Premature end of file, line 34 of"},
      {"more_constraints_declared", Replace(base, kSizes, " 2 4 0 0 1 0\t"),
       "bad line 23 of .*malformed_more_constraints_declared.nl"},
      {"partner_out_of_range", Replace(base, "5 1 1\n", "5 1 9\n"), "bad line 20 of .*: 5 1 9"},
      {"no_variables", Replace(base, kSizes, " 0 3 0 0 1 0\t"), "jacdim: got M = 3, N = 0"},
  };
  // The header's counts, checked before ASL reads the body: near and
  // beyond 2^31, sums that would overflow, parts larger than their wholes,
  // and counts of items the file has no room for.
  const std::vector<Malformed> header = {
      {"variables_near_2_31", Replace(base, kSizes, " 2147483647 3 0 0 1 0\t"),
       "header declares 2147483647 variables in a file of [0-9]+ bytes"},
      {"constraints_near_2_31", Replace(base, kSizes, " 2 2147483647 0 0 1 0\t"),
       "header declares 2147483647 constraints in a file of [0-9]+ bytes"},
      {"constraints_beyond_an_int", Replace(base, kSizes, " 2 100000000000 0 0 1 0\t"),
       "header declares 100000000000 constraints, out of range"},
      {"negative_count", Replace(base, kSizes, " 2 3 0 0 -1 0\t"),
       "header declares -1 equality constraints, out of range"},
      {"fewer_constraints_declared", Replace(base, kSizes, " 2 2 0 0 1 0\t"),
       "header declares 6 Jacobian elements, more than its 4 variables times constraints"},
      {"equations_near_2_31", Replace(base, kSizes, " 2 3 0 0 2147483647 0\t"),
       "header declares 2147483648 range constraints, equality constraints and complementarity conditions, more "
       "than its 3 constraints"},
      {"equations_and_conditions_beyond_an_int", Replace(base, kNonlinear, " 0 0 2147483647 0 0 0\t"),
       "header declares 2147483648 range constraints, equality constraints and complementarity conditions, more "
       "than its 3 constraints"},
      {"nonlinear_constraints", Replace(base, kNonlinear, " 4 0 1 0 0 0\t"),
       "header declares 4 nonlinear constraints, more than its 3 constraints"},
      {"nonlinear_variables", Replace(base, kNonlinearVariables, " 1000000 0 0\t# nonlinear vars"),
       "header declares 1000000 variables in nonlinear constraints, more than its 2 variables"},
      {"jacobian_elements", Replace(base, kElements, " 7 0\t"),
       "header declares 7 Jacobian elements, more than its 6 variables times constraints"},
      {"common_expressions", Replace(base, kExpressions, " 0 1000000000 0 0 0\t# common"),
       "header declares 1000000000 common expressions in a file of [0-9]+ bytes"},
  };
  // The conversion's own checks of what ASL read, one file each.
  const std::vector<Malformed> conversion = {
      {"no_constraint_bounds", Replace(base, "r\n5 1 1\n4 0\n2 0.5\n", ""),
       "the file has no constraint bounds \\(no r segment\\)"},
      {"no_variable_bounds", Replace(base, "b\n2 0\n0 0 5\n", ""),
       "the file has no variable bounds \\(no b segment\\)"},
      {"bound_not_a_number", Replace(base, "2 0.5\n", "2 nan\n"), "constraint 3 has a bound that is not a number"},
      {"equations_disagree", Replace(base, kSizes, " 2 3 0 0 2 0\t"),
       "header declares 2 equality constraints, the constraint bounds give 1"},
      {"ranges_disagree", Replace(base, kSizes, " 2 3 0 1 1 0\t"),
       "header declares 1 range constraints, the constraint bounds give 0"},
      {"conditions_disagree", Replace(base, kNonlinear, " 0 0 2 0 0 0\t"),
       "header declares 2 complementarity conditions, the constraints hold 1"},
      {"same_partner_twice", Replace(Replace(base, "4 0\n", "5 1 1\n"), kNonlinear, " 0 0 2 0 0 0\t"),
       "variable 1 is complemented by constraints 1 and 2"},
      {"element_variable_out_of_range", Replace(base, "J1 2\n0 1\n", "J1 2\n7 1\n"),
       "constraint 2 names variable 8 of 2"},
      // x0 listed twice in the second constraint, the column starts made
      // to agree (x0 has four elements).
      {"variable_twice_in_a_constraint",
       Replace(Replace(base, "J1 2\n0 1\n1 -1\n", "J1 2\n0 1\n0 -1\n"), "k1\n3\n", "k1\n4\n"),
       "constraint 2 lists variable 1 twice"},
      // The column starts give x0 two elements and the header five in all;
      // the gradients list three in each column.
      {"column_count_disagrees", Replace(Replace(base, "k1\n3\n", "k1\n2\n"), kElements, " 5 0\t"),
       "variable 2 has 3 Jacobian elements, its column starts say 2"},
      {"column_counts_disagree", Replace(base, "k1\n3\n", "k1\n2\n"),
       "the column starts do not cover the 6 Jacobian elements"},
      {"jacobian_count_disagrees", Replace(base, kElements, " 5 0\t"),
       "the column starts do not cover the 5 Jacobian elements"},
  };
  for (const std::vector<Malformed> *more : {&header, &conversion})
    for (Malformed m : *more) {
      m.message = "^Bad problem file .*malformed_" + m.name + ".nl: .*" + m.message + "\\.\n$";
      files.push_back(m);
    }
  return files;
}

// The program itself reads the file, as AMPL runs it: a process of its own,
// so that its exit is observed from outside (status and standard error).
class MalformedFileTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedFileTest, EndsWithAMessageAndANonZeroExit) {
  const Malformed &m = GetParam();
  const std::string stub = tolmir_test::WriteNlText("malformed_" + m.name, m.text);
  const tolmir_test::ProgramRun run = tolmir_test::RunProgram({stub, "-AMPL"});
  EXPECT_EQ(run.exitCode, m.exitCode) << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex(m.message, std::regex::extended))) << run.err;
  EXPECT_FALSE(tolmir_test::FileExists(stub + ".sol"));
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedFileTest, ::testing::ValuesIn(MalformedFiles()),
                         [](const ::testing::TestParamInfo<Malformed> &info) { return info.param.name; });

TEST(MalformedFileTest, TheBaseIsWellFormed) {
  // The mutations above change a file that reads, converts and solves.
  const std::string stub = tolmir_test::WriteNlText("malformed_base", Base().Text());
  const tolmir_test::ProgramRun run = tolmir_test::RunProgram({stub, "-AMPL"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(tolmir_test::FileExists(stub + ".sol"));
}

}  // namespace
