// tolmirampl called as modelling tools other than AMPL call it (Pyomo's
// ASL interface, for one): `tolmirampl /abs/path/name.nl -AMPL` from another
// folder, the problem file named with its .nl extension, the solver options
// only in the environment variable tolmir_options as name=value words.  The
// answer is the 5-firm Nash-Cournot equilibrium of examples/ampl/cournot.nl,
// checked against the published quantities.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ampl/nl_writer.h"
#include "ampl/program_runner.h"

namespace {

using tolmir_test::ProgramRun;
using tolmir_test::RunProgram;

// Copies examples/ampl/cournot.{nl,col,row} to <temp>/<name>.{nl,col,row};
// returns the stub <temp>/<name>, with no stub.sol left from before.
std::string CournotCopy(const std::string &name) {
  const std::string stub = tolmir_test::AmplTempDir() + name;
  for (const char *ext : {".nl", ".col", ".row"}) {
    const std::string text = tolmir_test::ReadFile(std::string(TOLMIR_SOURCE_DIR) + "/examples/ampl/cournot" + ext);
    std::FILE *f = std::fopen((stub + ext).c_str(), "wb");
    EXPECT_NE(f, nullptr) << stub << ext;
    if (f == nullptr) return stub;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::remove((stub + ".sol").c_str());
  return stub;
}

// A folder of its own to run the program in, away from the problem file.
std::string OtherFolder() {
  const std::string dir = tolmir_test::AmplTempDir() + "tool_cwd";
  mkdir(dir.c_str(), 0700);
  return dir;
}

// The option listing's line for name ("name value\n"), empty when absent.
std::string ListingLine(const std::string &out, const std::string &name) {
  const size_t at = out.find("\n" + name + " ");
  if (at == std::string::npos) return "";
  return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

// Equilibrium quantities of the 5-firm oligopoly (Murphy, Sherali and
// Soyster 1982).
const double kCournotQuantities[] = {36.933, 41.818, 43.707, 42.659, 39.179};

TEST(ModellingTools, StubWithExtensionAndOptionsFromTheEnvironment) {
  const std::string stub = CournotCopy("tmp_tool_call.pyomo");
  const ProgramRun run =
      RunProgram({stub + ".nl", "-AMPL"},
                 {{"tolmir_options", "crash_method=none major_iteration_limit=77 output_options=yes"}},
                 OtherFolder());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The solution file is stub.sol beside the problem file, not stub.nl.sol.
  EXPECT_FALSE(tolmir_test::FileExists(stub + ".nl.sol"));
  const tolmir_test::SolutionFile sol = tolmir_test::ReadSolution(stub);
  ASSERT_TRUE(sol.read) << run.out;
  EXPECT_EQ(sol.solveResult, 0) << sol.message;
  ASSERT_EQ(sol.x.size(), 5u);
  for (size_t i = 0; i < 5; i++) EXPECT_NEAR(sol.x[i], kCournotQuantities[i], 5e-3) << i;
  // Both options reached the solver: the listing (in the log, standard
  // output here, because output_options is yes) shows their values.
  EXPECT_EQ(ListingLine(run.out, "crash_method"), "crash_method none") << run.out;
  EXPECT_EQ(ListingLine(run.out, "major_iteration_limit"), "major_iteration_limit 77") << run.out;
}

TEST(ModellingTools, MisspeltOptionIsIgnoredAndTheListingShowsIt) {
  // "mjr_iteration_limit" names no option: no message, no error, the run
  // goes on with the default; the listing is where a user sees that.
  const std::string stub = CournotCopy("tmp_tool_misspelt.pyomo");
  const ProgramRun run =
      RunProgram({stub + ".nl", "-AMPL"}, {{"tolmir_options", "mjr_iteration_limit=0 output_options=yes"}}, OtherFolder());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("invalid"), std::string::npos) << run.out;
  EXPECT_EQ(ListingLine(run.out, "major_iteration_limit"), "major_iteration_limit 500") << run.out;
  EXPECT_EQ(tolmir_test::ReadSolution(stub).solveResult, 0);
  // Without output_options the listing is not in the log.
  const ProgramRun quiet = RunProgram({stub + ".nl", "-AMPL"}, {{"tolmir_options", "mjr_iteration_limit=0"}}, OtherFolder());
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(ListingLine(quiet.out, "major_iteration_limit"), "") << quiet.out;
}

}  // namespace
