// For death tests: Error writes its message to the status stream, which is
// off by default, so a test that matches the message on stderr first routes
// it there through the error callback record.
#ifndef TOLMIR_TESTS_SUPPORT_ERRORS_TO_STDERR_H
#define TOLMIR_TESTS_SUPPORT_ERRORS_TO_STDERR_H

namespace tolmir_test {

// Installs an error callback record whose message slot writes the message
// to the standard error stream (and nothing else); the record stays
// installed for the rest of the process.
void RouteErrorsToStderr();

}  // namespace tolmir_test

#endif
