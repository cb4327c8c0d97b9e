// Whole solves in a child process (see presolve_child_solve.h).
#include "presolve/presolve_child_solve.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/capture_output.h"
#include "tolmir_mcp.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace presolve_test {

namespace {

// Bounds of this magnitude or beyond count as absent, so MinMapResidual does not clip against
// them.
const double kInf = 1e20;

// Header of the child's report, followed by n doubles and the log text.
struct Report {
  int code;
  // Sent back so that the parent can check it against its own p.n before it trusts the length of
  // the point.
  int n;
  double residual;
};

// Loops because write may accept only part of the data. An error ends it silently; the parent
// notices only if the header or the point comes up short.
void WriteAll(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t k = write(fd, p, size);
    if (k <= 0) return;
    p += k;
    size -= static_cast<size_t>(k);
  }
}

// Leaves only through _exit, so the exit handlers and stdio buffers inherited from the parent are
// not run or flushed a second time. A rejected option line ends it with status 101 and no report.
[[noreturn]] void RunChild(int fd, const lcp_oracle::BoxLcp &p, const std::vector<std::string> &options,
                           const std::vector<double> &start) {
  Options *set = Options_Create();
  Tolmir_AddOptions(set);
  Options_Default(set);
  for (const std::string &line : options)
    if (Options_Set(set, line.c_str()) != 0) _exit(101);
  int code = -1;
  std::vector<double> x(p.n, 0.0);
  std::string log;
  {
    tolmir_test::CaptureOutput out;
    lcp_oracle::LcpFixture fx(p);
    fx.start = start;
    MCP *mcp = fx.Create();
    Information info{};
    info.outputMode = 7;
    info.basisStart = 1;
    info.pointStart = 1;
    code = Tolmir_Solve(mcp, &info);
    const double *xs = MCP_GetX(mcp);
    // The point is copied out while the MCP still exists, before fx.Destroy().
    std::copy(xs, xs + p.n, x.begin());
    fx.Destroy();
    log = out.log() + out.status();
  }
  const Report r = {code, p.n, MinMapResidual(p, x)};
  WriteAll(fd, &r, sizeof r);
  WriteAll(fd, x.data(), x.size() * sizeof(double));
  WriteAll(fd, log.data(), log.size());
  close(fd);
  _exit(0);
}

}  // namespace

// Takes the largest |x - m|, with m the step x - F clipped to the bounds. With l = 0, no upper
// bound and F = 3, x = 2 gives m = -1, clipped to 0, and residual 2; x = 0 gives m = 0 and
// residual 0.
double MinMapResidual(const lcp_oracle::BoxLcp &p, const std::vector<double> &x) {
  double worst = 0.0;
  for (int i = 0; i < p.n; i++) {
    const double f = p.F(x, i);
    double m = x[i] - f;
    if (p.l[i] > -kInf && m < p.l[i]) m = p.l[i];
    if (p.u[i] < kInf && m > p.u[i]) m = p.u[i];
    const double r = std::fabs(x[i] - m);
    if (!(r <= worst)) worst = r;  // NaN counts as the worst
  }
  return worst;
}

ChildSolve SolveInChild(const lcp_oracle::BoxLcp &p, const std::vector<std::string> &options,
                        double seconds, const std::vector<double> &start) {
  ChildSolve s;
  int fds[2];
  if (pipe(fds) != 0) return s;
  // Output still buffered at the fork would be duplicated in the child and could be written twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return s;
  }
  if (pid == 0) {
    close(fds[0]);
    RunChild(fds[1], p, options, start);
  }
  // Without this the parent would itself hold the pipe open, and read would never report the end
  // of data when the child exits.
  close(fds[1]);
  std::string data;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  char buffer[4096];
  // Draining the pipe while the child runs also keeps a long log from filling it and blocking the
  // child.
  for (;;) {
    const long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      s.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd pfd = {fds[0], POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(std::min(left, 1000L)));
    // A poll that expires or is interrupted just goes round again, where the deadline is checked.
    if (ready <= 0) continue;
    const ssize_t k = read(fds[0], buffer, sizeof buffer);
    if (k <= 0) break;
    data.append(buffer, static_cast<size_t>(k));
  }
  close(fds[0]);
  int status = 0;
  // Collects the child on both paths, killed or finished, so no zombie remains.
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) s.signal = WTERMSIG(status);
  if (WIFEXITED(status)) s.exitStatus = WEXITSTATUS(status);
  const size_t head = sizeof(Report);
  if (!s.timedOut && s.exitStatus == 0 && data.size() >= head) {
    Report r;
    std::memcpy(&r, data.data(), head);
    const size_t xs = static_cast<size_t>(r.n) * sizeof(double);
    // With a 16-byte header and n = 2, the point fills bytes 16 to 31 and the log starts at 32.
    if (r.n == p.n && data.size() >= head + xs) {
      s.returned = true;
      s.code = r.code;
      s.residual = r.residual;
      s.x.resize(r.n);
      std::memcpy(s.x.data(), data.data() + head, xs);
      s.log = data.substr(head + xs);
    }
  }
  return s;
}

// Both outputs are overwritten once the "n" line is accepted, so a later false leaves them partly
// filled.
bool ReadFaultCase(const std::string &path, lcp_oracle::BoxLcp *p, std::vector<double> *start) {
  std::ifstream in(path);
  if (!in) return false;
  std::string tag;
  int n = 0;
  if (!(in >> tag >> n) || tag != "n" || n <= 0) return false;
  *p = lcp_oracle::BoxLcp();
  p->n = n;
  p->M.assign(static_cast<size_t>(n) * n, 0.0);
  p->l.resize(n);
  p->u.resize(n);
  p->q.resize(n);
  start->assign(n, 0.0);
  for (int i = 0; i < n; i++)
    if (!(in >> tag >> p->l[i] >> p->u[i] >> (*start)[i] >> p->q[i]) || tag != "v") return false;
  int i, j;
  double a;
  while (in >> tag >> i >> j >> a) {
    if (tag != "e" || i < 1 || i > n || j < 1 || j > n) return false;
    // Row-major and 0-based: with n = 3, "e 2 1 v" lands at index 3. A repeated entry replaces the
    // earlier one.
    p->M[static_cast<size_t>(i - 1) * n + (j - 1)] = a;
  }
  // A token that does not parse in the middle of the file also stops the loop, but leaves eof
  // unset.
  return in.eof();
}

std::string Describe(const ChildSolve &s) {
  std::ostringstream o;
  // Tested first because a timed-out child also has returned == false.
  if (s.timedOut) o << "no return within the time bound";
  else if (!s.returned) o << "the process ended: exit " << s.exitStatus << " signal " << s.signal;
  else o << "code " << s.code << ", residual " << s.residual;
  o << "\n" << s.log;
  return o.str();
}

}  // namespace presolve_test
