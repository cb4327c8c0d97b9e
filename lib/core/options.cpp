// Option sets: the list of module option groups that name lookup, defaults
// and listing go through; the typed calls; the line syntax shared by
// Options_Set and Options_Read; and the option listing.
//
// Option values live in the entries of the groups themselves (process-wide);
// an option set only lists the groups.  The general options are searched and
// listed before every listed group and are not part of the list.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/error.h"
#include "core/general_options.h"
#include "core/memory.h"
#include "factor/basis_options.h"
#include "presolve/presolve_options.h"
#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "tolmir_output.h"

// Lines and names are handled in buffers of this size (at most 1023
// characters and the terminator).
enum { OPTIONS_LINE_SIZE = 1024, OPTIONS_TABLE_GROWTH = 10 };

// ---------------------------------------------------------------------------
// Character helpers.  All of them work on the C locale's classes, whatever
// the host's locale is.

static int IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

static const char *SkipSpace(const char *p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// Copies at most OPTIONS_LINE_SIZE - 1 characters of text (null counts as
// empty) into buffer and terminates it.
static void CopyLine(char *buffer, const char *text) {
  size_t n = 0;
  if (text != NULL) {
    while (n < OPTIONS_LINE_SIZE - 1 && text[n] != '\0') {
      buffer[n] = text[n];
      ++n;
    }
  }
  buffer[n] = '\0';
}

// Cuts the string at its first newline.
static void CutAtNewline(char *s) {
  char *nl = strchr(s, '\n');
  if (nl != NULL) *nl = '\0';
}

// The C locale, for parsing and printing numbers independently of the
// host's locale.  Created once; null if the system cannot provide it, in
// which case the numbers are handled in the current locale.
static locale_t CLocale(void) {
  static locale_t c = (locale_t)0;
  if (c == (locale_t)0) c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return c;
}

// Formats value with "%g" in the C locale into buffer (size bytes).
static void FormatDouble(char *buffer, size_t size, double value) {
  locale_t c = CLocale();
  locale_t previous = (locale_t)0;
  if (c != (locale_t)0) previous = uselocale(c);
  snprintf(buffer, size, "%g", value);
  if (c != (locale_t)0) uselocale(previous);
}

// Whether only white space is left from p on.
static int OnlySpaceLeft(const char *p) { return *SkipSpace(p) == '\0'; }

// Appends the decimal digit d to the count significant digits held in
// digits (OPTIONS_LINE_SIZE characters), dropping leading zeros.  Returns 0
// when the buffer is full, which no line of at most 1023 characters reaches.
static int KeepDigit(char *digits, int *count, char d) {
  if (*count == 0 && d == '0') return 1;
  if (*count == OPTIONS_LINE_SIZE) return 0;
  digits[(*count)++] = d;
  return 1;
}

// Reads an integer option's value: the whole text, apart from white space
// before and after, is one decimal number whose value is an integer that
// fits an int: an optional sign, digits with an optional fraction, an
// optional exponent ("12", "-40", "+6", "1e6", "1000.0", "25e-1" are 12,
// -40, 6, 1000000, 1000, invalid).  The value is decided exactly on the
// decimal digits, without rounding through a double.  Returns 0, leaving
// value alone, for anything else: a fraction (1.5), text after the number
// (12abc, 10s), no number at all, a value outside int.
static int ParseInt(const char *text, int *value) {
  const char *p = SkipSpace(text);
  int negative = 0;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  // The significant digits of the mantissa (from its first nonzero digit
  // on) and the power of ten that scales them.
  char digits[OPTIONS_LINE_SIZE];
  int count = 0, mantissaDigits = 0;
  long long power = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++mantissaDigits) {
    if (!KeepDigit(digits, &count, *p)) return 0;
  }
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9'; ++p, ++mantissaDigits) {
      if (!KeepDigit(digits, &count, *p)) return 0;
      --power;
    }
  }
  if (mantissaDigits == 0) return 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    int exponentNegative = 0;
    if (*p == '+' || *p == '-') {
      exponentNegative = (*p == '-');
      ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    long long exponent = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    }
    power += exponentNegative ? -exponent : exponent;
  }
  if (!OnlySpaceLeft(p)) return 0;
  // Trailing zeros of the digits move into the power.
  while (count > 0 && digits[count - 1] == '0') {
    --count;
    ++power;
  }
  long long v = 0;
  if (count > 0) {
    if (power < 0) return 0;                     // a fraction is left
    if (count + power > 10) return 0;            // more than ten digits: outside int
    for (int i = 0; i < count; ++i) v = v * 10 + (digits[i] - '0');
    for (long long i = 0; i < power; ++i) v *= 10;
  }
  if (negative) v = -v;
  if (v < -2147483647LL - 1 || v > 2147483647LL) return 0;
  *value = (int)v;
  return 1;
}

// Reads a double as "%lf" does, in the C locale: leading white space, then
// the usual decimal and exponent forms (also "inf" and "nan"); only white
// space may follow the number.  Returns 0 when no number is there or text
// follows it (10s, 1e-6x).  Whether the number is a meaningful value of the
// option is OptionDoubleAllowed's decision.
static int ParseDouble(const char *text, double *value) {
  const char *p = SkipSpace(text);
  char *end = NULL;
  locale_t c = CLocale();
  double v = (c != (locale_t)0) ? strtod_l(p, &end, c) : strtod(p, &end);
  if (end == p || !OnlySpaceLeft(end)) return 0;
  *value = v;
  return 1;
}

// Whether value is a meaningful value of the real option entry: any finite
// number, and +infinity for an upper limit, where it means no limit (the
// option infinity itself and the options whose last word is limit or
// maximum, such as time_limit).  Any other non-finite value would make the
// test the option steers pass always or never: every comparison with NaN is
// false, and an infinite convergence_tolerance would call any point a
// solution.
static int OptionDoubleAllowed(const Option *entry, double value) {
  if (value != value) return 0;
  if (value - value == 0.0) return 1;  // finite
  if (value < 0.0) return 0;
  const char *underscore = strrchr(entry->name, '_');
  const char *lastWord = underscore != NULL ? underscore + 1 : entry->name;
  return strcmp(entry->name, "infinity") == 0 || strcmp(lastWord, "limit") == 0 ||
         strcmp(lastWord, "maximum") == 0;
}

// Reads a boolean: only the first character counts; '1', 'y', 'Y' are yes,
// '0', 'n', 'N' are no, anything else (the empty text too) is invalid.
static int ParseBoolean(const char *text, int *value) {
  switch (text[0]) {
    case '1': case 'y': case 'Y': *value = 1; return 1;
    case '0': case 'n': case 'N': *value = 0; return 1;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Name matching and lookup.

// Whether text names the option optionName.  The text's name ends at its
// first white-space character or its end.  Each '_'-separated word is decided
// by its first three characters (compared as they are, case included); a
// text word of fewer than three characters matches only a word as short; the
// number of words must agree and a trailing '_' never matches.
static int Options_MatchName(const char *optionName, const char *text) {
  size_t o = 0, t = 0;
  while (text[t] != '\0' && !IsSpace(text[t])) {
    size_t k = 0;
    while (k < 3 && optionName[o + k] != '\0' && optionName[o + k] != '_' &&
           text[t + k] != '\0' && !IsSpace(text[t + k]) && optionName[o + k] == text[t + k]) {
      ++k;
    }
    if (k < 3 && optionName[o + k] != '\0' && optionName[o + k] != '_') return 0;
    while (optionName[o] != '\0' && optionName[o] != '_') ++o;
    if (optionName[o] == '_') ++o;
    t += k;
    while (text[t] != '\0' && text[t] != '_' && !IsSpace(text[t])) ++t;
    if (text[t] == '_') ++t;
    if (optionName[o] == '\0') break;
  }
  return optionName[o] == '\0' && t > 0 && text[t - 1] != '_';
}

// Where an option lives: table 0 is the general group, k the k-th listed
// table; index is the entry's position in its group.
typedef struct OptionLocation {
  int table;
  int index;
  Option *entry;
  OptionTable *owner; /* null for the general group */
} OptionLocation;

static int TableCount(const Options *options) { return options != NULL ? options->count : 0; }

// Searches the general entries, then every listed table in list order, for
// the first entry whose name matches text.  Returns 1 and fills where on
// success.
static int SearchName(const Options *options, const char *text, OptionLocation *where) {
  for (int i = 0; i < GENERAL_OPTION_COUNT; ++i) {
    if (Options_MatchName(GeneralOptions[i].name, text)) {
      where->table = 0;
      where->index = i;
      where->entry = &GeneralOptions[i];
      where->owner = NULL;
      return 1;
    }
  }
  for (int k = 0; k < TableCount(options); ++k) {
    OptionTable *table = options->tables[k];
    for (int i = 0; i < table->count; ++i) {
      if (Options_MatchName(table->entries[i].name, text)) {
        where->table = k + 1;
        where->index = i;
        where->entry = &table->entries[i];
        where->owner = table;
        return 1;
      }
    }
  }
  return 0;
}

// The lookup of the typed calls: the name is lower-cased (from its first
// non-white character on) and cut at its first newline; an empty name or one
// beginning with '*' is not found.  A failed lookup prints the Find message
// with the whole buffer (leading white space included).
static int Options_Find(const Options *options, const char *name, OptionLocation *where) {
  char buffer[OPTIONS_LINE_SIZE];
  CopyLine(buffer, name);
  char *p = (char *)SkipSpace(buffer);
  for (char *q = p; *q != '\0'; ++q) *q = ToLower(*q);
  CutAtNewline(p);
  if (*p != '\0' && *p != '*' && SearchName(options, p, where)) return 1;
  Output_Printf(OUTPUT_ALL, "Options: Find: invalid options: %s\n", buffer);
  return 0;
}

// ---------------------------------------------------------------------------
// Side effects of the general options and the change hooks.

// The basis group owns the two factorization output switches; the general
// side effects write them in place.
static void SetBasisFactorizationUpdates(int value) {
  BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue = value;
}

static void SetBasisFactorizationSingularities(int value) {
  BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue = value;
}

// The output switches that "output no" turns off in every variant.
static const int kOutputGroup[] = {
    OPT_OUTPUT_ERRORS, OPT_OUTPUT_WARNINGS, OPT_OUTPUT_MAJOR_ITERATIONS,
    OPT_OUTPUT_MINOR_ITERATIONS, OPT_OUTPUT_CRASH_ITERATIONS, OPT_OUTPUT_NMS_ITERATIONS,
    OPT_OUTPUT_INITIAL_POINT, OPT_OUTPUT_INITIAL_STATISTICS, OPT_OUTPUT_INITIAL_POINT_STATISTICS,
    OPT_OUTPUT_INITIAL_SCALING_STATISTICS, OPT_OUTPUT_FINAL_POINT, OPT_OUTPUT_FINAL_STATISTICS,
    OPT_OUTPUT_FINAL_POINT_STATISTICS, OPT_OUTPUT_FINAL_SCALING_STATISTICS,
    OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS, OPT_OUTPUT_FINAL_SUMMARY, OPT_OUTPUT_OPTIONS,
    OPT_OUTPUT_HIDDEN_OPTIONS};

// The statistics switches that output_model_statistics sets.
static const int kStatisticsGroup[] = {
    OPT_OUTPUT_INITIAL_STATISTICS, OPT_OUTPUT_INITIAL_POINT_STATISTICS,
    OPT_OUTPUT_INITIAL_SCALING_STATISTICS, OPT_OUTPUT_FINAL_STATISTICS,
    OPT_OUTPUT_FINAL_POINT_STATISTICS, OPT_OUTPUT_FINAL_SCALING_STATISTICS,
    OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS};

// Applies the side effects of the general option index after its new value
// has been stored.  fromLine selects the line variant, in which "output no"
// also turns off the restart log and the presolve output.
static void ApplyGeneralSideEffects(int index, int fromLine) {
  switch (index) {
    case OPT_OUTPUT:
      if (GeneralOptions[OPT_OUTPUT].boolValue == 0) {
        for (size_t i = 0; i < sizeof kOutputGroup / sizeof kOutputGroup[0]; ++i) {
          GeneralOptions[kOutputGroup[i]].boolValue = 0;
        }
        SetBasisFactorizationUpdates(0);
        SetBasisFactorizationSingularities(0);
        if (fromLine) {
          GeneralOptions[OPT_OUTPUT_RESTART_LOG].boolValue = 0;
          PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 0;
        }
      }
      break;
    case OPT_OUTPUT_MODEL_STATISTICS: {
      int value = GeneralOptions[OPT_OUTPUT_MODEL_STATISTICS].boolValue;
      if (value == 0 || value == 1) {
        for (size_t i = 0; i < sizeof kStatisticsGroup / sizeof kStatisticsGroup[0]; ++i) {
          GeneralOptions[kStatisticsGroup[i]].boolValue = value;
        }
        if (value == 1) SetBasisFactorizationSingularities(1);
      }
      break;
    }
    case OPT_CUMULATIVE_ITERATION_LIMIT: {
      int limit = GeneralOptions[OPT_CUMULATIVE_ITERATION_LIMIT].intValue;
      if (limit == 0) {
        GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue = 0;
        GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue = 0;
        GeneralOptions[OPT_CRASH_ITERATION_LIMIT].intValue = 0;
        GeneralOptions[OPT_CRASH_MINOR_ITERATION_LIMIT].intValue = 0;
        PresolveOptions[OPT_PRESOLVE].boolValue = 0;
      } else if (limit < GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue) {
        GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue = limit;
      }
      break;
    }
    default:
      break;
  }
}

// After a value has been stored: side effects and hooks.  A general option
// gets its side effects, then every listed table's generalOptionChanged
// hook in list order; a table option gets its own table's optionChanged.
static void AfterChange(const Options *options, const OptionLocation *where, int fromLine) {
  if (where->owner == NULL) {
    ApplyGeneralSideEffects(where->index, fromLine);
    for (int k = 0; k < TableCount(options); ++k) {
      OptionTable *table = options->tables[k];
      if (table->generalOptionChanged != NULL) table->generalOptionChanged(where->index);
    }
  } else if (where->owner->optionChanged != NULL) {
    where->owner->optionChanged(where->index);
  }
}

// ---------------------------------------------------------------------------
// Option sets.

// A new set with room for 10 tables, holding the basis and the presolve
// groups.  Values are not set: call Options_Default.  Destroy with
// Options_Destroy.
extern "C" Options *Options_Create(void) {
  Options *options = (Options *)Memory_Allocate(sizeof(Options));
  options->tables = (OptionTable **)Memory_AllocateArray(OPTIONS_TABLE_GROWTH, sizeof(OptionTable *));
  options->capacity = OPTIONS_TABLE_GROWTH;
  options->count = 0;
  Basis_AddOptions(options);
  Presolve_AddOptions(options);
  return options;
}

// Calls destroy of every listed table that has one, in list order, then
// frees the list and the set.  Option values are left as they are.  Null
// does nothing.
extern "C" void Options_Destroy(Options *options) {
  if (options == NULL) return;
  for (int k = 0; k < options->count; ++k) {
    if (options->tables[k]->destroy != NULL) options->tables[k]->destroy();
  }
  Memory_Free(options->tables);
  Memory_Free(options);
}

// Appends table to the list (which grows by 10 when full); the set does not
// own the table.  A null set or table, or a table without setDefaults, is a
// fatal misuse.
extern "C" void Options_Add(Options *options, OptionTable *table) {
  if (options == NULL || table == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "Options", 126, "Add", "null argument");
  }
  if (table->setDefaults == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "Options", 130, "Add", "null element");
  }
  if (options->count >= options->capacity) {
    int capacity = options->capacity + OPTIONS_TABLE_GROWTH;
    OptionTable **tables = (OptionTable **)Memory_AllocateArray(capacity, sizeof(OptionTable *));
    for (int k = 0; k < options->count; ++k) tables[k] = options->tables[k];
    Memory_Free(options->tables);
    options->tables = tables;
    options->capacity = capacity;
  }
  options->tables[options->count++] = table;
}

// Stores the general defaults, then calls setDefaults of every listed table
// in list order; no side effect and no hook.  A null set is a fatal misuse.
extern "C" void Options_Default(Options *options) {
  if (options == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "Options", 157, "Default", "null argument");
  }
  GeneralOptions_SetDefaults();
  for (int k = 0; k < options->count; ++k) options->tables[k]->setDefaults();
}

// ---------------------------------------------------------------------------
// Typed calls.

// The value kinds of the typed calls.
enum TypedKind { KIND_BOOLEAN, KIND_INT, KIND_DOUBLE, KIND_OTHER };

static int KindAccepts(int kind, int type) {
  switch (kind) {
    case KIND_BOOLEAN: return type == OPTION_BOOLEAN;
    case KIND_INT: return type == OPTION_INTEGER;
    case KIND_DOUBLE: return type == OPTION_DOUBLE;
    default: return type > OPTION_DOUBLE;
  }
}

// Finds the option for a typed setter: 0 found and of the right kind, 2 not
// found, 3 of another type (after the call's wrong-type message).
static int FindForSet(const Options *options, const char *name, int kind, const char *typeMessage,
                      OptionLocation *where) {
  if (!Options_Find(options, name, where)) return 2;
  if (!KindAccepts(kind, where->entry->type)) {
    Output_Printf(OUTPUT_ALL, "%s", typeMessage);
    return 3;
  }
  return 0;
}

// Sets a boolean option: any nonzero value is stored as 1 (yes), zero as 0.
// Side effects of output and output_model_statistics (typed variant) and the
// hooks follow.  Returns 0 set, 2 no such option, 3 another type.
extern "C" int Options_SetBoolean(Options *options, const char *name, int value) {
  OptionLocation where;
  int result = FindForSet(options, name, KIND_BOOLEAN, "Options: SetBoolean: invalid type.\n", &where);
  if (result != 0) return result;
  where.entry->boolValue = value != 0 ? 1 : 0;
  AfterChange(options, &where, 0);
  return 0;
}

// Sets an integer option unchanged (no range test); the side effects of
// cumulative_iteration_limit and the hooks follow.  Returns 0, 2 or 3.
extern "C" int Options_SetInt(Options *options, const char *name, int value) {
  OptionLocation where;
  int result = FindForSet(options, name, KIND_INT, "Options: SetInt: invalid type.\n", &where);
  if (result != 0) return result;
  where.entry->intValue = value;
  AfterChange(options, &where, 0);
  return 0;
}

// Sets a double option unchanged; hooks only.  Returns 0, 2 or 3.  A value
// the option cannot mean anything with (NaN, and a non-finite value other
// than +infinity for an upper limit: OptionDoubleAllowed) is invalid, as on
// an options line: the Set message names the option as given with the value
// ("nan", "inf", "-inf"), the entry is unchanged and the result is 2 (as
// Options_Set returns for an invalid line).
extern "C" int Options_SetDouble(Options *options, const char *name, double value) {
  OptionLocation where;
  int result = FindForSet(options, name, KIND_DOUBLE, "Options: SetDouble: invalid type.\n", &where);
  if (result != 0) return result;
  if (!OptionDoubleAllowed(where.entry, value)) {
    const char *text = value != value ? "nan" : value > 0.0 ? "inf" : "-inf";
    Output_Printf(OUTPUT_ALL, "Options: Set: option invalid: %s %s\n", name, text);
    return 2;
  }
  where.entry->doubleValue = value;
  AfterChange(options, &where, 0);
  return 0;
}

// Sets the intValue (a keyword index) of an option of a table-specific type;
// the owning table checks the index against its keywords where it uses or
// lists it.  Hooks only.  Returns 0, 2 or 3.
extern "C" int Options_SetOther(Options *options, const char *name, int value) {
  OptionLocation where;
  int result = FindForSet(options, name, KIND_OTHER, "Options: SetOther: invalid type.\n", &where);
  if (result != 0) return result;
  where.entry->intValue = value;
  AfterChange(options, &where, 0);
  return 0;
}

// Finds the option for a typed getter; prints the wrong-type message on a
// mismatch but still returns the entry.  Null when there is no such option.
static Option *FindForGet(const Options *options, const char *name, int kind, const char *typeMessage) {
  OptionLocation where;
  if (!Options_Find(options, name, &where)) return NULL;
  if (!KindAccepts(kind, where.entry->type)) Output_Printf(OUTPUT_ALL, "%s", typeMessage);
  return where.entry;
}

// The getters return their own field of the named entry whatever its type,
// and 0 (0.0) when there is no such option.
extern "C" int Options_GetBoolean(Options *options, const char *name) {
  Option *entry = FindForGet(options, name, KIND_BOOLEAN, "Options: GetBoolean: invalid type.\n");
  return entry != NULL ? entry->boolValue : 0;
}

extern "C" int Options_GetInt(Options *options, const char *name) {
  Option *entry = FindForGet(options, name, KIND_INT, "Options: GetInt: invalid type.\n");
  return entry != NULL ? entry->intValue : 0;
}

extern "C" double Options_GetDouble(Options *options, const char *name) {
  Option *entry = FindForGet(options, name, KIND_DOUBLE, "Options: GetDouble: invalid type.\n");
  return entry != NULL ? entry->doubleValue : 0.0;
}

extern "C" int Options_GetOther(Options *options, const char *name) {
  Option *entry = FindForGet(options, name, KIND_OTHER, "Options: GetOther: invalid type.\n");
  return entry != NULL ? entry->intValue : 0;
}

// ---------------------------------------------------------------------------
// Lines.

// Converts value by the entry's type and stores it.  Returns 0 when the value
// is invalid (the entry is then unchanged).
static int StoreValue(const OptionLocation *where, const char *value) {
  Option *entry = where->entry;
  switch (entry->type) {
    case OPTION_BOOLEAN: {
      int v;
      if (!ParseBoolean(value, &v)) return 0;
      entry->boolValue = v;
      return 1;
    }
    case OPTION_INTEGER: {
      int v;
      if (!ParseInt(value, &v)) return 0;
      entry->intValue = v;
      return 1;
    }
    case OPTION_DOUBLE: {
      double v;
      if (!ParseDouble(value, &v) || !OptionDoubleAllowed(entry, v)) return 0;
      entry->doubleValue = v;
      return 1;
    }
    default: {
      const OptionTable *table = where->owner;
      if (table == NULL || entry->type < 0 || entry->type >= table->typeCount ||
          table->parse == NULL || table->parse[entry->type] == NULL) {
        return 0;
      }
      int v = 0;
      if (!table->parse[entry->type](value, &v)) return 0;
      entry->intValue = v;
      return 1;
    }
  }
}

// Applies one line (from its first non-white character, newline cut):
// finds the option, converts and stores the value, applies the side effects
// (line variant) and hooks, and echoes the line when output is yes.  An
// invalid line is reported with its line number (Options_Read, lineNumber
// > 0) or as a Set message (lineNumber 0).  Returns 1 applied, 0 invalid.
static int Options_ParseLine(const Options *options, const char *line, int lineNumber) {
  OptionLocation where;
  int applied = 0;
  if (SearchName(options, line, &where)) {
    const char *value = line;
    while (*value != '\0' && !IsSpace(*value)) ++value;
    value = SkipSpace(value);
    if (StoreValue(&where, value)) {
      AfterChange(options, &where, 1);
      applied = 1;
    }
  }
  if (!applied) {
    if (lineNumber > 0) {
      Output_Printf(OUTPUT_ALL, "Options: Read: Line %d invalid: %s\n", lineNumber, line);
    } else {
      Output_Printf(OUTPUT_ALL, "Options: Set: option invalid: %s\n", line);
    }
    return 0;
  }
  if (GeneralOptions[OPT_OUTPUT].boolValue == 1) Output_Printf(OUTPUT_ALL, " > %s\n", line);
  return 1;
}

// Applies one line "name value" given by the caller.  The name part is
// lower-cased (the value keeps its case); the line is cut at its first
// newline.  Returns 0 when it was empty, a comment or applied, 2 when it was
// invalid (after the Set message).
extern "C" int Options_Set(Options *options, const char *line) {
  char buffer[OPTIONS_LINE_SIZE];
  CopyLine(buffer, line);
  char *p = (char *)SkipSpace(buffer);
  for (char *q = p; *q != '\0' && !IsSpace(*q); ++q) *q = ToLower(*q);
  CutAtNewline(p);
  if (*p == '\0' || *p == '*') return 0;
  return Options_ParseLine(options, p, 0) ? 0 : 2;
}

// Reads one physical line of the file into buffer (OPTIONS_LINE_SIZE bytes):
// at most 1023 characters, without the newline and without a carriage return
// that ends the line.  *tooLong is set when the line held more characters
// than that (the rest is discarded).  Returns 0 at the end of the file, when
// no line was left.
static int ReadLine(FILE *file, char *buffer, int *tooLong) {
  // One more character than a line may hold, so that a carriage return
  // after 1023 characters can still be recognised and stripped.
  char piece[OPTIONS_LINE_SIZE + 1];
  size_t length = 0;
  size_t total = 0;
  int c;
  while ((c = getc(file)) != EOF && c != '\n') {
    if (length < OPTIONS_LINE_SIZE) piece[length++] = (char)c;
    ++total;
  }
  if (c == EOF && total == 0) return 0;
  if (total <= OPTIONS_LINE_SIZE && length > 0 && piece[length - 1] == '\r') {
    --length;
    --total;
  }
  *tooLong = total > OPTIONS_LINE_SIZE - 1;
  if (length > OPTIONS_LINE_SIZE - 1) length = OPTIONS_LINE_SIZE - 1;
  memcpy(buffer, piece, length);
  buffer[length] = '\0';
  return 1;
}

// Applies every line of an options file in file order (names as written,
// not lower-cased).  Blank lines and lines beginning with '*' are skipped; a
// line longer than 1023 characters is not applied and is reported once as
// invalid.  Returns 0 read and every option line valid, 2 read with at least
// one invalid line, 1 the file cannot be opened (nothing changed).
extern "C" int Options_Read(Options *options, const char *fileName) {
  const char *name = fileName != NULL ? fileName : "";
  FILE *file = fileName != NULL ? fopen(fileName, "r") : NULL;
  if (file == NULL) {
    Output_Printf(OUTPUT_ALL, "Could not open options file: %s\nUsing defaults.\n", name);
    return 1;
  }
  Output_Printf(OUTPUT_ALL, "Reading options file %s\n", name);
  int result = 0;
  int lineNumber = 0;
  char buffer[OPTIONS_LINE_SIZE];
  int tooLong = 0;
  while (ReadLine(file, buffer, &tooLong)) {
    ++lineNumber;
    const char *line = SkipSpace(buffer);
    if (*line == '\0' || *line == '*') continue;
    if (tooLong) {
      Output_Printf(OUTPUT_ALL, "Options: Read: Line %d invalid: %s\n", lineNumber, line);
      result = 2;
      continue;
    }
    if (!Options_ParseLine(options, line, lineNumber)) result = 2;
  }
  fclose(file);
  Output_Printf(OUTPUT_ALL, "Read of options file complete.\n\n");
  return result;
}

// ---------------------------------------------------------------------------
// Listing.

// Prints one entry of a built-in type (0 to 2) with the mode; returns 0 when
// the type is not one of them.
static int DisplayBuiltIn(int mode, const Option *entry) {
  switch (entry->type) {
    case OPTION_BOOLEAN:
      Output_Printf(mode, "%s %s\n", entry->name, entry->boolValue == 1 ? "yes" : "no");
      return 1;
    case OPTION_INTEGER:
      Output_Printf(mode, "%s %d\n", entry->name, entry->intValue);
      return 1;
    case OPTION_DOUBLE: {
      char number[64];
      FormatDouble(number, sizeof number, entry->doubleValue);
      Output_Printf(mode, "%s %s\n", entry->name, number);
      return 1;
    }
    default:
      return 0;
  }
}

static int IsListed(const Option *entry) {
  return entry->visible == 1 || GeneralOptions[OPT_OUTPUT_HIDDEN_OPTIONS].boolValue != 0;
}

// Lists the general entries, then every listed table's entries, one line
// each: "name yes|no", "name %d", "name %g" (C locale) or the owning table's
// display function for its own types.  Hidden entries only with
// output_hidden_options; the log receives the listing with output_options.
extern "C" void Options_Display(Options *options) {
  int mode = GeneralOptions[OPT_OUTPUT_OPTIONS].boolValue != 0 ? (OUTPUT_LOG | OUTPUT_STATUS)
                                                               : OUTPUT_STATUS;
  for (int i = 0; i < GENERAL_OPTION_COUNT; ++i) {
    const Option *entry = &GeneralOptions[i];
    if (!IsListed(entry)) continue;
    if (!DisplayBuiltIn(mode, entry)) {
      Error(TOLMIR_INTERNAL_FORMAT, "Options", 266, "Display", "invalid type");
    }
  }
  for (int k = 0; k < TableCount(options); ++k) {
    const OptionTable *table = options->tables[k];
    for (int i = 0; i < table->count; ++i) {
      const Option *entry = &table->entries[i];
      if (!IsListed(entry)) continue;
      if (DisplayBuiltIn(mode, entry)) continue;
      if (entry->type >= 3 && entry->type < table->typeCount) {
        if (table->display != NULL && table->display[entry->type] != NULL) {
          table->display[entry->type](mode, i);
        }
        continue;
      }
      Error(TOLMIR_INTERNAL_FORMAT, "Options", 304, "Display", "invalid type");
    }
  }
}
