// A property test of the presolve over random small problems with known
// solutions: box LCPs and the optimality systems of small LPs (skew rows),
// with free, one-sided and boxed variables and degenerate solutions, their
// data exact (dyadic) or consistent to 1e-10 only.  Each is solved without
// the presolve and with it at the defaults, with presolve_implied, and with
// presolve_implied and presolve_tighten, in a bounded child process, and
// judged by the residual of the original problem computed here.
//
// Required of the presolve: the process never ends and never hangs; code 1
// only at a point within the tolerance (no false success); never code 9 (a
// solution exists).  Counted and printed: lifts that fall short (a working
// problem solved, the full point not within the tolerance, reported with
// the honest code) and the problems that the solve without the presolve
// solves and the solve with it does not.
//
// The problem count is small in CI; TOLMIR_PRESOLVE_PROPERTY_COUNT sets it
// for a large run (the counts are printed), and TOLMIR_PRESOLVE_PROPERTY_FIRST
// the first seed (to run one case again: the seed and a count of 1).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "presolve/presolve_child_solve.h"

namespace {

using presolve_test::ChildSolve;
using presolve_test::Describe;
using presolve_test::SolveInChild;

const double kInf = 1e20;
const double kTolerance = 1e-6;  // the default convergence_tolerance

// A small deterministic generator (the same problems on every platform).
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }
  // A dyadic value k / 8 with |k| <= 8 * range, never 0 when nonzero.
  double Dyadic(int range, bool nonzero = false) {
    for (;;) {
      const double v = Int(-8 * range, 8 * range) / 8.0;
      if (!nonzero || v != 0.0) return v;
    }
  }
  // Noise of size up to 1e-10.
  double Noise() { return (Int(-1000, 1000) / 1000.0) * 1e-10; }
};

enum Status { AT_LOWER, AT_UPPER, INSIDE };

// Bounds of one variable of a random kind: free, lower only, upper only or
// boxed (some of them narrow or fixed), and a status with a value for it.
void RandomVariable(Random &r, double *l, double *u, double *x, Status *status, bool allowFixed) {
  const int kind = r.Int(0, 3);
  *l = -kInf;
  *u = kInf;
  if (kind == 1 || kind == 3) *l = r.Dyadic(2);
  if (kind == 2) *u = r.Dyadic(2);
  if (kind == 3) *u = *l + (allowFixed && r.Chance(10) ? 0.0 : r.Int(1, 24) / 8.0);
  std::vector<Status> choices;
  if (*l > -kInf) choices.push_back(AT_LOWER);
  if (*u < kInf) choices.push_back(AT_UPPER);
  if (*l < *u) choices.push_back(INSIDE);
  *status = choices[r.Int(0, static_cast<int>(choices.size()) - 1)];
  if (*status == AT_LOWER) *x = *l;
  else if (*status == AT_UPPER) *x = *u;
  else if (*l > -kInf && *u < kInf) *x = *l + (*u - *l) * r.Int(1, 7) / 8.0;
  else if (*l > -kInf) *x = *l + r.Int(1, 16) / 8.0;
  else if (*u < kInf) *x = *u - r.Int(1, 16) / 8.0;
  else *x = r.Dyadic(3);
}

// F at a solution for a status: 0 inside; at a bound a sign-compatible
// value, 0 (degenerate) now and then.
double SolutionF(Random &r, Status s) {
  if (s == INSIDE || r.Chance(25)) return 0.0;
  const double v = r.Int(1, 24) / 8.0;
  return s == AT_LOWER ? v : -v;
}

struct Case {
  lcp_oracle::BoxLcp p;
  std::vector<double> solution;
  std::string kind;
};

// q from the chosen solution and F: q = F* - M x*.
void SetQ(Case &c, const std::vector<double> &f, bool noisy, Random &r) {
  const int n = c.p.n;
  c.p.q.assign(n, 0.0);
  for (int i = 0; i < n; i++) {
    double s = f[i];
    for (int j = 0; j < n; j++) s -= c.p.M[i * n + j] * c.solution[j];
    c.p.q[i] = s + (noisy ? r.Noise() : 0.0);
  }
}

// A problem of n variables, M zero, the rest still to be drawn.
Case Empty(int n, const char *kind, bool noisy) {
  Case c;
  c.kind = std::string(kind) + (noisy ? "~1e-10" : "");
  c.p.n = n;
  c.p.M.assign(n * n, 0.0);
  c.p.l.resize(n);
  c.p.u.resize(n);
  c.solution.resize(n);
  return c;
}

// Draws the bounds and the solution of every variable, F there, and q.
void Finish(Random &r, bool allowFixed, bool noisy, Case *c) {
  std::vector<double> f(c->p.n);
  for (int i = 0; i < c->p.n; i++) {
    Status s;
    RandomVariable(r, &c->p.l[i], &c->p.u[i], &c->solution[i], &s, allowFixed);
    f[i] = SolutionF(r, s);
  }
  SetQ(*c, f, noisy, r);
}

// A random sparse box LCP (density 20-60%, some rows with a diagonal).
Case RandomLcp(Random &r, bool noisy) {
  const int n = r.Int(2, 8);
  Case c = Empty(n, "LCP", noisy);
  const int density = r.Int(20, 60);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      if (r.Chance(i == j ? 60 : density)) c.p.M[i * n + j] = r.Dyadic(4, true);
  Finish(r, true, noisy, &c);
  return c;
}

// The optimality system of a random LP in m rows and k columns (each at
// most maxSize): variables
// (x, y) with F_x = c - A'y and F_y = A x - b, the rows of each kind of
// mixed sense (free variables give equalities, bounds inequalities).
Case RandomLp(Random &r, bool noisy, int maxSize) {
  const int k = r.Int(1, maxSize), m = r.Int(1, maxSize), n = k + m;
  Case c = Empty(n, "LP", noisy);
  const int density = r.Int(30, 80);
  for (int i = 0; i < m; i++)
    for (int j = 0; j < k; j++)
      if (r.Chance(density)) {
        const double a = r.Dyadic(4, true);
        c.p.M[(k + i) * n + j] = a;   // F_y = A x - b
        c.p.M[j * n + (k + i)] = -a;  // F_x = c - A'y
      }
  Finish(r, false, noisy, &c);
  return c;
}

struct Mode {
  const char *name;
  std::vector<std::string> options;
};

const Mode kModes[] = {
    {"defaults", {}},
    {"implied", {"presolve_implied yes"}},
    {"tighten", {"presolve_implied yes", "presolve_tighten yes"}},
};

struct Counts {
  int problems = 0, solved = 0, exits = 0, hangs = 0, falseSuccess = 0, infeasible = 0,
      liftFailures = 0, worse = 0, referenceFailed = 0;
};

// The problem in the text format of the presolve fault cases, for a failure
// message that can be replayed.
std::string Text(const lcp_oracle::BoxLcp &p) {
  std::string t = "n " + std::to_string(p.n) + "\n";
  char line[160];
  for (int i = 0; i < p.n; i++) {
    std::snprintf(line, sizeof line, "v %.17g %.17g 0 %.17g\n", p.l[i], p.u[i], p.q[i]);
    t += line;
  }
  for (int i = 0; i < p.n; i++)
    for (int j = 0; j < p.n; j++)
      if (p.M[i * p.n + j] != 0.0) {
        std::snprintf(line, sizeof line, "e %d %d %.17g\n", i + 1, j + 1, p.M[i * p.n + j]);
        t += line;
      }
  return t;
}

// The working problem was solved (its exit line) but the full point is not
// a solution of the original problem.
bool LiftFailed(const ChildSolve &s) {
  return s.log.find("EXIT - solution found") != std::string::npos &&
         !(s.code == 1 && s.residual <= kTolerance);
}

// Solves `count` problems (TOLMIR_PRESOLVE_PROPERTY_COUNT when set) drawn
// by make (seed, generator) in every mode and checks and counts them.
void RunProperty(int count, Case (*make)(int seed, Random &r)) {
  if (const char *env = std::getenv("TOLMIR_PRESOLVE_PROPERTY_COUNT")) count = std::atoi(env);
  int first = 1;
  if (const char *env = std::getenv("TOLMIR_PRESOLVE_PROPERTY_FIRST")) first = std::atoi(env);
  Counts counts[3];
  int referenceFailed = 0;
  for (int seed = first; seed < first + count; seed++) {
    Random r(static_cast<uint64_t>(seed));
    const Case c = make(seed, r);
    ASSERT_LE(presolve_test::MinMapResidual(c.p, c.solution), 1e-9) << "generator, seed " << seed;
    const ChildSolve reference = SolveInChild(c.p, {"presolve no"}, 20.0);
    const bool referenceSolved =
        reference.returned && reference.code == 1 && reference.residual <= kTolerance;
    if (!referenceSolved) referenceFailed++;
    for (int m = 0; m < 3; m++) {
      Counts &k = counts[m];
      SCOPED_TRACE(std::string(kModes[m].name) + ", " + c.kind + ", seed " + std::to_string(seed) +
                   "\n" + Text(c.p));
      const ChildSolve s = SolveInChild(c.p, kModes[m].options, 20.0);
      k.problems++;
      if (s.timedOut) {
        k.hangs++;
        ADD_FAILURE() << "no return: " << Describe(s);
        continue;
      }
      if (!s.returned) {
        k.exits++;
        ADD_FAILURE() << Describe(s);
        continue;
      }
      if (s.code == 1 && s.residual <= kTolerance) k.solved++;
      if (s.code == 1 && !(s.residual <= kTolerance)) {
        k.falseSuccess++;
        ADD_FAILURE() << "false success: " << Describe(s);
      }
      if (s.code == 9) {
        k.infeasible++;
        ADD_FAILURE() << "infeasible although a solution exists: " << Describe(s);
      }
      // A lift that falls short must end with the honest code (a false
      // success is caught above); such cases are counted.
      if (LiftFailed(s)) {
        k.liftFailures++;
        std::printf("lift short: %s, %s, seed %d, code %d, residual %.3g\n", kModes[m].name, c.kind.c_str(),
                    seed, s.code, s.residual);
      }
      // Counted, not required: a correct reduction can leave a working
      // problem that the solver itself fails on (with an honest code).
      if (referenceSolved && !(s.code == 1 && s.residual <= kTolerance)) k.worse++;
    }
  }
  std::printf("%d problems, %d not solved without the presolve\n", count, referenceFailed);
  for (int m = 0; m < 3; m++) {
    const Counts &k = counts[m];
    std::printf(
        "%-8s solved %d, exits %d, hangs %d, false success %d, code 9 %d, lifts short %d, "
        "failed where presolve no succeeds %d\n",
        kModes[m].name, k.solved, k.exits, k.hangs, k.falseSuccess, k.infeasible, k.liftFailures,
        k.worse);
  }
}

TEST(PresolveProperty, RandomProblemsWithKnownSolutions) {
  RunProperty(60, [](int seed, Random &r) {
    const int family = seed % 4;
    return family < 2 ? RandomLcp(r, family == 1) : RandomLp(r, family == 3, 4);
  });
}

// LPs of up to 14 rows and columns, exact and consistent to 1e-10: longer
// chains of implied bounds and forcing rows, whose undo re-solves row
// variables while other multipliers sit in ranges narrower than the
// tolerance.
TEST(PresolveProperty, LargerLinearPrograms) {
  RunProperty(30, [](int seed, Random &r) { return RandomLp(r, seed % 2 == 1, 14); });
}

}  // namespace
