// Error service: the one place through which the library reports an
// unrecoverable failure (Error), a warning (Warning) and a misuse of its own
// programming interface (Fatal).
#include "core/error.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/general_options.h"
#include "core/interrupt.h"
#include "tolmir_output.h"

// Size of the message buffer of each call; longer messages are cut at 1023
// characters.
enum { ERROR_BUFFER_SIZE = 1024 };

// The built-in record: no callbacks.
static Error_Interface errorDefault = {NULL, NULL, NULL};
static Error_Interface *errorCurrent = &errorDefault;

// Formats format and its values into buffer (ERROR_BUFFER_SIZE bytes); a null
// format gives the empty message.
static void FormatMessage(char *buffer, const char *format, va_list args) {
  buffer[0] = '\0';
  if (format != NULL) {
    vsnprintf(buffer, ERROR_BUFFER_SIZE, format, args);
  }
}

// Installs iface by pointer; the caller keeps it valid while installed.  The
// members are not tested.  A null pointer is a fatal misuse.
extern "C" void Error_SetInterface(Error_Interface *iface) {
  if (iface == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "Error", 113, "SetInterface", "null argument");
  }
  errorCurrent = iface;
}

// Installs the built-in record and returns it.
extern "C" Error_Interface *Error_Default(void) {
  errorCurrent = &errorDefault;
  return errorCurrent;
}

// Prints "  ** WARNING **" and the message on the status stream (and on the
// log when output_warnings is yes), then tells the warning callback.
extern "C" void Warning(const char *format, ...) {
  char message[ERROR_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  FormatMessage(message, format, args);
  va_end(args);

  int mode = OUTPUT_STATUS;
  if (GeneralOptions[OPT_OUTPUT_WARNINGS].boolValue == 1) mode |= OUTPUT_LOG;
  Output_Printf(mode, "  ** WARNING **\n");
  Output_Printf(mode, "%s", message);

  Error_Interface *iface = errorCurrent;
  if (iface != NULL && iface->warning != NULL) iface->warning(iface->data, message);
}

// The release of abandoned work installed by the solver (null before).
static void (*errorRecovery)(void) = NULL;

void Error_SetRecovery(void (*release)(void)) { errorRecovery = release; }

// Records under construction, innermost last.  Deeper nesting than the
// stack holds is not guarded (such a record would leak, not break).
enum { GUARD_DEPTH = 32 };
static struct {
  void (*release)(void *);
  void *record;
} guards[GUARD_DEPTH];
static int guardCount = 0;  // may exceed GUARD_DEPTH; only the first are kept

void Error_Guard(void (*release)(void *), void *record) {
  if (guardCount < GUARD_DEPTH) {
    guards[guardCount].release = release;
    guards[guardCount].record = record;
  }
  guardCount += 1;
}

void Error_Unguard(void) {
  if (guardCount > 0) guardCount -= 1;
}

void Error_ForgetGuards(void) { guardCount = 0; }

void Error_Recover(void) {
  // Partial records first, innermost first: none of them has been stored in
  // a record the release below reaches.
  while (guardCount > 0) {
    guardCount -= 1;
    if (guardCount < GUARD_DEPTH) guards[guardCount].release(guards[guardCount].record);
  }
  if (errorRecovery != NULL) errorRecovery();
}

// Prints "  ** SOLVER ERROR **" and the message on the status and listing
// streams (and on the log when output_errors is yes), tells the error callback
// (which may leave by a non-local exit) and ends the process with status -1.
// Before the callback the interrupt service is disarmed, so that a host that
// leaves by a jump has its own disposition of the interrupt signal back and
// no check can jump into a frame that no longer exists.
extern "C" void Error(const char *format, ...) {
  char message[ERROR_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  FormatMessage(message, format, args);
  va_end(args);

  int mode = OUTPUT_STATUS | OUTPUT_LISTING;
  if (GeneralOptions[OPT_OUTPUT_ERRORS].boolValue == 1) mode |= OUTPUT_LOG;
  Output_Printf(mode, "  ** SOLVER ERROR **\n");
  Output_Printf(mode, "%s", message);

  Interrupt_Abandon();
  Error_Interface *iface = errorCurrent;
  if (iface != NULL && iface->error != NULL) iface->error(iface->data, message);
  exit(-1);
}

void Error_RequireArgument(const void *pointer, const char *call, const char *argument) {
  if (pointer == NULL) Error("%s: null %s.\n", call, argument);
}

// Writes "  ** FATAL ERROR **" and the message to the standard error stream,
// bypassing the output service and the error callbacks, and ends the process
// with status -1.
extern "C" void Fatal(const char *format, ...) {
  char message[ERROR_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  FormatMessage(message, format, args);
  va_end(args);

  fprintf(stderr, "  ** FATAL ERROR **\n");
  fprintf(stderr, "%s", message);
  fflush(stderr);
  exit(-1);
}
