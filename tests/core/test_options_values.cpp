// Option values read exactly: a table of value texts for integer and real
// options, each valid with the value it gives or invalid with the message
// and result code, applied as a line (Options_Set), as the one line of an
// options file (Options_Read) and, for real options, through the typed call.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/general_options.h"
#include "engine/lemke_options.h"
#include "support/capture_output.h"
#include "support/defaults_test.h"
#include "tolmir_options.h"

using tolmir_test::CaptureOutput;

namespace {

const double kInf = HUGE_VAL;

// One value text for one option: valid with the value it gives, or invalid
// (the entry keeps its default).
struct ValueCase {
  const char *option;
  const char *text;
  bool valid;
  double value;  // the int or double the entry holds afterwards when valid
};

const ValueCase kIntegerCases[] = {
    // Whole integers, with sign and white space around them.
    {"major_iteration_limit", "12", true, 12},
    {"major_iteration_limit", "+6", true, 6},
    {"major_iteration_limit", "-40", true, -40},
    {"major_iteration_limit", "0", true, 0},
    {"major_iteration_limit", "-0", true, 0},
    {"major_iteration_limit", "007", true, 7},
    {"major_iteration_limit", "12 \t ", true, 12},
    {"major_iteration_limit", "2147483647", true, INT_MAX},
    {"major_iteration_limit", "-2147483648", true, INT_MIN},
    // Integral values written with a fraction or an exponent.
    {"major_iteration_limit", "1000.0", true, 1000},
    {"major_iteration_limit", "1e6", true, 1000000},
    {"major_iteration_limit", "1E+3", true, 1000},
    {"major_iteration_limit", "1.5e1", true, 15},
    {"major_iteration_limit", "2.50e2", true, 250},
    {"major_iteration_limit", "5.e2", true, 500},
    {"major_iteration_limit", ".5e1", true, 5},
    {"major_iteration_limit", "0.000", true, 0},
    {"major_iteration_limit", "0e99999999999", true, 0},
    {"major_iteration_limit", "10000000000e-1", true, 1000000000},
    {"major_iteration_limit", "2.147483647e9", true, INT_MAX},
    // Not integral.
    {"major_iteration_limit", "1.5", false, 0},
    {"major_iteration_limit", "0.5", false, 0},
    {"major_iteration_limit", "25e-1", false, 0},
    {"major_iteration_limit", "1e-1", false, 0},
    {"major_iteration_limit", "1.0000000000000000001", false, 0},  // 1.0 as a double
    // Text after the number.
    {"major_iteration_limit", "12abc", false, 0},
    {"major_iteration_limit", "10s", false, 0},
    {"major_iteration_limit", "12 13", false, 0},
    {"major_iteration_limit", "1,000", false, 0},
    {"major_iteration_limit", "0x10", false, 0},
    {"major_iteration_limit", "1e", false, 0},
    {"major_iteration_limit", "1e+", false, 0},
    // No number.
    {"major_iteration_limit", "", false, 0},
    {"major_iteration_limit", "abc", false, 0},
    {"major_iteration_limit", ".", false, 0},
    {"major_iteration_limit", "e5", false, 0},
    {"major_iteration_limit", "- 5", false, 0},
    {"major_iteration_limit", "+-5", false, 0},
    {"major_iteration_limit", "inf", false, 0},
    {"major_iteration_limit", "nan", false, 0},
    // Outside int.
    {"major_iteration_limit", "2147483648", false, 0},
    {"major_iteration_limit", "-2147483649", false, 0},
    {"major_iteration_limit", "99999999999", false, 0},
    {"major_iteration_limit", "1e10", false, 0},
    {"major_iteration_limit", "3e9", false, 0},
    {"major_iteration_limit", "1e99999999999", false, 0},
    // The texts that were taken by their leading digits, on the options
    // that showed it.
    {"cumulative_iteration_limit", "1e6", true, 1000000},
    {"cumulative_iteration_limit", "1.5", false, 0},
    {"output_presolve_level", "1.9", false, 0},
    {"lemke_maximum_iteration_limit", "2e3", true, 2000},
    {"lemke_maximum_iteration_limit", "2e3x", false, 0},
};

const ValueCase kRealCases[] = {
    {"convergence_tolerance", "2.5e-3", true, 2.5e-3},
    {"convergence_tolerance", " 1e-8 ", true, 1e-8},
    {"convergence_tolerance", ".5", true, 0.5},
    {"convergence_tolerance", "0", true, 0.0},
    {"convergence_tolerance", "1e-400", true, 0.0},  // underflows to 0, still a number
    {"convergence_tolerance", "inf", false, 0},
    {"convergence_tolerance", "-inf", false, 0},
    {"convergence_tolerance", "Infinity", false, 0},
    {"convergence_tolerance", "1e400", false, 0},  // overflows to infinity
    {"convergence_tolerance", "nan", false, 0},
    {"convergence_tolerance", "1e-6x", false, 0},
    {"convergence_tolerance", "1e-6 1e-7", false, 0},
    {"convergence_tolerance", ",5", false, 0},
    {"convergence_tolerance", "", false, 0},
    {"chen_lambda", ".25x", false, 0},
    {"chen_lambda", "inf", false, 0},
    // Upper limits: +infinity means no limit; -infinity means nothing.
    {"time_limit", "60", true, 60.0},
    {"time_limit", "inf", true, kInf},
    {"time_limit", "1e400", true, kInf},
    {"time_limit", "10s", false, 0},
    {"time_limit", "-inf", false, 0},
    {"time_limit", "NAN", false, 0},
    {"infinity", "inf", true, kInf},
    {"infinity", "1E+30", true, 1e30},
    {"infinity", "-inf", false, 0},
    // Table options follow the same rule.
    {"lemke_artificial_maximum", "inf", true, kInf},
    {"devex_pivot_tolerance", "inf", false, 0},
    {"devex_pivot_tolerance", "1e-9", true, 1e-9},
};

class OptionValueTest : public tolmir_test::HostOptionsTest {
 protected:
  void TearDown() override {
    HostOptionsTest::TearDown();
    if (!file_.empty()) std::remove(file_.c_str());
  }

  // The entry the case's option names (found in the set without a message).
  const Option *Entry(const char *name) {
    for (int i = 0; i < GENERAL_OPTION_COUNT; ++i)
      if (std::string(GeneralOptions[i].name) == name) return &GeneralOptions[i];
    for (int k = 0; k < options_->count; ++k)
      for (int i = 0; i < options_->tables[k]->count; ++i)
        if (std::string(options_->tables[k]->entries[i].name) == name) return &options_->tables[k]->entries[i];
    ADD_FAILURE() << "no option " << name;
    return nullptr;
  }

  static double Value(const Option *e) {
    return e->type == OPTION_INTEGER ? static_cast<double>(e->intValue) : e->doubleValue;
  }

  // Applies the case as a line and as a one-line file, each from the
  // defaults, and checks result, message and value.
  void Check(const ValueCase &c) {
    const std::string line = std::string(c.option) + " " + c.text;
    SCOPED_TRACE("line \"" + line + "\"");
    const Option *entry = Entry(c.option);
    ASSERT_NE(entry, nullptr);
    Options_Default(options_);
    const double before = Value(entry);
    const double expected = c.valid ? c.value : before;
    {
      CaptureOutput out;
      EXPECT_EQ(Options_Set(options_, line.c_str()), c.valid ? 0 : 2);
      EXPECT_EQ(out.status(), c.valid ? " > " + line + "\n" : "Options: Set: option invalid: " + line + "\n");
      EXPECT_EQ(Value(entry), expected);
    }
    Options_Default(options_);
    file_ = ::testing::TempDir() + "tolmir_option_value_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".opt";
    FILE *f = std::fopen(file_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    {
      CaptureOutput out;
      EXPECT_EQ(Options_Read(options_, file_.c_str()), c.valid ? 0 : 2);
      const std::string body = c.valid ? " > " + line + "\n" : "Options: Read: Line 1 invalid: " + line + "\n";
      EXPECT_EQ(out.status(), "Reading options file " + file_ + "\n" + body + "Read of options file complete.\n\n");
      EXPECT_EQ(Value(entry), expected);
    }
  }

  std::string file_;
};

TEST_F(OptionValueTest, IntegerOptionsTakeOnlyWholeIntegers) {
  for (const ValueCase &c : kIntegerCases) Check(c);
}

TEST_F(OptionValueTest, RealOptionsTakeOnlyNumbersTheirTestsCanUse) {
  for (const ValueCase &c : kRealCases) Check(c);
}

// A valid integral value in exponent form keeps its side effects: the
// cumulative limit 1e6 leaves the minor and the Lemke limits at their
// defaults (both were lowered to 1 when the leading digit was taken).
TEST_F(OptionValueTest, CumulativeLimitInExponentFormKeepsTheMinorLimit) {
  CaptureOutput out;
  EXPECT_EQ(Options_Set(options_, "cumulative_iteration_limit 1e6"), 0);
  EXPECT_EQ(GeneralOptions[OPT_CUMULATIVE_ITERATION_LIMIT].intValue, 1000000);
  EXPECT_EQ(GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue, 1000);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue, 10000);
}

// The typed call refuses the same non-finite values with the Set message.
TEST_F(OptionValueTest, SetDoubleRefusesWhatALineRefuses) {
  struct Case {
    const char *option;
    double value;
    int result;
    const char *message;
  } cases[] = {
      {"convergence_tolerance", kInf, 2, "Options: Set: option invalid: convergence_tolerance inf\n"},
      {"Con_Tol", -kInf, 2, "Options: Set: option invalid: Con_Tol -inf\n"},
      {"chen_lambda", std::nan(""), 2, "Options: Set: option invalid: chen_lambda nan\n"},
      {"devex_delta", kInf, 2, "Options: Set: option invalid: devex_delta inf\n"},
      {"time_limit", -kInf, 2, "Options: Set: option invalid: time_limit -inf\n"},
      {"time_limit", kInf, 0, ""},
      {"infinity", kInf, 0, ""},
      {"crash_proximal_maximum", kInf, 0, ""},
      {"convergence_tolerance", 1e300, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option);
    Options_Default(options_);
    const Option *entry = Entry(std::string(c.option) == "Con_Tol" ? "convergence_tolerance" : c.option);
    const double before = entry->doubleValue;
    CaptureOutput out;
    EXPECT_EQ(Options_SetDouble(options_, c.option, c.value), c.result);
    EXPECT_EQ(out.status(), c.message);
    if (c.result == 0) {
      EXPECT_EQ(entry->doubleValue, c.value);
    } else {
      EXPECT_EQ(entry->doubleValue, before);
    }
  }
}

}  // namespace
