/*
 * Runs a program with its output sent to two temporary files, which are read back and deleted once
 * the child has ended. With files instead of pipes, a child that prints much cannot block on a
 * full pipe while the parent only waits. A failed spawn leaves the defaults of the result in
 * place, with started false.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char **environ;

namespace tolmir_test {

namespace {

// A fresh temporary file; its name is returned and the descriptor closed.
std::string TemporaryFile() {
  const char *dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                     "/tolmir_child_XXXXXX";
  // mkstemp overwrites the XXXXXX in place, so it needs a writable, null-terminated copy of the
  // name.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  int fd = mkstemp(buffer.data());
  if (fd >= 0) close(fd);
  return std::string(buffer.data());
}

std::string ReadAndRemove(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(name.c_str());
  return text.str();
}

}  // namespace

ChildResult RunChild(const std::string &program, const std::vector<std::string> &args) {
  ChildResult result;
  const std::string outName = TemporaryFile();
  const std::string errName = TemporaryFile();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outName.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errName.c_str(), O_WRONLY | O_TRUNC, 0);

  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  // posix_spawn finds the end of the arguments by this null pointer; argv[0] is the program path
  // itself.
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == 0) {
    int status = 0;
    // A signal handled by the parent can interrupt the wait with EINTR before status is filled in,
    // so waitpid is called again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.started = true;
    result.exited = WIFEXITED(status);
    if (result.exited) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  result.out = ReadAndRemove(outName);
  result.err = ReadAndRemove(errName);
  return result;
}

}  // namespace tolmir_test
