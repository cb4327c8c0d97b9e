// Every default of the solver and Lemke option groups, entry by entry in
// table order, and the listing of each entry with and without
// output_hidden_options.  The expected table is written out here from the
// documented defaults, so that a changed default, a renamed or moved entry
// or a changed listed flag fails.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/lemke_options.h"
#include "engine/solve_fixture.h"
#include "engine/solver_options.h"

namespace solve_test {
namespace {

// The kind picks the Option field that Stored reads and the text form that ListingLine builds, so
// a wrong kind in a table row compares the wrong field.
enum Kind { kBool, kInt, kDouble, kKeyword };

// One expected row. The tests pair rows with the library's entries by index, so row order matters
// as much as the contents.
struct Default {
  const char *name;
  Kind kind;
  // A double holds each integer used here exactly (10000, for instance), so one field can serve
  // all four kinds and still be compared with equality.
  double value;         // boolean 0/1, integer, double or keyword index
  // Must be non-null for kKeyword rows, because ListingLine assigns it to a std::string. The index
  // in value and this text are checked separately: the index against the stored entry, the text
  // against the listing.
  const char *keyword;  // keyword shown by the listing (kKeyword only)
  // False means that the entry appears only while output_hidden_options is yes.
  bool listed;
};

// 2^-52, the spacing of doubles just above 1.
const double kEps = std::ldexp(1.0, -52);

// Rows must stay in the order of SolverOptions. The table is a function-local static, so it is
// built once and the address that Groups takes stays valid until the program ends.
const std::vector<Default> &SolverDefaults() {
  static const std::vector<Default> table = {
      {"restart_stationary_limit", kInt, 10, nullptr, false},
      {"restart_stationary_tolerance", kDouble, 1e-10, nullptr, false},
      {"gradient_step_limit", kInt, 5, nullptr, true},
      {"gradient_searchtype", kKeyword, 0, "arc", true},
      {"gradient_sigma", kDouble, 0.0001, nullptr, false},
      {"gradient_shrink_factor", kDouble, 0.8, nullptr, false},
      {"gradient_refine_frequency", kInt, 3, nullptr, false},
      {"gradient_stepsize_minimum", kDouble, 1e-15, nullptr, false},
      {"residual_size", kInt, 100, nullptr, false},
      {"residual_factor", kDouble, 0.5, nullptr, false},
      {"crash_method", kKeyword, 2, "pnewton", true},
      {"crash_perturb", kBool, 1, nullptr, true},
      {"crash_searchtype", kKeyword, 1, "line", true},
      {"crash_minimum_dimension", kInt, 1, nullptr, true},
      {"crash_sigma", kDouble, 0.0001, nullptr, false},
      {"crash_shrink_factor", kDouble, 0.8, nullptr, false},
      {"crash_refine_frequency", kInt, 3, nullptr, false},
      {"crash_stepsize_minimum", kDouble, 1e-05, nullptr, false},
      {"crash_convergence_tolerance", kDouble, 1e-06, nullptr, false},
      {"crash_nbchange_limit", kInt, 1, nullptr, true},
      {"crash_proximal_shrink_factor", kDouble, 0.9, nullptr, false},
      {"crash_proximal_increase_factor", kDouble, 10.0, nullptr, false},
      {"crash_proximal_merit_factor", kDouble, 0.01, nullptr, false},
      {"crash_proximal_minimum", kDouble, 1e-15, nullptr, false},
      {"crash_proximal_maximum", kDouble, 1e6, nullptr, false},
      {"crash_proximal_initial_maximum", kDouble, 10.0, nullptr, false},
      {"recovery_method", kKeyword, 0, "none", false},
      {"nms", kBool, 1, nullptr, true},
      {"nms_initial_monotone_steps", kInt, 0, nullptr, false},
      {"nms_memory_size", kInt, 10, nullptr, true},
      {"nms_sigma", kDouble, 0.0001, nullptr, false},
      {"nms_mstep_frequency", kInt, 10, nullptr, true},
      {"nms_initial_stepsize_minimum", kDouble, 20.0, nullptr, false},
      {"nms_initial_stepsize_factor", kDouble, 20.0, nullptr, false},
      {"nms_initial_reference_minimum", kDouble, 0.0, nullptr, false},
      {"nms_initial_reference_factor", kDouble, 20.0, nullptr, true},
      {"nms_large_reference_factor", kDouble, 100.0, nullptr, false},
      {"nms_searchtype", kKeyword, 1, "line", true},
      {"nms_tolmirsearch_interpolate", kBool, 1, nullptr, false},
      {"nms_shrink_factor", kDouble, 0.8, nullptr, false},
      {"nms_refine_frequency", kInt, 3, nullptr, false},
      {"nms_stepsize_minimum", kDouble, 1e-08, nullptr, false},
      {"nms_delta_shrink_factor", kDouble, 0.9, nullptr, false},
      {"nms_delta_min", kDouble, 1e-15, nullptr, false},
      {"nms_maximum_watchdogs", kInt, 5, nullptr, true},
      {"proximal_perturbation", kDouble, 0.0, nullptr, true},
      {"proximal_initial", kDouble, 0.0, nullptr, false},
      {"proximal_shrink_factor", kDouble, 0.4, nullptr, false},
      {"proximal_increase_factor", kDouble, 10.0, nullptr, false},
      {"proximal_merit_factor", kDouble, 0.1, nullptr, false},
      {"proximal_minimum", kDouble, 1e-15, nullptr, false},
      {"proximal_primal", kBool, 0, nullptr, false},
      {"proximal_dual", kBool, 0, nullptr, false},
      {"proximal_initial_maximum", kDouble, 10.0, nullptr, false},
      {"merit_function", kKeyword, 2, "fischer", true},
      {"crash_merit_function", kKeyword, 2, "fischer", true},
      {"nonlinear_model_presolve", kBool, 0, nullptr, false},
      {"nonlinear_model_scale", kBool, 0, nullptr, false},
      {"nonlinear_model_perturb", kBool, 0, nullptr, false},
      {"linear_model_presolve", kBool, 0, nullptr, false},
      {"linear_model_scale", kBool, 1, nullptr, false},
      {"linear_model_perturb", kBool, 1, nullptr, false},
      {"linear_scale_method", kKeyword, 3, "diagonal", false},
      {"lemke_start", kKeyword, 0, "automatic", true},
      {"lemke_start_type", kKeyword, 0, "slack", true},
      {"lemke_start_tolerance", kInt, 5, nullptr, false},
  };
  return table;
}

const std::vector<Default> &LemkeDefaults() {
  // About 3.66685e-11. The comparison with the stored tolerance is exact, so this has to come out
  // as the same double, not merely a close one.
  const double tol = std::pow(kEps, 2.0 / 3.0);  // eps^(2/3)
  // Exact as a power of two: 52 * 3/4 = 39.
  const double epsilon = std::ldexp(1.0, -39);   // eps^(3/4)
  // The initializer runs on the first call only, which is when tol and epsilon are read. The step
  // sizes (the tau rows) are written as quotients, for example (9.9e-07 - 5e-07) / 10000, about
  // 4.9e-11, because a rounded decimal could differ in the last bit and fail the equality check.
  static const std::vector<Default> table = {
      {"lemke_maximum_iteration_limit", kInt, 10000, nullptr, false},
      {"lemke_size_factor", kInt, 10, nullptr, false},
      {"lemke_return_best_point", kBool, 1, nullptr, false},
      {"lemke_pivot_type", kKeyword, 2, "expand", false},
      {"lemke_ray_type", kKeyword, 0, "standard", false},
      {"lemke_rayterm_minimum", kDouble, 0.5, nullptr, false},
      {"lemke_artificial_minimum", kDouble, 0.0, nullptr, false},
      {"lemke_artificial_maximum", kDouble, 0.0, nullptr, false},
      {"lemke_rank_deficiency_iterations", kInt, 10, nullptr, true},
      {"lemke_cycle_limit", kInt, 4, nullptr, false},
      {"lemke_scale_residual", kBool, 1, nullptr, false},
      {"textbook_pivot_tolerance", kDouble, tol, nullptr, false},
      {"textbook_delta", kDouble, 0.0, nullptr, false},
      {"textbook_epsilon", kDouble, epsilon, nullptr, false},
      {"devex_pivot_tolerance", kDouble, tol, nullptr, false},
      {"devex_delta", kDouble, 1e-06, nullptr, false},
      {"devex_epsilon", kDouble, epsilon, nullptr, false},
      {"expand_pivot_tolerance", kDouble, tol, nullptr, false},
      {"expand_delta", kDouble, 1e-06, nullptr, false},
      {"expand_delta_start", kDouble, 5e-07, nullptr, false},
      {"expand_delta_end", kDouble, 9.9e-07, nullptr, false},
      {"expand_delta_current", kDouble, 5e-07, nullptr, false},
      {"expand_tau", kDouble, (9.9e-07 - 5e-07) / 10000, nullptr, false},
      {"expand_epsilon", kDouble, epsilon, nullptr, false},
      {"expand_maximum_iterations", kInt, 10000, nullptr, false},
      {"expand_iteration", kInt, 0, nullptr, false},
      {"adaptive_pivot_tolerance", kDouble, 1e-11, nullptr, false},
      {"adaptive_delta_high", kDouble, 1e-08, nullptr, false},
      {"adaptive_delta_low", kDouble, 1e-06, nullptr, false},
      {"adaptive_delta_break", kDouble, 5e-07, nullptr, false},
      {"adaptive_delta_current", kDouble, 1e-08, nullptr, false},
      {"adaptive_iterations_high", kInt, 50, nullptr, false},
      {"adaptive_iterations_low", kInt, 10000, nullptr, false},
      {"adaptive_tau_high", kDouble, (5e-07 - 1e-08) / 50, nullptr, false},
      {"adaptive_tau_low", kDouble, (1e-06 - 5e-07) / 10000, nullptr, false},
      {"adaptive_epsilon", kDouble, epsilon, nullptr, false},
      {"adaptive_iteration", kInt, 0, nullptr, false},
      {"output_linear_model", kBool, 0, nullptr, true},
  };
  return table;
}

// The value an entry holds, as the expected table writes it.
double Stored(const Option &entry, Kind kind) {
  switch (kind) {
    case kBool:
      return entry.boolValue;
    case kDouble:
      return entry.doubleValue;
    // Covers kInt and kKeyword: a keyword entry keeps the index of its choice in intValue.
    default:
      return entry.intValue;
  }
}

// The listing line of an expected entry.
std::string ListingLine(const Default &d) {
  std::string value;
  switch (d.kind) {
    case kBool:
      value = d.value != 0 ? "yes" : "no";
      break;
    case kInt:
      // The cast is required, since %d takes an int and value is a double.
      value = Format("%d", static_cast<int>(d.value));
      break;
    case kDouble:
      // %g keeps six significant digits and drops trailing zeros, so 1e6 is expected as "1e+06"
      // and 10.0 as "10". The listing therefore checks less precisely than the comparison of
      // stored values.
      value = Format("%g", d.value);
      break;
    case kKeyword:
      value = d.keyword;
      break;
  }
  // The newlines on both sides force a whole-line match. Without the leading one, "merit_function
  // fischer" would also be found inside "crash_merit_function fischer"; without the trailing one,
  // a value of 10 would match 100.
  return std::string("\n") + d.name + " " + value + "\n";
}

// Pairs a library option table and its length with the rows expected for it, so that each test can
// loop over both groups.
struct Group {
  const char *title;
  const Option *entries;
  int count;
  const std::vector<Default> *expected;
};

class EngineDefaultsTest : public SolveTest {
 protected:
  std::vector<Group> Groups() const {
    return {{"solver", SolverOptions, SOLVER_OPTION_COUNT, &SolverDefaults()},
            {"lemke", LemkeOptions, LEMKE_OPTION_COUNT, &LemkeDefaults()}};
  }
  // Displays all options with hidden entries switched on or off and returns the captured text.
  std::string Listing(bool hidden) {
    Set(hidden ? "output_hidden_options yes" : "output_hidden_options no");
    // Clearing after Set leaves only the text of this display, without an earlier listing or
    // anything that Set wrote.
    out_->clear();
    Options_Display(options_);
    // The added newline lets the first line of the output match the pattern of ListingLine too.
    return "\n" + out_->status();
  }
};

TEST_F(EngineDefaultsTest, EveryEntryHoldsItsDefaultInTableOrder) {
  for (const Group &g : Groups()) {
    SCOPED_TRACE(g.title);
    // Fatal on purpose: the loop below indexes the expected rows up to the library's count, so the
    // lengths must agree first.
    ASSERT_EQ(static_cast<size_t>(g.count), g.expected->size());
    for (int i = 0; i < g.count; ++i) {
      const Default &d = (*g.expected)[static_cast<size_t>(i)];
      SCOPED_TRACE(d.name);
      EXPECT_STREQ(g.entries[i].name, d.name);
      // Only a visible value of exactly 1 counts as listed.
      EXPECT_EQ(g.entries[i].visible == 1, d.listed);
      // Exact equality, with booleans and integers converted to double.
      EXPECT_EQ(Stored(g.entries[i], d.kind), d.value);
    }
  }
}

TEST_F(EngineDefaultsTest, ListingShowsEveryEntryWithHiddenOptionsAndOnlyListedOnesWithout) {
  const std::string all = Listing(true);
  const std::string listed = Listing(false);
  for (const Group &g : Groups()) {
    SCOPED_TRACE(g.title);
    for (const Default &d : *g.expected) {
      SCOPED_TRACE(d.name);
      const std::string line = ListingLine(d);
      // Finding the line here proves its text is right, so its absence from the other listing
      // means the entry was hidden, not that it was spelled differently.
      EXPECT_NE(all.find(line), std::string::npos) << line;
      // Checks both directions: a listed entry must appear and a hidden one must not.
      EXPECT_EQ(listed.find(line) != std::string::npos, d.listed);
    }
  }
}

// Options_Default brings every entry back after settings of the kinds a
// solve also makes (the proximal term, the schedule's keywords).
TEST_F(EngineDefaultsTest, DefaultsComeBackAfterSettingsChangedThem) {
  // Each of the four settings moves an entry off its default, in both groups: the perturbation
  // from 0 to 3, and three keywords away from pnewton, expand and line.
  Set("proximal_perturbation 3");
  Set("crash_method bdiff");
  Set("lemke_pivot_type devex");
  Set("nms_searchtype parc");
  Options_Default(options_);
  // Compares all entries, not just the four changed above, so a reset that disturbs another entry
  // fails as well.
  for (const Group &g : Groups()) {
    for (int i = 0; i < g.count; ++i) {
      const Default &d = (*g.expected)[static_cast<size_t>(i)];
      EXPECT_EQ(Stored(g.entries[i], d.kind), d.value) << d.name;
    }
  }
}

}  // namespace
}  // namespace solve_test
