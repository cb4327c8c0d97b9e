// Options reference generator: writes doc/options.md, the Markdown table of
// every option of the library, to standard output.
//
// The rows come from the option tables themselves, in the order the option
// listing (Options_Display) uses: the general options, then the groups of a
// host's option set (factorization, presolve, solver, Lemke).  For each
// option: its name, group, type, default (as the listing prints it after
// Options_Default), the values it takes (keywords, yes/no, or the number
// kind), whether the listing shows it by default, and the description from
// option_descriptions.inc.  The build writes the output to
// <build>/doc/options.md; a test checks that the committed doc/options.md is
// that output and that its rows match Options_Display with the hidden
// options shown.  Regenerate after changing an option table or a
// description:
//   build/doc/tolmir_options_reference > doc/options.md
#include <cstdio>
#include <cstring>
#include <string>

#include "core/general_options.h"
#include "engine/lemke_options.h"
#include "engine/solver_options.h"
#include "factor/basis_options.h"
#include "presolve/presolve_options.h"
#include "tolmir.h"

namespace {

struct Description {
  const char *name;
  const char *text;
};

const Description kDescriptions[] = {
#include "option_descriptions.inc"
};

const char *DescriptionOf(const char *name) {
  for (const Description &d : kDescriptions) {
    if (std::strcmp(d.name, name) == 0) return d.text;
  }
  return "";
}

// Group name of a table of the set, known by its entries.
const char *GroupOf(const OptionTable *table) {
  if (table->entries == BasisOptions) return "factorization";
  if (table->entries == PresolveOptions) return "presolve";
  if (table->entries == SolverOptions) return "solver";
  if (table->entries == LemkeOptions) return "lemke";
  return "other";
}

// The keyword of value for an entry of a keyword type of table; "" when the
// type has no keyword list.
const char *Keyword(const OptionTable *table, int type, int value) {
  if (table->entries == BasisOptions && type == OPTION_BASIS_KEYWORD) return Basis_MethodKeyword(value);
  if (table->entries == SolverOptions) return Tolmir_OptionKeyword(type, value);
  if (table->entries == LemkeOptions) return Lemke_OptionKeyword(type, value);
  return "";
}

// "%g" as the listing prints doubles (the program runs in the C locale).
std::string Number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

struct Row {
  std::string type, defaultText, values;
};

Row Describe(const OptionTable *table, const Option &entry) {
  switch (entry.type) {
    case OPTION_BOOLEAN:
      return {"boolean", entry.boolValue == 1 ? "yes" : "no", "yes, no"};
    case OPTION_INTEGER:
      return {"integer", std::to_string(entry.intValue), "integer"};
    case OPTION_DOUBLE:
      return {"double", Number(entry.doubleValue), "real"};
    default:
      break;
  }
  if (table->entries == BasisOptions && entry.type == OPTION_BASIS_STRING) {
    return {"string", std::string("'") + Basis_LibraryName() + "'", "file name"};
  }
  Row row{"keyword", Keyword(table, entry.type, entry.intValue), ""};
  for (int value = 0;; ++value) {
    const char *word = Keyword(table, entry.type, value);
    if (*word == '\0') break;
    if (value > 0) row.values += ", ";
    row.values += word;
  }
  return row;
}

void PrintRow(const char *group, const OptionTable *table, const Option &entry) {
  Row row = Describe(table, entry);
  std::printf("| `%s` | %s | %s | %s | %s | %s | %s |\n", entry.name, group, row.type.c_str(),
              row.defaultText.c_str(), row.values.c_str(), entry.visible == 1 ? "listed" : "hidden",
              DescriptionOf(entry.name));
}

}  // namespace

int main() {
  // The option set of a host program, at its defaults.
  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);

  int count = GENERAL_OPTION_COUNT, listed = 0;
  for (int i = 0; i < GENERAL_OPTION_COUNT; ++i) listed += GeneralOptions[i].visible == 1;
  for (int k = 0; k < options->count; ++k) {
    count += options->tables[k]->count;
    for (int i = 0; i < options->tables[k]->count; ++i) listed += options->tables[k]->entries[i].visible == 1;
  }

  std::printf("# Options reference\n\n");
  std::printf(
      "Generated from the option tables by `tolmir_options_reference` (built with the library; "
      "see `doc/options_reference.cpp`), so it lists exactly what the library accepts: %d options. "
      "Do not edit by hand; the descriptions live in `doc/option_descriptions.inc`.\n\n",
      count);
  std::printf(
      "Columns: the option's name; its group (general options first, then the factorization, "
      "presolve, solver and Lemke groups, in the order of the option listing); its type; its "
      "default, written as the option listing (`Options_Display`) prints it; the values it takes "
      "(the keywords of a keyword option, `yes`/`no`, or the kind of number); whether the listing "
      "shows it by default (`listed`) or only with `output_hidden_options yes` (`hidden`); what it "
      "does.\n\n");
  std::printf(
      "The option listing: `Options_Display` prints one line `name value` for each listed option "
      "(%d of the %d; the other %d are hidden). It goes to the status stream (`Output_SetStatus`), "
      "and to the log as well when `output_options` is yes; with `output_hidden_options yes` it "
      "shows every option. A host calls it after applying its settings; `tolmirampl` calls it "
      "after its keywords and options files, so `output_options=yes` on its command line (or "
      "`statusfile=...`) shows what was set, and a misspelt name, which it ignores without a "
      "message, shows up as the option keeping its old value.\n\n",
      listed, count, count - listed);
  std::printf(
      "Set options with a line `name value` in an options file (`Options_Read`) or through "
      "`Options_Set`, or with the typed calls (`Options_SetInt`, ...). Names are matched without "
      "regard to case by the typed calls and `Options_Set`; each `_`-separated word may be "
      "shortened to its first three characters (`cum_ite_lim 5000`). Option values are "
      "process-wide: they keep their values after a solve (the solve itself changes a few, such "
      "as `proximal_perturbation`) until they are set again or `Options_Default` is called. "
      "A real option never takes NaN: such a line, or `Options_SetDouble` with NaN, is refused "
      "as an invalid value.\n\n");
  std::printf("| option | group | type | default | values | listed | description |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- |\n");
  for (int i = 0; i < GENERAL_OPTION_COUNT; ++i) PrintRow("general", nullptr, GeneralOptions[i]);
  for (int k = 0; k < options->count; ++k) {
    const OptionTable *table = options->tables[k];
    for (int i = 0; i < table->count; ++i) PrintRow(GroupOf(table), table, table->entries[i]);
  }
  Options_Destroy(options);
  return 0;
}
