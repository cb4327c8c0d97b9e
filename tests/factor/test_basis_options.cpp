// The factorization option group: defaults, names and keyword values, the
// selection of the method with its effect on the update limit, the library
// name and the listing of hidden options.
#include <gtest/gtest.h>

#include <string>

#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "core/general_options.h"
#include "factor/basis.h"
#include "factor/basis_dense.h"
#include "factor/basis_lusol.h"
#include "factor/basis_options.h"
#include "support/capture_output.h"
#include "support/defaults_test.h"

namespace {

// Runs the factorization option table through text lines, typed setters and direct parser calls,
// then reads the results back from global state: the BasisOptions array and the interface that
// Basis_GetInterface returns. Each test expects the options to stand at their defaults when it
// begins, apart from the library name, which Options_Default leaves as it was. A method given as
// text goes through a selection that stores its index, installs an interface and may raise the
// update limit, while Options_SetOther stores the index alone. Several tests use that difference
// to put index and interface deliberately out of step.
class BasisOptionsTest : public tolmir_test::OptionsTest {};

TEST_F(BasisOptionsTest, DefaultsOfTheTable) {
  // One row per option. The value is a double for every type and is cast to int for the rows that
  // are not of type 2.
  struct Expected {
    int index;
    const char *name;
    int type;
    double value;
  };
  const Expected table[] = {
      {OPT_FACTORIZATION_ELBOWROOM, "factorization_elbowroom", 2, 1.5},
      {OPT_FACTORIZATION_VECTORROOM, "factorization_vectorroom", 2, 5.0},
      {OPT_FACTORIZATION_LUROOM, "factorization_luroom", 2, 0.75},
      {OPT_FACTORIZATION_UPDATE_LIMIT, "factorization_update_limit", 1, 50},
      {OPT_FACTORIZATION_UPDATE_RATIO, "factorization_update_ratio", 2, 1.0},
      {OPT_FACTORIZATION_TOLERANCE, "factorization_tolerance", 2, 0.1},
      {OPT_FACTORIZATION_UPDATE_TOLERANCE, "factorization_update_tolerance", 2, 0.1},
      {OPT_FACTORIZATION_SMALL_TOLERANCE, "factorization_small_tolerance", 2,
       8.161992717227193e-15},
      {OPT_FACTORIZATION_PIVOT_TOLERANCE, "factorization_pivot_tolerance", 2,
       3.666852862501036e-11},
      {OPT_FACTORIZATION_ZERO_TOLERANCE, "factorization_zero_tolerance", 2,
       3.666852862501036e-11},
      {OPT_FACTORIZATION_PIVOT_TYPE, "factorization_pivot_type", 1, 0},
      {OPT_FACTORIZATION_METHOD, "factorization_method", 3, 1},
      {OPT_FACTORIZATION_BLU_NTHRESHOLD, "factorization_blu_nthreshold", 2, 0.4},
      {OPT_FACTORIZATION_LIBRARY_NAME, "factorization_library_name", 4, 0},
      {OPT_OUTPUT_FACTORIZATION_UPDATES, "output_factorization_updates", 0, 0},
      {OPT_OUTPUT_FACTORIZATION_UPDATES_FREQUENCY, "output_factorization_updates_frequency", 1,
       20},
      {OPT_OUTPUT_FACTORIZATION_SINGULARITIES, "output_factorization_singularities", 0, 0},
      {OPT_OUTPUT_FACTORIZATION_INFORMATION, "output_factorization_information", 0, 0},
      {OPT_OUTPUT_FACTORIZATION_DEBUG_INFORMATION, "output_factorization_debug_information", 0,
       0},
  };
  // Fatal on a mismatch, because the loop below indexes the local table up to BASIS_OPTION_COUNT
  // and would run past its end if an option were added without a row here.
  ASSERT_EQ(sizeof(table) / sizeof(table[0]), static_cast<size_t>(BASIS_OPTION_COUNT));
  // The literal 19 is independent of BASIS_OPTION_COUNT, so adding an option means changing this
  // number as well as the table.
  EXPECT_EQ(BasisOptionTable.count, 19);
  EXPECT_EQ(BasisOptionTable.typeCount, 5);
  for (int i = 0; i < BASIS_OPTION_COUNT; ++i) {
    const Expected &e = table[i];
    const Option &o = BasisOptions[e.index];
    // Rows must stand in index order; a reordered enumeration stops the test here instead of
    // producing a run of misleading value errors.
    ASSERT_EQ(e.index, i);
    EXPECT_STREQ(o.name, e.name);
    EXPECT_EQ(o.visible, 0) << e.name;
    EXPECT_EQ(o.type, e.type) << e.name;
    // Type 2 lives in doubleValue and type 0 in boolValue. Types 1, 3 and 4 share intValue: a
    // count, the method index (1 for lusol) and the flag telling whether a library name was given.
    if (e.type == 2)
      EXPECT_EQ(o.doubleValue, e.value) << e.name;  // exact doubles
    else if (e.type == 0)
      EXPECT_EQ(o.boolValue, static_cast<int>(e.value)) << e.name;
    else
      EXPECT_EQ(o.intValue, static_cast<int>(e.value)) << e.name;
  }
  // The defaults install the LUSOL method.
  EXPECT_EQ(Basis_GetInterface(), LUSOL_Interface());
}

TEST_F(BasisOptionsTest, NamesAreMatchedOnThreeCharactersPerWord) {
  // Three letters of each word are enough, so fac_elb reaches factorization_elbowroom. The next
  // call shows that case is ignored too.
  EXPECT_EQ(Options_Set(options_, "fac_elb 2.5"), 0);
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_ELBOWROOM].doubleValue, 2.5);
  EXPECT_EQ(Options_SetInt(options_, "Factorization_Update_Limit", 7), 0);
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue, 7);
  EXPECT_EQ(Options_SetBoolean(options_, "out_fac_sin", 1), 0);
  EXPECT_EQ(BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue, 1);
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(Options_Set(options_, "fa_elbowroom 3.0"), 2);     // a two-letter word
  EXPECT_EQ(Options_Set(options_, "factorization 3.0"), 2);    // too few words
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_ELBOWROOM].doubleValue, 2.5);
  // A typed setter must agree with the option's type: the name is found, but the option is an
  // integer, so even the whole number 3.0 is refused, with 3 instead of the 2 for an unknown name.
  EXPECT_EQ(Options_SetDouble(options_, "factorization_update_limit", 3.0), 3);
}

TEST_F(BasisOptionsTest, MethodKeywordsAreMatchedOnThreeCharacters) {
  struct Case {
    const char *value;
    int accepted;
    // For refused values -1 is only a filler and is never compared.
    int index;
    Basis_Interface *installed;  // null: not checked (library-backed)
  };
  const Case cases[] = {
      {"dense", 1, 0, Dense_Interface()},   {"LUS", 1, 1, LUSOL_Interface()},
      {"lusol", 1, 1, LUSOL_Interface()},   {"lusolx", 1, 1, LUSOL_Interface()},
      {"Umf", 1, 3, nullptr},               {"BLU", 1, 2, nullptr},
      {"DENSITY", 1, 0, Dense_Interface()}, {"lu", 0, -1, nullptr},
      {"d", 0, -1, nullptr},                {"sparse", 0, -1, nullptr},
  };
  tolmir_test::CaptureOutput out;
  for (const Case &c : cases) {
    // Dense is installed while the index says 1 (lusol), so every accepted case has something to
    // change: "dense" moves the index from 1 to 0, and "lusol" keeps the index but replaces the
    // interface. A refused value must leave both as they are.
    Basis_Dense();
    Options_SetOther(options_, "factorization_method", 1);
    Basis_Interface *before = Basis_GetInterface();
    const std::string line = std::string("factorization_method ") + c.value;
    // Empties the capture so that the message looked for below can only come from this case.
    out.clear();
    EXPECT_EQ(Options_Set(options_, line.c_str()), c.accepted ? 0 : 2) << c.value;
    if (c.accepted) {
      EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_METHOD].intValue, c.index) << c.value;
      if (c.installed != nullptr) EXPECT_EQ(Basis_GetInterface(), c.installed) << c.value;
      // The library-backed methods are checked only by exclusion: whatever they install must be
      // neither of the two built-in interfaces.
      if (c.installed == nullptr) {
        EXPECT_NE(Basis_GetInterface(), Dense_Interface()) << c.value;
        EXPECT_NE(Basis_GetInterface(), LUSOL_Interface()) << c.value;
      }
    } else {
      EXPECT_EQ(Basis_GetInterface(), before) << c.value;  // nothing installed
      EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_METHOD].intValue, 1) << c.value;
      EXPECT_NE(out.status().find("factorization_method"), std::string::npos) << c.value;
    }
  }
}

TEST_F(BasisOptionsTest, ParseMethodReportsTheIndexItStoppedAt) {
  // Starts at a value no search can yield, so the checks prove that the index is written on
  // failure as well as on success.
  int index = -5;
  EXPECT_EQ(Basis_ParseMethod("umfpack", &index), 1);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(Basis_ParseMethod("none", &index), 0);
  // The keywords occupy indices 0 to 3, so an unmatched name leaves the index at 4, one past the
  // last. Callers must test the return value before using it.
  EXPECT_EQ(index, 4);
}

TEST_F(BasisOptionsTest, LibraryBackedMethodsRaiseTheDefaultUpdateLimitOnly) {
  // The second method, if present, is selected right after the first without resetting the limit.
  // With umfpack then dense, 50 becomes 100 and stays 100: going back to a built-in method does
  // not lower it.
  struct Case {
    int limitBefore;
    const char *first;
    const char *second;
    int limitAfter;
  };
  const Case cases[] = {
      {50, "BLU", nullptr, 100},   {60, "blu_lusol", nullptr, 60},
      {50, "umfpack", "umfpack", 100}, {50, "umfpack", "dense", 100},
      {50, "umfpack", "lusol", 100},   {50, "dense", nullptr, 50},
      {50, "lusol", nullptr, 50},
  };
  for (const Case &c : cases) {
    // Written straight into the table, so the value alone decides: 50 counts as the default and is
    // raised to 100, while 60 is kept.
    BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = c.limitBefore;
    EXPECT_EQ(Options_Set(options_, (std::string("factorization_method ") + c.first).c_str()), 0);
    if (c.second != nullptr)
      EXPECT_EQ(Options_Set(options_, (std::string("factorization_method ") + c.second).c_str()),
                0);
    EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue, c.limitAfter)
        << c.first << " " << (c.second ? c.second : "");
  }
}

// The stored index and the installed interface can disagree: after this call the option reads 3
// while Dense still does the work.
TEST_F(BasisOptionsTest, SettingTheIndexDirectlyRunsNoSelection) {
  Basis_Dense();
  EXPECT_EQ(Options_SetOther(options_, "factorization_method", 3), 0);
  EXPECT_EQ(Basis_GetInterface(), Dense_Interface());
  EXPECT_EQ(Options_GetOther(options_, "factorization_method"), 3);
}

TEST_F(BasisOptionsTest, DefaultsReinstallLusolWhateverWasInstalled) {
  for (const char *method : {"dense", "blu", "umfpack"}) {
    Options_Set(options_, (std::string("factorization_method ") + method).c_str());
    // Without this check a selection that did nothing would let the LUSOL comparison after the
    // defaults pass unnoticed.
    EXPECT_NE(Basis_GetInterface(), LUSOL_Interface());
    Options_Default(options_);
    EXPECT_EQ(Basis_GetInterface(), LUSOL_Interface()) << method;
    EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_METHOD].intValue, 1);
    // For blu and umfpack this also undoes the raise to 100; for dense the limit never moved.
    EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue, 50);
  }
}

TEST_F(BasisOptionsTest, LibraryNameIsCutAt255CharactersAndSurvivesDefaults) {
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue, 0);
  std::string longName(300, 'x');
  // A repeating alphabet instead of one letter makes the position visible: keeping the last 255
  // characters would start at index 45, a 't', and fail the comparison.
  for (int i = 0; i < 300; ++i) longName[i] = static_cast<char>('a' + i % 26);
  // An overlong name is shortened without an error, so the return value does not tell the caller
  // about the cut.
  EXPECT_EQ(Options_Set(options_, ("factorization_library_name " + longName).c_str()), 0);
  EXPECT_EQ(std::string(Basis_LibraryName()), longName.substr(0, 255));
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue, 1);
  // The value keeps its case and inner blanks.
  EXPECT_EQ(Options_Set(options_, "factorization_library_name /Opt/My Libs/libumf.so"), 0);
  EXPECT_STREQ(Basis_LibraryName(), "/Opt/My Libs/libumf.so");
  // The defaults leave the name and its given-flag alone.
  Options_Default(options_);
  EXPECT_STREQ(Basis_LibraryName(), "/Opt/My Libs/libumf.so");
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue, 1);
  // An empty value is accepted here (the method that needs it refuses it).
  int given = 0;
  EXPECT_EQ(Basis_ParseLibraryName("", &given), 1);
  EXPECT_EQ(given, 1);
  EXPECT_STREQ(Basis_LibraryName(), "");
}

TEST_F(BasisOptionsTest, HiddenOptionsAreListedOnlyOnRequest) {
  tolmir_test::CaptureOutput out;
  Options_Display(options_);
  EXPECT_EQ(out.status().find("factorization"), std::string::npos);
  out.clear();
  // Options_Default does not reset the name, so it is set here to give the listing a known text.
  Options_Set(options_, "factorization_library_name lib.so");
  GeneralOptions[OPT_OUTPUT_HIDDEN_OPTIONS].boolValue = 1;
  out.clear();
  Options_Display(options_);
  // One contiguous block in table order. Doubles appear with six significant digits
  // (8.161992717227193e-15 as 8.16199e-15), booleans as yes or no words, the method as its keyword
  // and the library name in quotes.
  const std::string expected =
      "factorization_elbowroom 1.5\n"
      "factorization_vectorroom 5\n"
      "factorization_luroom 0.75\n"
      "factorization_update_limit 50\n"
      "factorization_update_ratio 1\n"
      "factorization_tolerance 0.1\n"
      "factorization_update_tolerance 0.1\n"
      "factorization_small_tolerance 8.16199e-15\n"
      "factorization_pivot_tolerance 3.66685e-11\n"
      "factorization_zero_tolerance 3.66685e-11\n"
      "factorization_pivot_type 0\n"
      "factorization_method lusol\n"
      "factorization_blu_nthreshold 0.4\n"
      "factorization_library_name 'lib.so'\n"
      "output_factorization_updates no\n"
      "output_factorization_updates_frequency 20\n"
      "output_factorization_singularities no\n"
      "output_factorization_information no\n"
      "output_factorization_debug_information no\n";
  EXPECT_NE(out.status().find(expected), std::string::npos) << out.status();
  // The switch is global. The expectation above is non-fatal, so this line runs even when the
  // listing differs.
  GeneralOptions[OPT_OUTPUT_HIDDEN_OPTIONS].boolValue = 0;
}

TEST_F(BasisOptionsTest, MethodIndexOutsideTheKeywordTableIsListedAsANumber) {
  tolmir_test::CaptureOutput out;
  // Options_SetOther stores 9 without a range check, so the display routine has to guard its own
  // keyword lookup.
  Options_SetOther(options_, "factorization_method", 9);
  Basis_DisplayMethod(2, OPT_FACTORIZATION_METHOD);
  EXPECT_EQ(out.status(), "factorization_method 9\n");
  out.clear();
  Options_SetOther(options_, "factorization_method", 0);
  Basis_DisplayMethod(2, OPT_FACTORIZATION_METHOD);
  EXPECT_EQ(out.status(), "factorization_method dense\n");
}

TEST_F(BasisOptionsTest, GeneralOutputSwitchTurnsTheFactorizationMessagesOff) {
  // Both flags default to 0 and must be raised first, or the checks at the end would hold without
  // the switch doing anything.
  BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue = 1;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue = 1;
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(Options_SetBoolean(options_, "output", 0), 0);
  EXPECT_EQ(BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue, 0);
  EXPECT_EQ(BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue, 0);
}

}  // namespace
