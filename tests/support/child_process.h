// Runs a program as a child process and collects what it printed and how it
// ended, for tests of host programs that must end with a message and an
// exit status rather than a signal.
#ifndef TOLMIR_TESTS_SUPPORT_CHILD_PROCESS_H
#define TOLMIR_TESTS_SUPPORT_CHILD_PROCESS_H

#include <string>
#include <vector>

namespace tolmir_test {

struct ChildResult {
  bool started = false;  // the program could be run at all
  bool exited = false;   // ended by exit (not by a signal)
  int exitStatus = -1;   // the status of exit, 0..255, when exited
  int signal = 0;        // the signal that ended it, when not exited
  std::string out;       // everything written to stdout
  std::string err;       // everything written to stderr
};

// Runs program with the given arguments (no shell), stdin closed, and waits
// for it.  The child inherits the environment.
ChildResult RunChild(const std::string &program, const std::vector<std::string> &args);

}  // namespace tolmir_test

#endif
