// The generated options reference: the committed doc/options.md is what the
// generator writes now, and its rows are the options of the listing
// (Options_Display with the hidden options shown), with the same defaults,
// in the same order, and the same split into listed and hidden options.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture_output.h"
#include "support/child_process.h"
#include "support/defaults_test.h"
#include "tolmir.h"

namespace {

using tolmir_test::CaptureOutput;

struct ReferenceRow {
  std::string name, group, type, defaultText, values, listed, description;
};

std::string Generated() {
  tolmir_test::ChildResult r =
      tolmir_test::RunChild(std::string(TOLMIR_BINARY_DIR) + "/doc/tolmir_options_reference", {});
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.err;
  return r.out;
}

std::string Committed() {
  std::ifstream in(std::string(TOLMIR_SOURCE_DIR) + "/doc/options.md", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The table rows "| `name` | group | ... |" of the reference.
std::vector<ReferenceRow> Rows(const std::string &markdown) {
  std::vector<ReferenceRow> rows;
  std::istringstream in(markdown);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    size_t at = 1;
    while (at < line.size()) {
      size_t bar = line.find(" |", at);
      if (bar == std::string::npos) break;
      cells.push_back(line.substr(at + 1, bar - at - 1));
      at = bar + 2;
    }
    if (cells.size() != 7) {
      ADD_FAILURE() << "malformed row: " << line;
      continue;
    }
    ReferenceRow row{cells[0].substr(1, cells[0].size() - 2), cells[1], cells[2], cells[3], cells[4],
                     cells[5], cells[6]};
    rows.push_back(row);
  }
  return rows;
}

// "name value" lines of Options_Display on the status stream.
std::vector<std::pair<std::string, std::string>> Listing(Options *options, bool hidden) {
  Options_SetBoolean(options, "output_hidden_options", hidden ? 1 : 0);
  CaptureOutput out;
  Options_Display(options);
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream in(out.status());
  std::string line;
  while (std::getline(in, line)) {
    size_t space = line.find(' ');
    lines.emplace_back(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
  }
  return lines;
}

TEST(OptionsReference, CommittedCopyIsTheGeneratorsOutput) {
  EXPECT_TRUE(Generated() == Committed())
      << "doc/options.md is stale: regenerate it with\n  " << TOLMIR_BINARY_DIR
      << "/doc/tolmir_options_reference > doc/options.md";
}

class OptionsReferenceListing : public tolmir_test::HostOptionsTest {};

TEST_F(OptionsReferenceListing, RowsAreTheListingWithHiddenOptionsAndTheirDefaults) {
  const std::vector<ReferenceRow> rows = Rows(Generated());
  const auto all = Listing(options_, true);
  ASSERT_EQ(rows.size(), all.size());
  EXPECT_EQ(rows.size(), 182u);
  for (size_t i = 0; i < rows.size() && i < all.size(); ++i) {
    EXPECT_EQ(rows[i].name, all[i].first) << "row " << i;
    if (rows[i].name == "output_hidden_options") {
      // Set to yes here to show the hidden options.
      EXPECT_EQ(rows[i].defaultText, "no");
    } else {
      EXPECT_EQ(rows[i].defaultText, all[i].second) << rows[i].name;
    }
    EXPECT_FALSE(rows[i].description.empty()) << rows[i].name << " has no description";
    if (rows[i].type == "keyword") {
      EXPECT_NE((", " + rows[i].values + ",").find(", " + rows[i].defaultText + ","), std::string::npos)
          << rows[i].name << ": the default is not among the keywords " << rows[i].values;
    }
  }

  // The rows marked listed are exactly what the listing shows by default.
  const auto shown = Listing(options_, false);
  std::vector<std::string> listed, shownNames;
  for (const ReferenceRow &row : rows) {
    if (row.listed == "listed") listed.push_back(row.name);
  }
  for (const auto &line : shown) shownNames.push_back(line.first);
  EXPECT_EQ(listed, shownNames);
}

}  // namespace
