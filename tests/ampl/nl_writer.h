// Small AMPL problems written by the tests themselves as text-format (g)
// .nl files, with .row and .col name files, and the reading of a problem
// through the driver's reader and conversion.
//
//   tolmir_test::NlProblem p;
//   p.variables = {{-kInf, kInf, 1.0, "x"}, {0, kInf, {}, "y"}};
//   p.constraints = {{{{0, 0.0}, {1, 1.0}}, "o5\nv0\nn2", 3, 3}};  // x^2 + y = 3
//   p.nonlinearConstraints = 1;  p.nonlinearVariables = 1;
//   std::string stub = p.Write("square");     // writes <tmp>/square.nl, .row, .col
//
// Nonlinear constraints and the variables that enter nonlinearly must come
// first, as ASL expects.  Every variable of a constraint, the nonlinear
// ones too, is listed in its linear part (coefficient 0 where it enters
// only nonlinearly).
#ifndef TOLMIR_TESTS_AMPL_NL_WRITER_H
#define TOLMIR_TESTS_AMPL_NL_WRITER_H

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolmir_test {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct NlVariable {
  double lower = -kInf;
  double upper = kInf;
  std::optional<double> start;
  std::string name;
};

struct NlConstraint {
  std::vector<std::pair<int, double>> linear;  // (0-based variable, coefficient)
  std::string nonlinear = "n0";                 // expression in .nl prefix form
  double lower = -kInf;
  double upper = kInf;
  int partner = -1;                             // complemented variable (0-based) or -1
  std::string name;
};

struct NlProblem {
  std::vector<NlVariable> variables;
  std::vector<NlConstraint> constraints;
  int nonlinearConstraints = 0;
  int nonlinearVariables = 0;
  // Imported functions declared in the F segment: "F<i> 0 -1 name".
  std::vector<std::string> functions;

  // The .nl text.  Header counts follow the classification of the rows:
  // a constraint with lower above upper counts as an equation.
  std::string Text() const;
  // Writes stub.nl (text), stub.row and stub.col into the test's temporary
  // folder and returns the stub (path without ".nl").
  std::string Write(const std::string &name) const;
};

// The folder of this test process's files (created on first use, removed
// with its contents when the process that created it ends): tests of this
// program run side by side, also from other builds.  Ends with '/'.
const std::string &AmplTempDir();

// Writes text as stub.nl into the temporary folder; returns the stub.
std::string WriteNlText(const std::string &name, const std::string &text);

// Reads stub.nl through the driver: reader, square test, read,
// classification and diagonal entries with the given sideineq bits.  The
// problem stays in ASL's current record until FreeProblem.
void LoadProblem(const std::string &stub, int sideineq = 1);
void FreeProblem();

// The folder of the Pyomo-written files of the shared test data and their
// stubs (file names without ".nl", sorted); {"absent"} when the folder is
// missing or empty, for tests to skip.
std::string PyomoDir();
std::vector<std::string> PyomoStubs();

}  // namespace tolmir_test

#endif
