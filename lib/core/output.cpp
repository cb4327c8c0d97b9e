// Output service: every text of the library goes through Output_Printf and
// the installed Output_Interface.  The built-in printer writes to up to three
// host-owned streams, one per mode bit.
#include "tolmir_output.h"

#include <stdarg.h>
#include <stddef.h>

#include "core/error.h"

enum { OUTPUT_BUFFER_SIZE = 1024 };

// Streams of the built-in printer, indexed log, status, listing; absent at load.
static FILE *outputStreams[3] = {NULL, NULL, NULL};

// Writes text to every selected stream that is set, in the order log, status,
// listing; a stream set for two selected bits receives the text twice.
static void Output_DefaultPrint(void *data, int mode, const char *text) {
  (void)data;
  if (text == NULL) return;
  for (int i = 0; i < 3; ++i) {
    if ((mode & (1 << i)) && outputStreams[i] != NULL) fprintf(outputStreams[i], "%s", text);
  }
}

// Flushes every selected stream that is set, in the order log, status, listing.
static void Output_DefaultFlush(void *data, int mode) {
  (void)data;
  for (int i = 0; i < 3; ++i) {
    if ((mode & (1 << i)) && outputStreams[i] != NULL) fflush(outputStreams[i]);
  }
}

static Output_Interface outputDefault = {NULL, Output_DefaultPrint, Output_DefaultFlush};
static Output_Interface *outputCurrent = &outputDefault;

// Formats the text into a 1024-byte buffer of its own (longer texts are cut
// at 1023 characters) and hands it to the installed print member with the
// mode unchanged.  A null format prints nothing and calls nothing.
extern "C" void Output_Printf(int mode, const char *format, ...) {
  if (format == NULL) return;
  char buffer[OUTPUT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Output_Interface *iface = outputCurrent;
  iface->print(iface->data, mode, buffer);
}

// Calls the installed flush member, when there is one.
extern "C" void Output_Flush(int mode) {
  Output_Interface *iface = outputCurrent;
  if (iface->flush != NULL) iface->flush(iface->data, mode);
}

extern "C" void Output_SetLog(FILE *stream) { outputStreams[0] = stream; }
extern "C" void Output_SetStatus(FILE *stream) { outputStreams[1] = stream; }
extern "C" void Output_SetListing(FILE *stream) { outputStreams[2] = stream; }

// Installs iface by pointer (kept valid by the caller while installed); a
// null record or a null print member is a fatal misuse.  The replaced record
// is not flushed.
extern "C" void Output_SetInterface(Output_Interface *iface) {
  if (iface == NULL || iface->print == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "Output", 120, "SetInterface", "null element");
  }
  outputCurrent = iface;
}

// Flushes the current record (mode 7) when it can, then installs and returns
// the built-in record.
extern "C" Output_Interface *Output_Default(void) {
  Output_Interface *iface = outputCurrent;
  if (iface->flush != NULL) iface->flush(iface->data, OUTPUT_ALL);
  outputCurrent = &outputDefault;
  return outputCurrent;
}
