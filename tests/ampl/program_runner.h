// Running the tolmirampl program as AMPL runs it, and reading back what it
// wrote: stub.sol through ASL's solution reader and the answer's residual
// computed from the problem file itself.
#ifndef TOLMIR_TESTS_AMPL_PROGRAM_RUNNER_H
#define TOLMIR_TESTS_AMPL_PROGRAM_RUNNER_H

#include <string>
#include <utility>
#include <vector>

namespace tolmir_test {

struct ProgramRun {
  int exitCode = -1;  // -1: ended by a signal
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs the program with args (argv[1] ...) in folder (the test's
// temporary folder when empty), with the environment of the tests minus
// tolmir_options and AMPLFUNC, plus env.
ProgramRun RunProgram(const std::vector<std::string> &args,
                      const std::vector<std::pair<std::string, std::string>> &env = {},
                      const std::string &folder = "");

struct SolutionFile {
  bool read = false;       // ASL's reader took the file
  std::string message;
  int solveResult = -1;    // from ASL's reader, or the file's result line when it has no values
  bool haveX = false;
  std::vector<double> x;   // primal values of the AMPL variables
};

// Reads stub.sol with ASL's reader (in a child process: the reader keeps a
// buffer it never frees, which the leak checker would count).
SolutionFile ReadSolution(const std::string &stub);

// The residual of x for the AMPL problem of stub.nl, from ASL's constraint
// values: for a complementarity condition |x_j - mid(l_j, u_j, x_j - c_i)|,
// for any other constraint its bound violation, for every variable its
// bound violation; the largest of them.
double AmplResidual(const std::string &stub, const std::vector<double> &x);

bool FileExists(const std::string &path);
std::string ReadFile(const std::string &path);

}  // namespace tolmir_test

#endif
