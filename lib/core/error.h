/* Internal part of the error service. */
#ifndef TOLMIR_CORE_ERROR_H
#define TOLMIR_CORE_ERROR_H

#include "tolmir_error.h"

TOLMIR_BEGIN_C

/* Reports a misuse of the programming interface on the standard error stream
   ("  ** FATAL ERROR **" and the message) and ends the process with status -1,
   without touching any installed record. */
void Fatal(const char *format, ...) TOLMIR_NORETURN TOLMIR_PRINTF(1, 2);

/* Guard of the exported entry points that take a record or an output
   pointer: when pointer is null, ends the process through Error with a
   message naming the call and the argument, "MCP_GetX: null problem.\n".
   Returns otherwise. */
void Error_RequireArgument(const void *pointer, const char *call, const char *argument);

TOLMIR_END_C

/* The one message form of internal failures: module, line, operation, text. */
#define TOLMIR_INTERNAL_FORMAT "%s(%d): %s: %s\n"

#endif
