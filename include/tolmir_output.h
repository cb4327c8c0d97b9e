/* Output service: every text of the library goes through Output_Printf. */
#ifndef TOLMIR_OUTPUT_H
#define TOLMIR_OUTPUT_H

#include <stdio.h>
#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* Bit set of the logical streams. */
typedef int OutputMode;
enum { OUTPUT_LOG = 1, OUTPUT_STATUS = 2, OUTPUT_LISTING = 4, OUTPUT_ALL = 7 };

typedef struct Output_Interface {
  void *data;
  void (*print)(void *data, int mode, const char *text); /* required */
  void (*flush)(void *data, int mode);                   /* optional */
} Output_Interface;

TOLMIR_API void Output_Printf(int mode, const char *format, ...) TOLMIR_PRINTF(2, 3);
TOLMIR_API void Output_Flush(int mode);
/* Streams of the built-in printer; owned by the host, never opened or closed
   by the library.  Null turns a stream off. */
TOLMIR_API void Output_SetLog(FILE *stream);
TOLMIR_API void Output_SetStatus(FILE *stream);
TOLMIR_API void Output_SetListing(FILE *stream);
/* Installs the record by pointer; null or a null print member is fatal. */
TOLMIR_API void Output_SetInterface(Output_Interface *iface);
/* Flushes the current record (mode 7) and installs the built-in one. */
TOLMIR_API Output_Interface *Output_Default(void);

TOLMIR_END_C

#endif
