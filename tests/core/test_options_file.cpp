// Options files and single lines: the line syntax, the messages and result
// codes, line numbers, carriage returns, long lines and the C locale.
#include <gtest/gtest.h>

#include <cmath>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "presolve/presolve_options.h"
#include "support/capture_output.h"
#include "support/defaults_test.h"
#include "tolmir_options.h"

using tolmir_test::CaptureOutput;

namespace {

// Expected value of one entry after a file was read: compared in the field
// of the entry's type.
struct Expect {
  // Points into the global option arrays, so the value is read when the check runs and not when
  // the case is written.
  const Option *entry;
  // A double holds each int exactly, so one field serves all three types and the cast back loses
  // nothing.
  double value;
};

// Types other than boolean and integer are compared as doubles, exactly and without a tolerance.
// The checks are not fatal, so one wrong entry does not hide the others of the same case.
void CheckValue(const Expect &x, const std::string &context) {
  switch (x.entry->type) {
    case OPTION_BOOLEAN: EXPECT_EQ(x.entry->boolValue, static_cast<int>(x.value)) << context << ": " << x.entry->name; break;
    case OPTION_INTEGER: EXPECT_EQ(x.entry->intValue, static_cast<int>(x.value)) << context << ": " << x.entry->name; break;
    default: EXPECT_EQ(x.entry->doubleValue, x.value) << context << ": " << x.entry->name; break;
  }
}

const Option *G(int index) { return &GeneralOptions[index]; }
const Option *P(int index) { return &PresolveOptions[index]; }

// Adds temporary options files to the base fixture, which supplies options_. A file made by
// WriteFile stays until TearDown, so a test may read it at any point.
class OptionsFileTest : public tolmir_test::OptionsTest {
 protected:
  void TearDown() override {
    OptionsTest::TearDown();
    // Runs after a failed test too, so no files are left behind.
    for (const std::string &f : files_) std::remove(f.c_str());
  }
  // Writes content (bytes as given) to a new file and returns its name.
  std::string WriteFile(const std::string &content) {
    // The running count keeps apart the files of one test, and the test name those of different
    // tests. The first file of a test gets 0, the next 1, because each name is added to files_
    // below.
    std::string name = ::testing::TempDir() + "tolmir_options_" + std::to_string(files_.size()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".opt";
    // Binary mode keeps "\r\n" and a missing last newline as they are; text mode could translate
    // them on some systems.
    FILE *f = std::fopen(name.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    files_.push_back(name);
    return name;
  }
  std::vector<std::string> files_;
};

// A printed text is cut at 1023 characters by the output buffer.
std::string Printed(const std::string &text) { return text.substr(0, 1023); }

// The text Options_Read prints around the lines of a file.
std::string Framed(const std::string &file, const std::string &body) {
  // The frame is printed for a file that could be opened, even an empty one or one that sets
  // output to no. The closing text ends with a blank line.
  return "Reading options file " + file + "\n" + body + "Read of options file complete.\n\n";
}

}  // namespace

// Each case is a whole file with its result, printed text and resulting values. Names are matched
// word by word on the first three characters: majr_iterxx_limitless gives maj, ite, lim and so
// finds major_iteration_limit. The number of words must agree as well, which is why
// major_iteration and major_iteration_limit_x are both refused.
TEST_F(OptionsFileTest, FilesGiveTheirMessagesResultsAndValues) {
  struct Case {
    const char *title;
    std::string content;
    // 0 when no line was refused, 2 when at least one was. The valid lines of a file with result 2
    // are still applied.
    int result;
    std::string body;  // printed between the reading and the complete message
    // May name entries that the file does not mention, to check side effects:
    // cumulative_iteration_limit 0 also sets the major, minor and crash limits to 0 and turns
    // presolve off.
    std::vector<Expect> values;
  } cases[] = {
      {"blank and comment lines are skipped but counted",
       "\n   \n* comment\n\t  *indented comment\n*\nmajor_iteration_limit 12\n", 0,
       " > major_iteration_limit 12\n", {{G(OPT_MAJOR_ITERATION_LIMIT), 12}}},
      {"a word is decided by its first three characters", "majr_iterxx_limitless 8\n", 0,
       " > majr_iterxx_limitless 8\n", {{G(OPT_MAJOR_ITERATION_LIMIT), 8}}},
      {"names abbreviated to three characters a word",
       "maj_ite_lim 7\ncon_tol 1e-8\nout_maj_ite_fre 3\npre n\ncrash_min_ite_lim 4\n", 0,
       " > maj_ite_lim 7\n > con_tol 1e-8\n > out_maj_ite_fre 3\n > pre n\n > crash_min_ite_lim 4\n",
       {{G(OPT_MAJOR_ITERATION_LIMIT), 7}, {G(OPT_CONVERGENCE_TOLERANCE), 1e-8},
        {G(OPT_OUTPUT_MAJOR_ITERATIONS_FREQUENCY), 3}, {P(OPT_PRESOLVE), 0},
        {G(OPT_CRASH_MINOR_ITERATION_LIMIT), 4}}},
      {"wrong words", "mjr_iteration_limit 3\nma_iteration_limit 3\nmajor_iteration 3\nmajor_iteration_limit_x 3\n",
       2,
       "Options: Read: Line 1 invalid: mjr_iteration_limit 3\n"
       "Options: Read: Line 2 invalid: ma_iteration_limit 3\n"
       "Options: Read: Line 3 invalid: major_iteration 3\n"
       "Options: Read: Line 4 invalid: major_iteration_limit_x 3\n",
       {{G(OPT_MAJOR_ITERATION_LIMIT), 500}}},
      {"names are case-sensitive in files", "Output no\noutput_Errors no\n", 2,
       "Options: Read: Line 1 invalid: Output no\nOptions: Read: Line 2 invalid: output_Errors no\n",
       {{G(OPT_OUTPUT), 1}, {G(OPT_OUTPUT_ERRORS), 1}}},
      {"boolean values", "presolve no\npresolve yes\npresolve_implied Y\npresolve_tighten 10\n"
       "presolve_recursive N\npresolve_project_implied 0\n", 0,
       " > presolve no\n > presolve yes\n > presolve_implied Y\n > presolve_tighten 10\n"
       " > presolve_recursive N\n > presolve_project_implied 0\n",
       {{P(OPT_PRESOLVE), 1}, {P(OPT_PRESOLVE_IMPLIED), 1}, {P(OPT_PRESOLVE_TIGHTEN), 1},
        {P(OPT_PRESOLVE_RECURSIVE), 0}, {P(OPT_PRESOLVE_PROJECT_IMPLIED), 0}}},
      {"wrong boolean values leave the entry", "presolve no\npresolve maybe\npresolve\npresolve 2\n", 2,
       " > presolve no\nOptions: Read: Line 2 invalid: presolve maybe\n"
       "Options: Read: Line 3 invalid: presolve\nOptions: Read: Line 4 invalid: presolve 2\n",
       {{P(OPT_PRESOLVE), 0}}},
      {"integer values", "major_iteration_limit 12\nminor_iteration_limit   -40\n"
       "crash_iteration_limit +6\noutput_presolve_level 1.0\n", 0,
       " > major_iteration_limit 12\n > minor_iteration_limit   -40\n > crash_iteration_limit +6\n"
       " > output_presolve_level 1.0\n",
       {{G(OPT_MAJOR_ITERATION_LIMIT), 12}, {G(OPT_MINOR_ITERATION_LIMIT), -40},
        {G(OPT_CRASH_ITERATION_LIMIT), 6}, {P(OPT_OUTPUT_PRESOLVE_LEVEL), 1}}},
      {"wrong integer values", "major_iteration_limit abc\nmajor_iteration_limit\n"
       "major_iteration_limit 99999999999\nmajor_iteration_limit yes\n"
       "major_iteration_limit 12abc\noutput_presolve_level 1.9\n", 2,
       "Options: Read: Line 1 invalid: major_iteration_limit abc\n"
       "Options: Read: Line 2 invalid: major_iteration_limit\n"
       "Options: Read: Line 3 invalid: major_iteration_limit 99999999999\n"
       "Options: Read: Line 4 invalid: major_iteration_limit yes\n"
       "Options: Read: Line 5 invalid: major_iteration_limit 12abc\n"
       "Options: Read: Line 6 invalid: output_presolve_level 1.9\n",
       {{G(OPT_MAJOR_ITERATION_LIMIT), 500}, {P(OPT_OUTPUT_PRESOLVE_LEVEL), 1}}},
      {"double values", "convergence_tolerance 2.5e-3\ntime_limit 60\nchen_lambda .25\ninfinity 1E+30\n", 0,
       " > convergence_tolerance 2.5e-3\n > time_limit 60\n > chen_lambda .25\n > infinity 1E+30\n",
       {{G(OPT_CONVERGENCE_TOLERANCE), 2.5e-3}, {G(OPT_TIME_LIMIT), 60.0}, {G(OPT_CHEN_LAMBDA), 0.25},
        {G(OPT_INFINITY), 1e30}}},
      {"wrong double values", "convergence_tolerance x\nconvergence_tolerance ,5\nchen_lambda .25x\n", 2,
       "Options: Read: Line 1 invalid: convergence_tolerance x\n"
       "Options: Read: Line 2 invalid: convergence_tolerance ,5\n"
       "Options: Read: Line 3 invalid: chen_lambda .25x\n",
       {{G(OPT_CONVERGENCE_TOLERANCE), 1e-06}, {G(OPT_CHEN_LAMBDA), 0.8}}},
      {"NaN is never a double value, infinity only for an upper limit",
       "infinity nan\ntime_limit NAN\nconvergence_tolerance -nan(0x1)\nchen_lambda inf\ntime_limit inf\n", 2,
       "Options: Read: Line 1 invalid: infinity nan\n"
       "Options: Read: Line 2 invalid: time_limit NAN\n"
       "Options: Read: Line 3 invalid: convergence_tolerance -nan(0x1)\n"
       "Options: Read: Line 4 invalid: chen_lambda inf\n"
       " > time_limit inf\n",
       {{G(OPT_INFINITY), 1e20}, {G(OPT_TIME_LIMIT), HUGE_VAL}, {G(OPT_CONVERGENCE_TOLERANCE), 1e-06},
        {G(OPT_CHEN_LAMBDA), 0.8}}},
      {"white space around names and values is kept in the echo", "   time_limit \t 7  \n", 0,
       " > time_limit \t 7  \n", {{G(OPT_TIME_LIMIT), 7.0}}},
      {"text after a value makes it invalid", "   time_limit \t 7 trailing  \n", 2,
       "Options: Read: Line 1 invalid: time_limit \t 7 trailing  \n", {{G(OPT_TIME_LIMIT), 3600.0}}},
      {"an invalid line does not stop the file", "nonsense\nmajor_iteration_limit 3\n", 2,
       "Options: Read: Line 1 invalid: nonsense\n > major_iteration_limit 3\n",
       {{G(OPT_MAJOR_ITERATION_LIMIT), 3}}},
      {"output no first: nothing echoed, the later line wins", "output no\noutput_errors yes\n", 0, "",
       {{G(OPT_OUTPUT), 0}, {G(OPT_OUTPUT_ERRORS), 1}, {G(OPT_OUTPUT_RESTART_LOG), 0},
        {P(OPT_OUTPUT_PRESOLVE_LEVEL), 0}}},
      {"output no last: only the first line echoed", "output_errors yes\noutput no\n", 0,
       " > output_errors yes\n", {{G(OPT_OUTPUT), 0}, {G(OPT_OUTPUT_ERRORS), 0}}},
      {"output yes again echoes", "output no\noutput yes\nmajor_iteration_limit 9\n", 0,
       " > output yes\n > major_iteration_limit 9\n",
       {{G(OPT_OUTPUT_ERRORS), 0}, {G(OPT_MAJOR_ITERATION_LIMIT), 9}}},
      {"cumulative limit zero", "cumulative_iteration_limit 0\n", 0, " > cumulative_iteration_limit 0\n",
       {{G(OPT_MAJOR_ITERATION_LIMIT), 0}, {G(OPT_MINOR_ITERATION_LIMIT), 0},
        {G(OPT_CRASH_ITERATION_LIMIT), 0}, {G(OPT_CRASH_MINOR_ITERATION_LIMIT), 0},
        {P(OPT_PRESOLVE), 0}}},
      {"carriage returns of Windows files are stripped",
       "major_iteration_limit 12\r\nbogus 1\r\n\r\n* note\r\npresolve no\r", 2,
       " > major_iteration_limit 12\nOptions: Read: Line 2 invalid: bogus 1\n > presolve no\n",
       {{G(OPT_MAJOR_ITERATION_LIMIT), 12}, {P(OPT_PRESOLVE), 0}}},
      {"last line without a newline", "time_limit 5", 0, " > time_limit 5\n", {{G(OPT_TIME_LIMIT), 5.0}}},
      {"empty file", "", 0, "", {}},
  };
  for (const Case &c : cases) {
    // The entries are global, so each case must start from the defaults. After a case that ends
    // with output no, for instance, the next one would otherwise echo nothing.
    Options_Default(options_);
    std::string file = WriteFile(c.content);
    CaptureOutput out;
    EXPECT_EQ(Options_Read(options_, file.c_str()), c.result) << c.title;
    // A valid line is echoed after it has been applied, under the output setting it leaves:
    // "output no" is not echoed, while "output yes" after it is. White space before the name is
    // dropped from the echo, but that between name and value and at the end is kept.
    EXPECT_EQ(out.status(), Framed(file, c.body)) << c.title;
    EXPECT_EQ(out.log(), out.status()) << c.title;
    EXPECT_EQ(out.listing(), out.status()) << c.title;
    // Mode 7 has the bits of all three streams, so each message is one call and the three texts
    // are the same.
    for (const auto &call : out.calls()) EXPECT_EQ(call.first, 7) << c.title;
    for (const Expect &x : c.values) CheckValue(x, c.title);
  }
}

TEST_F(OptionsFileTest, FirstAndLastLinesAreNumberedOneAndN) {
  // Neither "first" nor "last" is an option name, so both lines are reported and their numbers can
  // be seen.
  std::string content = "first 1\n";
  for (int i = 2; i < 40; ++i) content += (i % 3 == 0) ? "\n" : "* comment\n";
  content += "last 1\n";
  std::string file = WriteFile(content);
  CaptureOutput out;
  EXPECT_EQ(Options_Read(options_, file.c_str()), 2);
  EXPECT_EQ(out.status(), Framed(file, "Options: Read: Line 1 invalid: first 1\n"
                                       "Options: Read: Line 40 invalid: last 1\n"));
}

TEST_F(OptionsFileTest, MissingFileUsesDefaults) {
  std::string name = ::testing::TempDir() + "tolmir_no_such_file.opt";
  // Clears a file that an earlier run may have left; the result does not matter, since usually
  // there is none.
  std::remove(name.c_str());
  // 321 differs from the default of 500, so the check at the end can tell whether the entry was
  // kept or reset.
  GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue = 321;
  CaptureOutput out;
  // Result 1 is for a file that cannot be opened, as opposed to 2 for a file with invalid lines.
  EXPECT_EQ(Options_Read(options_, name.c_str()), 1);
  EXPECT_EQ(out.status(), "Could not open options file: " + name + "\nUsing defaults.\n");
  EXPECT_EQ(out.calls().size(), 1u);
  EXPECT_EQ(out.calls()[0].first, 7);
  // The values already held are left as they are; a failed read does not reset them to the
  // defaults.
  EXPECT_EQ(GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue, 321);
}

TEST_F(OptionsFileTest, LongLinesAreReportedOnceAndNotApplied) {
  // 23 characters, so the padding below adds 1000 spaces to reach 1023. Spaces after a value are
  // allowed, so the line stays valid at any length that fits.
  const std::string head = "major_iteration_limit 7";
  // Exactly 1023 characters: still a line of its own, applied.
  std::string fits = head + std::string(1023 - head.size(), ' ');
  // 1023 characters and a carriage return: the return is stripped.
  std::string fitsCr = "time_limit 8" + std::string(1023 - 12, ' ');
  // 1500 characters: longer than the buffer.
  std::string tooLong = "minor_iteration_limit 9" + std::string(1500 - 23, '0');
  // A long comment stays a comment.
  std::string longComment = "*" + std::string(3000, 'c');
  // The long line is number 3 and the long comment number 4. The short line at the end shows that
  // reading finds the next line start again after both of them.
  std::string file =
      WriteFile(fits + "\n" + fitsCr + "\r\n" + tooLong + "\n" + longComment + "\ncrash_iteration_limit 5\n");
  CaptureOutput out;
  EXPECT_EQ(Options_Read(options_, file.c_str()), 2);
  // The echo and the message of a line that long are cut by the output
  // buffer, so their newlines are lost.
  EXPECT_EQ(out.status(), Framed(file, Printed(" > " + fits + "\n") + Printed(" > " + fitsCr + "\n") +
                                           Printed("Options: Read: Line 3 invalid: " + tooLong.substr(0, 1023)) +
                                           " > crash_iteration_limit 5\n"));
  EXPECT_EQ(GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue, 7);
  EXPECT_EQ(GeneralOptions[OPT_TIME_LIMIT].doubleValue, 8.0);
  // Still the default: the first 1023 characters of the long line are not used as a value.
  EXPECT_EQ(GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue, 1000);
  EXPECT_EQ(GeneralOptions[OPT_CRASH_ITERATION_LIMIT].intValue, 5);
}

// Unlike a line in a file, a line given to Options_Set may have its name in any case. The name is
// echoed in lower case while the value keeps its letters, so "Output_Errors No" gives
// "output_errors No". Text after the first newline is ignored, and a blank or comment line returns
// 0 and prints nothing.
TEST_F(OptionsFileTest, SetAppliesOneLineWithAnyCaseOfTheName) {
  struct Case {
    const char *line;
    int result;
    const char *text;
  } cases[] = {
      {"Output_Errors No", 0, " > output_errors No\n"},
      {"  MAJOR_ITERATION_LIMIT 44\nignored 1", 0, " > major_iteration_limit 44\n"},
      {"", 0, ""},
      {"   \t ", 0, ""},
      {"* Comment", 0, ""},
      {"   *also", 0, ""},
      {"Presolve Maybe", 2, "Options: Set: option invalid: presolve Maybe\n"},
      {"unknown_option 1", 2, "Options: Set: option invalid: unknown_option 1\n"},
  };
  // The options are not reset between cases, so the checks after the loop see the combined effect.
  // The first case sets output_errors to no, yet the later messages about invalid options are
  // still printed.
  for (const Case &c : cases) {
    CaptureOutput out;
    EXPECT_EQ(Options_Set(options_, c.line), c.result) << c.line;
    EXPECT_EQ(out.status(), c.text) << c.line;
    for (const auto &call : out.calls()) EXPECT_EQ(call.first, 7) << c.line;
  }
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_ERRORS].boolValue, 0);
  EXPECT_EQ(GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue, 44);
  // The refused line "Presolve Maybe" left the default in place.
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE].boolValue, 1);
  // A line is cut at 1023 characters: the digits after that are not read.
  std::string line = "major_iteration_limit" + std::string(1023 - 21 - 2, ' ') + "1234";
  // The name has 21 characters and the padding 1000, so just two of the four digits fit into 1023
  // and the value read is 12, not 1234.
  EXPECT_EQ(Options_Set(options_, line.c_str()), 0);
  EXPECT_EQ(GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue, 12);
}

TEST_F(OptionsFileTest, NumbersUseTheCLocaleWhateverTheHostsLocale) {
  // Build a locale whose decimal separator is a comma, where the system can.
  std::string dir = ::testing::TempDir() + "tolmir_locales";
  // The locale is built only if its directory does not exist yet, so later runs reuse it. The
  // command fails when localedef is not there or cannot build it, and the test is then skipped.
  std::string command = "test -d '" + dir + "/de_DE.UTF-8' || { mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                        "/de_DE.UTF-8' >/dev/null 2>&1; }";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no comma-decimal locale can be built here";
  // LOCPATH tells glibc where to look for locales, so it must be set before setlocale is asked for
  // the new one.
  setenv("LOCPATH", dir.c_str(), 1);
  const char *previous = std::setlocale(LC_ALL, nullptr);
  // Copied, because a later setlocale call may overwrite the string that the pointer refers to.
  std::string saved = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    // The environment belongs to the whole process, so it is restored before leaving the test
    // early. The locale needs no restoring here, as a failed setlocale changes nothing.
    unsetenv("LOCPATH");
    GTEST_SKIP() << "the built locale cannot be loaded";
  }
  char probe[32];
  std::snprintf(probe, sizeof probe, "%g", 0.5);
  ASSERT_STREQ(probe, "0,5");  // the host's locale is really in force
  // The two lines fail in opposite ways if the host's locale is used: 0.25 would stop at the point
  // and be refused, while 1,5 would be accepted as 1.5. Result 2 alone does not tell these apart,
  // so the values and the message are checked too.
  std::string file = WriteFile("chen_lambda 0.25\nconvergence_tolerance 1,5\n");
  CaptureOutput out;
  EXPECT_EQ(Options_Read(options_, file.c_str()), 2);
  // Copied before out.clear() below empties the captured text.
  const std::string read = out.status();
  std::string listing;
  out.clear();
  Options_Display(options_);
  listing = out.status();
  // The locale is put back before the remaining checks, so neither they nor later tests run with a
  // comma as the decimal separator.
  std::setlocale(LC_ALL, saved.c_str());
  unsetenv("LOCPATH");
  // 0.25 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(GeneralOptions[OPT_CHEN_LAMBDA].doubleValue, 0.25);
  // "1,5" is 1 followed by text in the C locale: invalid, the value stays.
  EXPECT_EQ(GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue, 1e-06);
  EXPECT_NE(read.find("Options: Read: Line 2 invalid: convergence_tolerance 1,5\n"), std::string::npos) << read;
  // Covers the writing direction: the number is printed with a point although the host's locale
  // would use a comma.
  EXPECT_NE(listing.find("chen_lambda 0.25\n"), std::string::npos) << listing;
}
