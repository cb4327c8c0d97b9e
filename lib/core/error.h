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

/* Recovery after a host left Error by a non-local exit (its error callback
   jumped back into the host instead of returning).  The solver installs
   release (once, at the start of its first solve): it finds whether a solve
   was left that way and, if so, releases that solve's work records.  The
   exported entry points that depend on those records (the solver's, and
   the installers of the memory, timer and interrupt services, whose records
   released blocks and timers must go back through) call Error_Recover
   first; it does nothing before a release is installed. */
void Error_SetRecovery(void (*release)(void));
void Error_Recover(void);

/* A Create operation that makes more than one allocation guards its record
   while it builds it: Error_Guard with the record (its pointers to blocks
   not yet allocated null, its reference count 1) and the Destroy that
   releases it, then, once the record is complete, Error_Unguard.  Guards
   nest (last in, first out).  When an allocation fails in between and the
   host leaves Error by a jump, Error_Recover releases the partial record.
   Both calls only store a pointer; no allocation. */
void Error_Guard(void (*release)(void *), void *record);
void Error_Unguard(void);
/* Drops every guard without releasing its record: for a host that reclaims
   the memory of a call left by a non-local exit itself (Tolmir_Abandon). */
void Error_ForgetGuards(void);

TOLMIR_END_C

/* The one message form of internal failures: module, line, operation, text. */
#define TOLMIR_INTERNAL_FORMAT "%s(%d): %s: %s\n"

#endif
