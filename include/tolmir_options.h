/* Options: option entries, module option groups and option sets. */
#ifndef TOLMIR_OPTIONS_H
#define TOLMIR_OPTIONS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* Value type codes; 3 and up are kinds of the owning table. */
typedef int OptionType;
enum { OPTION_BOOLEAN = 0, OPTION_INTEGER = 1, OPTION_DOUBLE = 2 };

/* One option entry. Values are process-wide and read in place. */
typedef struct Option {
  char name[128];
  int visible;
  int type;
  double doubleValue;
  int intValue;
  int boolValue;
} Option;

/* One module's option group. */
typedef struct OptionTable {
  int count;
  int typeCount;
  Option *entries;
  void (*setDefaults)(void);
  void (*destroy)(void);
  void (**display)(int mode, int index);
  int (**parse)(const char *text, int *result);
  void (*optionChanged)(int index);
  void (*generalOptionChanged)(int index);
} OptionTable;

/* An option set: the list of groups that lookup, defaults and listing use. */
typedef struct Options {
  OptionTable **tables;
  int capacity;
  int count;
} Options;

/* A new set (room for 10 groups) holding the basis and presolve groups.
   Values are not set by it: call Options_Default.  The caller owns the set
   and releases it with Options_Destroy, which leaves the values as they are. */
TOLMIR_API Options *Options_Create(void);
TOLMIR_API void Options_Destroy(Options *options);
/* Appends a group; the set does not own it.  Null arguments or a group
   without setDefaults are a fatal misuse. */
TOLMIR_API void Options_Add(Options *options, OptionTable *table);
/* Stores the defaults of the general options and of every listed group. */
TOLMIR_API void Options_Default(Options *options);

/* Typed calls by name (any case; each '_'-separated word may be cut to its
   first three characters).  Setters return 0 set, 2 no such option, 3 the
   option is of another type; Options_SetBoolean stores any nonzero value as
   1; Options_SetDouble refuses NaN as an invalid value (message, result 2,
   the option unchanged), as an options line does.  Getters return the field of their type, 0 when there is no option. */
TOLMIR_API int Options_SetBoolean(Options *options, const char *name, int value);
TOLMIR_API int Options_SetInt(Options *options, const char *name, int value);
TOLMIR_API int Options_SetDouble(Options *options, const char *name, double value);
TOLMIR_API int Options_SetOther(Options *options, const char *name, int value);
TOLMIR_API int Options_GetBoolean(Options *options, const char *name);
TOLMIR_API int Options_GetInt(Options *options, const char *name);
TOLMIR_API double Options_GetDouble(Options *options, const char *name);
TOLMIR_API int Options_GetOther(Options *options, const char *name);

/* One line "name value": 0 applied or empty/comment, 2 invalid. */
TOLMIR_API int Options_Set(Options *options, const char *line);
/* An options file: 0 read and valid, 1 cannot be opened, 2 invalid lines. */
TOLMIR_API int Options_Read(Options *options, const char *fileName);
/* Lists the current value of every listed option. */
TOLMIR_API void Options_Display(Options *options);

/* Appends the presolve option group to the set (Options_Create does this for
   every set it makes, right after the basis group). */
TOLMIR_API void Presolve_AddOptions(Options *options);

TOLMIR_END_C

#endif
