// End-to-end cost of Tolmir_Solve on a 2-D nonlinear obstacle problem, at
// default options, for n = 10^4 and 10^5: wall time per solve, with the
// major iterations, the Lemke pivots and the seconds per major iteration as
// counters, so the cost of one major iteration can be read against n.
//
// Problem: on an nx x ny grid of the unit square (zero boundary values,
// mesh widths hx = 1/(nx + 1), hy = 1/(ny + 1)) find u >= 0 with
//   F(u) = -Laplacian_h u + exp(u) - f  complementary to u,
// the five-point Laplacian and f(x, y) = 50 sin(2 pi x) sin(2 pi y), so the
// contact set u = 0 (where f < 1) and the free region (u > 0, F = 0) both
// cover large parts of the domain.  The Jacobian is the Laplacian plus
// diag(exp(u)): an M-matrix, so the problem has a unique solution.
//
// Run by hand: bench_solve [--benchmark_filter=...].  The counter
// "residual" is the infinity norm of u - max(0, u - F(u)) at the returned
// point, computed here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tolmir_mcp.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

struct Obstacle {
  int nx;
  int ny;
  double ax;  // 1 / hx^2
  double ay;  // 1 / hy^2
  std::vector<double> f;
  Obstacle(int nxIn, int nyIn) : nx(nxIn), ny(nyIn), f(static_cast<size_t>(nxIn) * nyIn) {
    const double hx = 1.0 / (nx + 1);
    const double hy = 1.0 / (ny + 1);
    ax = 1.0 / (hx * hx);
    ay = 1.0 / (hy * hy);
    const double pi = std::acos(-1.0);
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        f[Index(i, j)] = 50.0 * std::sin(2 * pi * (i + 1) * hx) * std::sin(2 * pi * (j + 1) * hy);
      }
    }
  }
  int n() const { return nx * ny; }
  size_t Index(int i, int j) const { return static_cast<size_t>(j) * nx + i; }

  void Function(const double *u, double *F) const {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const size_t k = Index(i, j);
        const double west = i > 0 ? u[k - 1] : 0.0;
        const double east = i + 1 < nx ? u[k + 1] : 0.0;
        const double south = j > 0 ? u[k - nx] : 0.0;
        const double north = j + 1 < ny ? u[k + nx] : 0.0;
        F[k] = ax * (2 * u[k] - west - east) + ay * (2 * u[k] - south - north) +
               std::exp(u[k]) - f[k];
      }
    }
  }
};

void ProblemSize(void *data, int *n, int *nnz) {
  const Obstacle *p = static_cast<Obstacle *>(data);
  *n = p->n();
  *nnz = 5 * p->n();
}

void Bounds(void *data, int n, double *x, double *l, double *u) {
  for (int i = 0; i < n; ++i) {
    x[i] = 0.0;
    l[i] = 0.0;
    u[i] = 1e20;
  }
}

int Function(void *data, int n, const double *x, double *f) {
  static_cast<Obstacle *>(data)->Function(x, f);
  return 0;
}

// Column k of the Jacobian: its diagonal first, then the neighbours.
int Jacobian(void *data, int n, const double *x, int wantf, double *f, int *nnz, int *colStart,
             int *colLen, int *row, double *value) {
  const Obstacle *p = static_cast<Obstacle *>(data);
  if (wantf) p->Function(x, f);
  int e = 0;
  for (int j = 0; j < p->ny; ++j) {
    for (int i = 0; i < p->nx; ++i) {
      const int k = static_cast<int>(p->Index(i, j));
      colStart[k] = e + 1;
      row[e] = k + 1;
      value[e++] = 2 * p->ax + 2 * p->ay + std::exp(x[k]);
      if (i > 0) row[e] = k, value[e++] = -p->ax;
      if (i + 1 < p->nx) row[e] = k + 2, value[e++] = -p->ax;
      if (j > 0) row[e] = k + 1 - p->nx, value[e++] = -p->ay;
      if (j + 1 < p->ny) row[e] = k + 1 + p->nx, value[e++] = -p->ay;
      colLen[k] = e + 1 - colStart[k];
    }
  }
  *nnz = e;
  return 0;
}

void Silent(void *, int, const char *) {}

void BM_SolveObstacle(benchmark::State &state) {
  Obstacle problem(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Output_Interface quiet = {nullptr, Silent, nullptr};
  Output_SetInterface(&quiet);
  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  MCP_Interface callbacks = {};
  callbacks.data = &problem;
  callbacks.problem_size = ProblemSize;
  callbacks.bounds = Bounds;
  callbacks.function_evaluation = Function;
  callbacks.jacobian_evaluation = Jacobian;

  Information info = {};
  int code = 0;
  std::vector<double> u;
  for (auto _ : state) {
    // The schedule of restarts changes options: every solve starts from
    // the defaults.
    Options_Default(options);
    MCP *mcp = MCP_Create(problem.n(), 5 * problem.n());
    MCP_SetInterface(mcp, &callbacks);
    info = Information{};
    info.outputMode = 7;
    code = Tolmir_Solve(mcp, &info);
    state.PauseTiming();
    u.assign(MCP_GetX(mcp), MCP_GetX(mcp) + problem.n());
    MCP_Destroy(mcp);
    state.ResumeTiming();
  }

  std::vector<double> F(u.size());
  problem.Function(u.data(), F.data());
  double residual = 0.0;
  for (size_t k = 0; k < u.size(); ++k) {
    residual = std::max(residual, std::fabs(u[k] - std::max(0.0, u[k] - F[k])));
  }
  state.counters["n"] = problem.n();
  state.counters["code"] = code;
  state.counters["major"] = info.majorIterations;
  state.counters["pivots"] = info.minorIterations;
  state.counters["restarts"] = info.restarts;
  state.counters["s_per_major"] =
      info.majorIterations > 0 ? info.seconds / info.majorIterations : info.seconds;
  state.counters["residual"] = residual;
  Options_Destroy(options);
  Output_Default();
}

}  // namespace

// n = 100 x 100 = 10^4 and 250 x 400 = 10^5.
BENCHMARK(BM_SolveObstacle)->Args({100, 100})->Args({250, 400})->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
