// What the presolve saves on the optimality systems of linear programs (the
// skew-symmetric LCPs of the problem library): per problem the Lemke pivots
// and the wall seconds of a whole solve with the presolve at its defaults,
// with the implied bounds added (presolve_implied yes), and without any
// presolve (presolve no), all measured in the same run.  Every solve
// declares the Jacobian structure constant and linear, as the AMPL front
// end does, so that the reductions run.
//
// The cases named _near have the data of the case before them consistent
// to about 1e-10 only (as near-exact model data are).
//
// Run by hand: bench_presolve_lp [--benchmark_filter=random] (about 15 s,
// most of it the n = 50000 case).  Counters:
// n, kept and kept_implied (variables after the presolve), pivots / pivots_implied /
// pivots_no, s / s_implied / s_no (best of the timed solves), pivots_saved
// (pivots_no - pivots), time_ratio (s / s_no) and time_ratio_implied,
// solved (1 when all three modes solved the problem), solved_modes (the
// digits of presolve, presolve_implied and presolve no: 1 solved, 0 not).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "problems/problems.h"
#include "problems/solve_problem.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

using tolmir_problems::Problem;

struct Case {
  const char *name;
  std::function<Problem()> make;
};

// The same problem with its data consistent to about 1e-10 only, as a
// modelling front end writes them: F shifted by a fixed pattern of size at
// most 1e-10 (the constant term of each row moves; the Jacobian is kept).
Problem Perturbed(Problem p) {
  const int n = p.n;
  auto f = p.function;
  p.function = [f, n](const double *x, double *out) {
    const int undefined = f(x, out);
    for (int i = 0; i < n; i++) out[i] += 1e-10 * (((i * 7919) % 201) - 100) / 100.0;
    return undefined;
  };
  p.name += "_near";
  p.solutions.clear();
  return p;
}

const Case kCases[] = {
    {"wyndor", [] { return tolmir_problems::WyndorLp(); }},
    {"random_m40_k30", [] { return tolmir_problems::RandomLpLcp(40, 30, 7); }},
    {"random_m120_k80", [] { return tolmir_problems::RandomLpLcp(120, 80, 11); }},
    {"random_m400_k600", [] { return tolmir_problems::RandomLpLcp(400, 600, 17); }},
    {"random_m2000_k3000", [] { return tolmir_problems::RandomLpLcp(2000, 3000, 17); }},
    {"random_m20000_k30000", [] { return tolmir_problems::RandomLpLcp(20000, 30000, 17); }},
    {"random_m400_k600_near", [] { return Perturbed(tolmir_problems::RandomLpLcp(400, 600, 17)); }},
    {"random_m2000_k3000_near", [] { return Perturbed(tolmir_problems::RandomLpLcp(2000, 3000, 17)); }},
};

struct Mode {
  int pivots = 0;
  double seconds = 0.0;
  bool solved = false;
};

// The best wall time of `runs` solves of p under the given presolve
// options, with the pivots of the last.
Mode Measure(const Problem &p, bool presolve, bool implied, int runs) {
  Mode m;
  m.seconds = 1e300;
  for (int r = 0; r < runs; r++) {
    const tolmir_problems::SolveResult s = tolmir_problems::SolveProblem(
        p, false,
        [&](Options *o) {
          Options_SetBoolean(o, "presolve", presolve ? 1 : 0);
          Options_SetBoolean(o, "presolve_implied", implied ? 1 : 0);
        },
        true);
    m.seconds = std::min(m.seconds, s.wallSeconds);
    m.pivots = s.info.minorIterations;
    m.solved = s.code == TERMINATION_SOLVED;
  }
  return m;
}

// The kept size of the presolve: the "Preprocessed size" line of one logged
// solve (n when the presolve removed nothing).
int KeptSize(const Problem &p, bool implied) {
  const tolmir_problems::SolveResult s = tolmir_problems::SolveProblem(
      p, true, [&](Options *o) { Options_SetBoolean(o, "presolve_implied", implied ? 1 : 0); }, true);
  const std::string key = "Preprocessed size   : ";
  const size_t at = s.log.find(key);
  return at == std::string::npos ? p.n : std::stoi(s.log.substr(at + key.size()));
}

void BM_PresolveLp(benchmark::State &state, const Case *c) {
  const Problem p = c->make();
  const int runs = p.n > 2000 ? 1 : 5;
  Mode yes, implied, no;
  for (auto _ : state) {
    yes = Measure(p, true, false, runs);
    implied = Measure(p, true, true, runs);
    no = Measure(p, false, false, runs);
  }
  state.counters["n"] = p.n;
  state.counters["kept"] = KeptSize(p, false);
  state.counters["kept_implied"] = KeptSize(p, true);
  state.counters["pivots"] = yes.pivots;
  state.counters["pivots_implied"] = implied.pivots;
  state.counters["pivots_no"] = no.pivots;
  state.counters["pivots_saved"] = no.pivots - yes.pivots;
  state.counters["s"] = yes.seconds;
  state.counters["s_implied"] = implied.seconds;
  state.counters["s_no"] = no.seconds;
  state.counters["time_ratio"] = no.seconds > 0 ? yes.seconds / no.seconds : 0.0;
  state.counters["time_ratio_implied"] = no.seconds > 0 ? implied.seconds / no.seconds : 0.0;
  state.counters["solved"] = yes.solved && implied.solved && no.solved;
  state.counters["solved_modes"] = 100 * yes.solved + 10 * implied.solved + no.solved;
}

void Register() {
  for (const Case &c : kCases)
    benchmark::RegisterBenchmark((std::string("BM_PresolveLp/") + c.name).c_str(), BM_PresolveLp, &c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

}  // namespace

int main(int argc, char **argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
