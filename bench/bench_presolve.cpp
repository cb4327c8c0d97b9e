// Size and cost of the presolve over the scalable families of the problem
// library, up to n = 10^5: per family and size the number of variables
// before and after the presolve, the seconds of one presolve plus its
// postsolve, and their share of a whole solve of the same problem measured
// in the same run (Tolmir_Solve at default options with the Jacobian
// structure declared constant, so that the reductions run; the share counts
// the presolve against that solve, which includes it).
//
// Run by hand: bench_presolve [--benchmark_filter=obstacle].  Counters:
// n (before), kept (after), removed_share (1 - kept / n), presolve_s,
// solve_s, share (presolve_s / solve_s), presolve_us_per_var, solved (1 when
// the reference solve succeeded within its time limit of 60 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/mcp.h"
#include "presolve/postsolve.h"
#include "presolve/presolve.h"
#include "problems/problems.h"
#include "problems/solve_problem.h"
#include "tolmir_mcp.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

using tolmir_problems::Problem;

void Silent(void *, int, const char *) {}

// Time limit of the reference solve in seconds.
const double kSolveSeconds = 60.0;

void AllLinear(void *, int nnz, int *type) {
  for (int k = 0; k < nnz; k++) type[k] = 0;
}

struct Family {
  const char *name;
  std::function<Problem(int size)> make;  // size: about the number of variables
};

int GridSide(int size) {
  int side = 1;
  while ((side + 1) * (side + 1) <= size) side++;
  return side;
}

// An upper-bidiagonal LCP, F_i = 2 x_i + x_(i+1) / 2 - 1 on x >= 0: the
// forcing rows decide it from the last row up, one row per sweep.
Problem UpperBidiagonal(int n) {
  std::vector<tolmir_problems::Triplet> t;
  for (int i = 1; i <= n; i++) {
    t.push_back({i, i, 2.0});
    if (i < n) t.push_back({i, i + 1, 0.5});
  }
  return tolmir_problems::LinearProblem(
      "upper_bidiagonal", "upper_bidiagonal", tolmir_problems::FromTriplets(n, n, t),
      std::vector<double>(n, -1.0), std::vector<double>(n, 0.0),
      std::vector<double>(n, tolmir_problems::kInfinity), std::vector<double>(n, 0.0));
}

const Family kFamilies[] = {
    {"obstacle", [](int s) { return tolmir_problems::Obstacle(GridSide(s), GridSide(s)); }},
    {"torsion", [](int s) { return tolmir_problems::Torsion(GridSide(s), GridSide(s)); }},
    {"journal_bearing",
     [](int s) { return tolmir_problems::JournalBearing(GridSide(s), GridSide(s)); }},
    {"random_sparse_lcp", [](int s) { return tolmir_problems::RandomSparseLcp(s, 3, 17); }},
    {"random_lp_lcp", [](int s) { return tolmir_problems::RandomLpLcp(2 * s / 5, 3 * s / 5, 17); }},
    {"murty_exponential", [](int s) { return tolmir_problems::MurtyExponential(s, 1); }},
    {"upper_bidiagonal", [](int s) { return UpperBidiagonal(s); }},
};

// One presolve and postsolve of p on a fresh record; returns its seconds and
// the working size it left.
double PresolveOnce(const Problem &p, int *kept) {
  tolmir_problems::ProblemCallbacks callbacks(p);
  MCP *mcp = MCP_Create(p.n, p.nnz);
  MCP_Interface rec = callbacks.Interface();
  MCP_SetInterface(mcp, &rec);
  MCP_Jacobian_Structure_Constant(mcp, 1);
  Presolve_Interface hooks = {};
  if (p.linear) hooks.jacobian_types = &AllLinear;
  MCP_SetPresolveInterface(mcp, &hooks);
  const auto begin = std::chrono::steady_clock::now();
  const int code = MCP_Presolve(mcp);
  *kept = code == TERMINATION_CONTINUE ? mcp->n : 0;
  MCP_Postsolve(mcp, code, mcp->x, nullptr);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  MCP_Destroy(mcp);
  return seconds;
}

void BM_Presolve(benchmark::State &state, const Family *family) {
  const int size = static_cast<int>(state.range(0));
  const Problem p = family->make(size);
  Output_Interface quiet = {};
  quiet.print = &Silent;
  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  double presolve = 0.0;
  int kept = 0, runs = 0;
  for (auto _ : state) {
    Output_SetInterface(&quiet);
    presolve += PresolveOnce(p, &kept);
    runs++;
  }
  Output_Default();
  Options_Destroy(options);
  presolve /= runs > 0 ? runs : 1;
  // The reference: a whole solve with the reductions, once, stopped after
  // kSolveSeconds (the counter "solved" then shows 0 and the share is a
  // bound from above).
  const tolmir_problems::SolveResult solved = tolmir_problems::SolveProblem(
      p, false, [](Options *o) { Options_SetDouble(o, "time_limit", kSolveSeconds); }, true);
  state.counters["n"] = p.n;
  state.counters["kept"] = kept;
  state.counters["removed_share"] = 1.0 - static_cast<double>(kept) / p.n;
  state.counters["presolve_s"] = presolve;
  state.counters["solve_s"] = solved.wallSeconds;
  state.counters["share"] = solved.wallSeconds > 0 ? presolve / solved.wallSeconds : 0.0;
  state.counters["presolve_us_per_var"] = 1e6 * presolve / p.n;
  state.counters["solved"] = solved.code == TERMINATION_SOLVED;
}

void Register() {
  for (const Family &f : kFamilies) {
    benchmark::internal::Benchmark *b = benchmark::RegisterBenchmark(
        (std::string("BM_Presolve/") + f.name).c_str(), BM_Presolve, &f);
    b->Unit(benchmark::kMillisecond)->Iterations(3);
    if (std::string(f.name) == "murty_exponential")
      b->Arg(100)->Arg(300)->Arg(1000);  // dense: n^2 / 2 entries
    else
      b->Arg(1000)->Arg(10000)->Arg(100000);
  }
}

}  // namespace

int main(int argc, char **argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
