/*
 * Hands the error service a static callback record, valid for the whole process, that prints
 * messages to stderr.
 */
#include "support/errors_to_stderr.h"

#include <cstdio>

#include "tolmir_error.h"

namespace tolmir_test {

namespace {

void MessageToStderr(void *, const char *message) { std::fputs(message, stderr); }

}  // namespace

void RouteErrorsToStderr() {
  static Error_Interface record = {nullptr, MessageToStderr, nullptr};
  Error_SetInterface(&record);
}

}  // namespace tolmir_test
