/*
 * Runs the driver program in a child process and judges what it leaves behind. RunProgram starts
 * it with a controlled environment and collects its two output streams through files. ReadSolution
 * parses the solution file in a second kind of child, which sends the result back through a pipe
 * as text. AmplResidual loads the problem in the test process itself and measures how far a point
 * is from solving it, so no other problem may be loaded when it is called.
 */
#include "ampl/program_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ampl/nl_writer.h"
#include "ampl_reader.h"

extern char **environ;

namespace tolmir_test {

// True for a folder as well as for a file.
bool FileExists(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ProgramRun RunProgram(const std::vector<std::string> &args,
                      const std::vector<std::pair<std::string, std::string>> &env, const std::string &folder) {
  const std::string dir = folder.empty() ? tolmir_test::AmplTempDir() : folder;
  // Per process: CTest runs tests of this program side by side.
  const std::string tag = std::to_string(getpid());
  const std::string outPath = tolmir_test::AmplTempDir() + "tolmirampl_stdout_" + tag + ".txt";
  const std::string errPath = tolmir_test::AmplTempDir() + "tolmirampl_stderr_" + tag + ".txt";

  std::vector<std::string> environment;
  for (char **e = environ; *e != nullptr; e++) {
    const std::string entry = *e;
    // Both names are dropped so that settings from the shell of whoever runs the tests cannot
    // change a result; a test that wants them passes them in env.
    if (entry.rfind("tolmir_options=", 0) == 0 || entry.rfind("AMPLFUNC=", 0) == 0) continue;
    environment.push_back(entry);
  }
  for (const auto &v : env) environment.push_back(v.first + "=" + v.second);
  // The pointers refer into the strings of environment, argStrings and program, so these must stay
  // alive and unchanged until execve.
  std::vector<char *> envp, argv;
  for (std::string &e : environment) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::string program = TOLMIRAMPL_PROGRAM;
  std::vector<std::string> argStrings = args;
  argv.push_back(&program[0]);
  for (std::string &a : argStrings) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The output files are opened before chdir, so their paths hold from the old folder, while the
    // program's path is resolved from the new one. Code 127 tells the caller that the program
    // never started, and _exit skips the test process's exit handlers.
    if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(out, 1);
    dup2(err, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  // Waiting first makes sure the output files are complete when they are read.
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return run;
}

SolutionFile ReadSolution(const std::string &stub) {
  SolutionFile solution;
  if (!FileExists(stub + ".sol")) return solution;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return solution;
  // LoadProblem can end the child through exit, which would print a second time whatever was still
  // buffered here at the fork.
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    LoadProblem(stub);
    const int n = AmplReader_Variables();
    std::vector<double> x(n);
    int have = 0, solveResult = -1;
    const char *message = AmplReader_ReadSolution(x.data(), &have, &solveResult);
    std::ostringstream text;
    text.precision(17);
    // One line of numbers, then the message up to the end: "1 0 2 2 0.5 3" would be a file that
    // was read, result 0, have 2, n 2 and the two values.
    text << (message != nullptr) << " " << solveResult << " " << have << " " << n;
    for (double v : x) text << " " << v;
    text << "\n" << (message != nullptr ? message : "");
    const std::string s = text.str();
    if (write(pipeEnds[1], s.data(), s.size()) < 0) _exit(2);
    _exit(0);  // no leak check for the reader's buffer
  }
  // Without closing this copy of the write end, the read loop would never see the end of the data.
  close(pipeEnds[1]);
  std::string text;
  char buf[4096];
  // The pipe is emptied before waitpid: a child with more text than the pipe holds blocks in write
  // and would never end.
  for (ssize_t got; (got = read(pipeEnds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return solution;
  std::istringstream in(text);
  int read = 0, have = 0, n = 0;
  in >> read >> solution.solveResult >> have >> n;
  solution.read = read != 0;
  solution.haveX = have != 0;
  solution.x.resize(n);
  for (double &v : solution.x) in >> v;
  // Skips the newline after the numbers; reading up to a null character then keeps a message of
  // several lines whole.
  in.get();
  std::getline(in, solution.message, '\0');
  if (solution.solveResult < 0) {
    // ASL's reader stops before the result line of a file without values.
    const std::string file = ReadFile(stub + ".sol");
    // The leading newline finds the word only at the start of a line. "objno 0 100" gives the
    // result 100.
    const size_t at = file.find("\nobjno ");
    int objno = 0, result = -1;
    if (at != std::string::npos && std::sscanf(file.c_str() + at, "\nobjno %d %d", &objno, &result) == 2)
      solution.solveResult = result;
  }
  return solution;
}

double AmplResidual(const std::string &stub, const std::vector<double> &x) {
  LoadProblem(stub);
  const int nv = AmplReader_Variables(), nc = AmplReader_Constraints();
  std::vector<double> c(nc);
  double residual = 0.0;
  // The length is compared first, so a vector of the wrong size never reaches the evaluation. An
  // infinite residual fails any finite tolerance.
  if (static_cast<int>(x.size()) != nv || AmplReader_EvaluateConstraints(x.data(), c.data()) != 0) {
    FreeProblem();
    return INFINITY;
  }
  for (int j = 0; j < nv; j++) {
    double lo, up;
    AmplReader_VariableBounds(j, &lo, &up);
    // Satisfied bounds give values of 0 or less and leave the maximum alone; x = 3 in [0, 2] gives
    // 1.
    residual = std::max({residual, lo - x[j], x[j] - up});
  }
  for (int i = 0; i < nc; i++) {
    const int j = AmplReader_Partner(i);
    if (j >= 0) {
      double lo, up;
      AmplReader_VariableBounds(j, &lo, &up);
      // The projection returns x[j] itself exactly when the condition holds. With bounds [0, inf),
      // x = 0 and c = 3 give 0, while x = 2 and c = 3 project -1 to 0 and give 2.
      const double projected = std::min(up, std::max(lo, x[j] - c[i]));
      residual = std::max(residual, std::fabs(x[j] - projected));
    } else {
      double lo, up;
      AmplReader_ConstraintBounds(i, &lo, &up);
      residual = std::max({residual, lo - c[i], c[i] - up});
    }
  }
  FreeProblem();
  return residual;
}

}  // namespace tolmir_test
