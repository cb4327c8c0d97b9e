/* The factorization option group.  Values are process-wide and read in place,
   e.g. BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue.  All entries are
   hidden (listed only with output_hidden_options). */
#ifndef TOLMIR_FACTOR_BASIS_OPTIONS_H
#define TOLMIR_FACTOR_BASIS_OPTIONS_H

#include "tolmir_options.h"

TOLMIR_BEGIN_C

/* Value types of the group beyond the generic boolean, integer and double. */
enum {
  OPTION_BASIS_KEYWORD = 3, /* intValue: index into the method keyword table */
  OPTION_BASIS_STRING = 4,  /* text in the group's buffer; intValue 1 once given */
  BASIS_OPTION_TYPE_COUNT = 5
};

/* Entry indices, in table order. */
enum BasisOptionIndex {
  OPT_FACTORIZATION_ELBOWROOM = 0,           /* double 1.5 */
  OPT_FACTORIZATION_VECTORROOM,              /* double 5.0 */
  OPT_FACTORIZATION_LUROOM,                  /* double 0.75; raised by LUSOL growth */
  OPT_FACTORIZATION_UPDATE_LIMIT,            /* int 50 */
  OPT_FACTORIZATION_UPDATE_RATIO,            /* double 1.0 (not read) */
  OPT_FACTORIZATION_TOLERANCE,               /* double 0.1 */
  OPT_FACTORIZATION_UPDATE_TOLERANCE,        /* double 0.1 */
  OPT_FACTORIZATION_SMALL_TOLERANCE,         /* double eps^0.9 */
  OPT_FACTORIZATION_PIVOT_TOLERANCE,         /* double eps^(2/3) */
  OPT_FACTORIZATION_ZERO_TOLERANCE,          /* double eps^(2/3) (not read) */
  OPT_FACTORIZATION_PIVOT_TYPE,              /* int 0 */
  OPT_FACTORIZATION_METHOD,                  /* keyword, lusol (1) */
  OPT_FACTORIZATION_BLU_NTHRESHOLD,          /* double 0.4 */
  OPT_FACTORIZATION_LIBRARY_NAME,            /* string, not given */
  OPT_OUTPUT_FACTORIZATION_UPDATES,          /* boolean no */
  OPT_OUTPUT_FACTORIZATION_UPDATES_FREQUENCY, /* int 20 */
  OPT_OUTPUT_FACTORIZATION_SINGULARITIES,    /* boolean no */
  OPT_OUTPUT_FACTORIZATION_INFORMATION,      /* boolean no (not read) */
  OPT_OUTPUT_FACTORIZATION_DEBUG_INFORMATION, /* boolean no (not read) */
  BASIS_OPTION_COUNT
};

/* Keyword indices of factorization_method. */
enum {
  BASIS_METHOD_DENSE = 0,
  BASIS_METHOD_LUSOL = 1,
  BASIS_METHOD_BLU_LUSOL = 2,
  BASIS_METHOD_UMFPACK = 3,
  BASIS_METHOD_COUNT = 4
};

/* Capacity of the library name buffer, terminator included. */
enum { BASIS_LIBRARY_NAME_CAPACITY = 256 };

extern Option BasisOptions[BASIS_OPTION_COUNT];

/* The group's header, as added by Basis_AddOptions. */
extern OptionTable BasisOptionTable;

/* The library name buffer of factorization_library_name: 256 bytes, always
   terminated; "" until a value has been parsed.  Whether a name was given is
   BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue (1 once given). */
char *Basis_LibraryName(void);

/* The table's default function: stores the defaults of every entry but the
   library name (buffer and given-flag keep their values), then installs the
   LUSOL method. */
void Basis_SetDefaults(void);

/* Display and parse functions of the keyword and string types (reached
   through the table).  The parse functions return 1 on success with the
   entry's new intValue in *index, 0 when the text is rejected. */
void Basis_DisplayMethod(int mode, int index);
/* Keyword of factorization_method value (0 .. BASIS_METHOD_COUNT - 1); ""
   outside.  Static storage. */
const char *Basis_MethodKeyword(int value);
int Basis_ParseMethod(const char *text, int *index);
void Basis_DisplayLibraryName(int mode, int index);
int Basis_ParseLibraryName(const char *text, int *index);

TOLMIR_END_C

#endif
