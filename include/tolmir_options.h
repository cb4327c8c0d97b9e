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

TOLMIR_API Options *Options_Create(void);
TOLMIR_API void Options_Destroy(Options *options);
TOLMIR_API void Options_Add(Options *options, OptionTable *table);
TOLMIR_API void Options_Default(Options *options);

/* Typed calls: 0 set, 2 no such option, 3 wrong type. */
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

TOLMIR_END_C

#endif
