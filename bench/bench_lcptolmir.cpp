// The LCP plug-in from Octave against the library's own C API on the same
// problem: the obstacle LCP with n = 10^4 (a membrane on a 100 x 100 grid
// resting on an obstacle; Octave's tolmir_obstacle_lcp builds it, Obstacle
// below builds the same one).
//
// BM_CApi solves it through Tolmir_Solve with callbacks that serve M and q
// from compressed columns, as the plug-in does.  BM_Octave runs octave-cli
// once per iteration; the script builds the problem and calls lcptolmir,
// and the iteration's time is the wall time of that call as Octave measures
// it (start-up of Octave and the building of M are not counted).  The last
// line printed is the ratio of the two medians of this run.  Both runs must
// end solved with the same solution (the sum of z is compared).
//
// Run by hand: bench_lcptolmir.  BM_Octave is skipped when the plug-in or
// octave-cli was not there at build time.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "tolmir_mcp.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

constexpr int kGrid = 100;

// The obstacle LCP of tolmir_obstacle_lcp.m: nodes (i, j) of the k x k
// interior grid, h = 1/(k + 1), index (j - 1) k + i (1-based);
// M = kron(I, T) + kron(T, I) with T = tridiag(-1, 2, -1), q = h^2,
// lower bound psi = 0.2 - 2 ((x - 1/2)^2 + (y - 1/2)^2), no upper bound,
// start max(psi, 0).  M in compressed columns, rows ascending (0-based).
struct Obstacle {
  int k, n;
  std::vector<int> colStart, row;
  std::vector<double> value, q, lower, start;
  explicit Obstacle(int kIn) : k(kIn), n(kIn * kIn) {
    const double h = 1.0 / (k + 1);
    for (int j = 1; j <= k; ++j) {
      for (int i = 1; i <= k; ++i) {
        const int c = (j - 1) * k + (i - 1);
        colStart.push_back(static_cast<int>(row.size()));
        auto add = [&](int r, double v) {
          row.push_back(r);
          value.push_back(v);
        };
        if (j > 1) add(c - k, -1.0);
        if (i > 1) add(c - 1, -1.0);
        add(c, 4.0);
        if (i < k) add(c + 1, -1.0);
        if (j < k) add(c + k, -1.0);
        const double x = i * h, y = j * h;
        const double psi = 0.2 - 2 * ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5));
        lower.push_back(psi);
        start.push_back(std::max(psi, 0.0));
        q.push_back(h * h);
      }
    }
    colStart.push_back(static_cast<int>(row.size()));
  }
  void F(const double *x, double *f) const {
    for (int i = 0; i < n; ++i) f[i] = q[i];
    for (int c = 0; c < n; ++c) {
      if (x[c] == 0.0) continue;
      for (int e = colStart[c]; e < colStart[c + 1]; ++e) f[row[e]] += value[e] * x[c];
    }
  }
  // max |z - max(l, z - F(z))|.
  double Residual(const double *z) const {
    std::vector<double> f(n);
    F(z, f.data());
    double r = 0;
    for (int i = 0; i < n; ++i) r = std::max(r, std::fabs(z[i] - std::max(lower[i], z[i] - f[i])));
    return r;
  }
};

void Size(void *data, int *n, int *nnz) {
  const Obstacle *p = static_cast<Obstacle *>(data);
  *n = p->n;
  *nnz = static_cast<int>(p->row.size());
}

void Bounds(void *data, int n, double *x, double *l, double *u) {
  const Obstacle *p = static_cast<Obstacle *>(data);
  for (int i = 0; i < n; ++i) {
    x[i] = p->start[i];
    l[i] = p->lower[i];
    u[i] = 1e20;
  }
}

int Function(void *data, int, const double *x, double *f) {
  static_cast<Obstacle *>(data)->F(x, f);
  return 0;
}

int Jacobian(void *data, int n, const double *x, int wantf, double *f, int *nnz, int *colStart,
             int *colLen, int *row, double *value) {
  const Obstacle *p = static_cast<Obstacle *>(data);
  if (wantf) p->F(x, f);
  for (int c = 0; c < n; ++c) {
    colStart[c] = p->colStart[c] + 1;
    colLen[c] = p->colStart[c + 1] - p->colStart[c];
  }
  const int m = static_cast<int>(p->row.size());
  for (int e = 0; e < m; ++e) {
    row[e] = p->row[e] + 1;
    value[e] = p->value[e];
  }
  *nnz = m;
  return 0;
}

void JacobianTypes(void *, int nnz, int *type) {
  for (int e = 0; e < nnz; ++e) type[e] = 0;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<double> cApiSeconds, octaveSeconds;
double cApiSum = NAN, octaveSum = NAN;

// As the plug-in: options at their defaults, the log to a file, the
// structure-constant flag and the element types for the presolve.
void BM_CApi(benchmark::State &state) {
  Obstacle problem(kGrid);
  FILE *log = tmpfile();
  Output_SetLog(log);
  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  MCP_Interface callbacks = {};
  callbacks.data = &problem;
  callbacks.problem_size = Size;
  callbacks.bounds = Bounds;
  callbacks.function_evaluation = Function;
  callbacks.jacobian_evaluation = Jacobian;
  Presolve_Interface presolve = {};
  presolve.jacobian_types = JacobianTypes;
  int code = 0;
  double residual = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    Options_Default(options);
    MCP *mcp = MCP_Create(problem.n, static_cast<int>(problem.row.size()));
    MCP_Jacobian_Structure_Constant(mcp, 1);
    MCP_SetInterface(mcp, &callbacks);
    MCP_SetPresolveInterface(mcp, &presolve);
    Information info = {};
    info.outputMode = 7;
    code = Tolmir_Solve(mcp, &info);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(seconds);
    cApiSeconds.push_back(seconds);
    const double *z = MCP_GetX(mcp);
    residual = problem.Residual(z);
    cApiSum = 0;
    for (int i = 0; i < problem.n; ++i) cApiSum += z[i];
    MCP_Destroy(mcp);
  }
  Options_Destroy(options);
  Output_SetLog(nullptr);
  fclose(log);
  state.counters["solved"] = code == TERMINATION_SOLVED;
  state.counters["residual"] = residual;
}
BENCHMARK(BM_CApi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Octave(benchmark::State &state) {
#if defined(TOLMIR_OCTAVE_CLI) && defined(TOLMIR_MEX_DIR)
  const std::string command = std::string(TOLMIR_OCTAVE_CLI) +
                              " --no-gui --no-init-file --no-history --quiet"
                              " --path " TOLMIR_MEX_DIR " --path " TOLMIR_OCTAVE_SUPPORT_DIR
                              " --path " TOLMIR_BENCH_OCTAVE_DIR
                              " --eval 'cd (tempdir ()); time_lcptolmir (" +
                              std::to_string(kGrid) + ", 1)' 2>/dev/null";
  int status = 0;
  double residual = 0;
  for (auto _ : state) {
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("octave-cli could not be started");
      return;
    }
    double wall = -1, seconds = 0, sum = 0;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) {
      sscanf(line, "call %lf %lf %d %lf %lf", &wall, &seconds, &status, &sum, &residual);
    }
    pclose(pipe);
    if (wall < 0) {
      state.SkipWithError("the Octave script printed no timing");
      return;
    }
    state.SetIterationTime(wall);
    octaveSeconds.push_back(wall);
    octaveSum = sum;
  }
  state.counters["solved"] = status == 1;
  state.counters["residual"] = residual;
#else
  state.SkipWithError("built without the plug-in or octave-cli");
#endif
}
BENCHMARK(BM_Octave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double c = Median(cApiSeconds), o = Median(octaveSeconds);
  if (c > 0 && o > 0) {
    printf("obstacle LCP n = %d: lcptolmir from Octave %.3f s, C API %.3f s (medians): ratio %.3f;"
           " sum of z %.12e vs %.12e\n",
           kGrid * kGrid, o, c, o / c, octaveSum, cApiSum);
  }
  return 0;
}
