/* Error service: unrecoverable errors and warnings. */
#ifndef TOLMIR_ERROR_H
#define TOLMIR_ERROR_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* Callbacks told of each error and warning after it has been printed.
   The message is valid only during the call. */
typedef struct Error_Interface {
  void *data;
  void (*error)(void *data, const char *message);
  void (*warning)(void *data, const char *message);
} Error_Interface;

/* Installs the record by pointer (it must outlive its installation);
   a null pointer is a fatal misuse. */
TOLMIR_API void Error_SetInterface(Error_Interface *iface);
/* Installs the built-in record (both callbacks null) and returns it. */
TOLMIR_API Error_Interface *Error_Default(void);

/* Prints "  ** WARNING **" and the message; returns. */
TOLMIR_API void Warning(const char *format, ...) TOLMIR_PRINTF(1, 2);
/* Prints "  ** SOLVER ERROR **" and the message, calls the error callback
   and ends the process with status -1.  Never returns. */
TOLMIR_API void Error(const char *format, ...) TOLMIR_NORETURN TOLMIR_PRINTF(1, 2);

TOLMIR_END_C

#endif
