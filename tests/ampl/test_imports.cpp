// Libraries of imported functions are loaded only from what AMPLFUNC
// names: a library in the current folder under the name the reader would
// otherwise look for is never loaded.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ampl/nl_writer.h"

namespace {

using tolmir_test::kInf;
using tolmir_test::NlProblem;

// myfunc(x0) = 1 in one variable.
NlProblem ImportingProblem() {
  NlProblem p;
  p.variables = {{-kInf, kInf, {}, "x0"}};
  p.constraints = {{{{0, 0.0}}, "f0 1\nv0", 1, 1}};
  p.nonlinearConstraints = 1;
  p.nonlinearVariables = 1;
  p.functions = {"myfunc"};
  return p;
}

bool Exists(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

void Copy(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
}

// Reads the problem in `folder` as current folder, with AMPLFUNC set to
// `amplfunc` (unset when empty).
void ReadIn(const std::string &folder, const std::string &stub, const std::string &amplfunc) {
  if (chdir(folder.c_str()) != 0) std::exit(3);
  unsetenv("ampl_funclibs");
  if (amplfunc.empty())
    unsetenv("AMPLFUNC");
  else
    setenv("AMPLFUNC", amplfunc.c_str(), 1);
  tolmir_test::LoadProblem(stub);
  std::exit(0);
}

TEST(ImportedFunctions, LoadedOnlyFromWhatAmplfuncNames) {
  // The child must see this process's folder and marker: forked, not re-run.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string folder = tolmir_test::AmplTempDir() + "imports";
  mkdir(folder.c_str(), 0755);
  // The name the reader's own search would take in the current folder.
  Copy(TOLMIR_IMPORT_FIXTURE, folder + "/amplfunc.dll");
  const std::string marker = folder + "/loaded";
  setenv("TOLMIR_IMPORT_MARKER", marker.c_str(), 1);
  const std::string stub = ImportingProblem().Write("imports");

  // No AMPLFUNC: nothing is loaded and the function is missing.
  std::remove(marker.c_str());
  EXPECT_EXIT(ReadIn(folder, stub, ""), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
              "myfunc");
  EXPECT_FALSE(Exists(marker)) << "a library of the current folder was loaded";

  // AMPLFUNC naming the library: it is loaded (it registers nothing, so
  // the function is still missing).
  std::remove(marker.c_str());
  EXPECT_EXIT(ReadIn(folder, stub, TOLMIR_IMPORT_FIXTURE),
              [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }, "myfunc");
  EXPECT_TRUE(Exists(marker)) << "the library AMPLFUNC names was not loaded";
  unsetenv("TOLMIR_IMPORT_MARKER");
}

}  // namespace
