// Peer benchmark: the problems of the test library (and the Siconos data
// files when present) solved by Tolmir at default options and by the peer
// solvers installed from Debian's packages, side by side; the scalable
// families also by Tolmir with the settings for large problems (the crash's
// arc search, with the basis method's own factorization and with UMFPACK):
//   - Siconos numerics: lexicographic Lemke for LCPs (lcp_lexicolemke) and
//     box LCPs (relay_lexicolemke), dense; Newton with the Fischer-Burmeister
//     line search for NCPs (mcp_newton_FB_FBLSA), dense Jacobian;
//   - PETSc/TAO: the semismooth (ssils, ssfls) and active-set (asils, asfls)
//     complementarity solvers, sparse Jacobian, general bounds.
// Every answer is judged by the benchmark's own min-map residual at the
// returned point (not by the solver's claim).  Writes results.csv and
// results.md into the output folder (run.sh then draws plot.png from them
// with plot.sh).
//
//   peers_bench OUTPUT_DIR [--quick] [--siconos-dir DIR] [--only TEXT]
//               [--time-cap SECONDS] [--jobs N] [--variants K] [--tolmir-only]
//               [--setting "LABEL;OPTION LINE;..."]...
// --only TEXT runs only the problems whose name contains TEXT; --time-cap
// sets the seconds one solve may take (default 120); --variants K runs the
// parameter variants on the K x K grid instead of the cases (those of the
// 100 x 100 grid are among the cases); --tolmir-only leaves
// the peers out, and each --setting replaces the Tolmir rows by a row with
// those options lines (both for sweeps of settings).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <petsctao.h>

extern "C" {
#include <siconos/numerics/LCP_Solvers.h>
#include <siconos/numerics/LinearComplementarityProblem.h>
#include <siconos/numerics/MCP_Solvers.h>
#include <siconos/numerics/MCP_cst.h>
#include <siconos/numerics/MixedComplementarityProblem.h>
#include <siconos/numerics/NumericsMatrix.h>
#include <siconos/numerics/NumericsVerbose.h>
#include <siconos/numerics/RelayProblem.h>
#include <siconos/numerics/Relay_Solvers.h>
#include <siconos/numerics/SolverOptions.h>
#include <siconos/numerics/lcp_cst.h>
#include <siconos/numerics/relay_cst.h>
}

#include "problems/problems.h"
#include "problems/siconos_reader.h"
#include "problems/solve_problem.h"
#include "tolmir_solver.h"

using namespace tolmir_problems;

namespace {

// Dense peers are skipped above this size (n^2 doubles and O(n^3) work).
const int kDenseLimit = 2500;
// Seconds one Tolmir or TAO solve may take in the benchmark (Tolmir's
// time_limit; TAO stops at its next convergence test after it).
double g_timeCap = 120.0;
// --tolmir-only: the Tolmir rows only (for sweeps of settings).
bool g_tolmirOnly = false;
// --variants K: the cases are the parameter variants on the K x K grid only.
int g_variantGrid = 0;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Row {
  std::string problem;
  std::string family;
  int n = 0;
  bool hasSolution = true;
  std::string solver;
  bool ran = false;         // false: not applicable or skipped (see note)
  bool claimed = false;     // the solver reported success
  double residual = HUGE_VAL;
  std::string iterations;
  double seconds = 0.0;
  std::string note;

  // Solved by the benchmark's own measure.
  bool Solved() const { return ran && residual <= kSolvedTolerance; }
  std::string Outcome() const {
    if (!ran) return "n/a";
    if (!hasSolution) return claimed ? "FALSE SUCCESS" : "refused";
    if (Solved()) return claimed ? "solved" : "solved (unclaimed)";
    return claimed ? "WRONG (claimed)" : "failed";
  }
};

// F with NaN where the problem reports F undefined (the peers have no
// other way to learn of it).
void Evaluate(const Problem &p, const double *x, double *f) {
  if (p.function(x, f) != 0) {
    for (int i = 0; i < p.n; ++i) f[i] = std::nan("");
  }
}

double MaxAbs(const std::vector<double> &v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

// ---- Tolmir ----------------------------------------------------------------------

// Applies options lines ("name value"); aborts on one the solver refuses
// (a fault of the benchmark).
void SetOptions(Options *o, const std::vector<const char *> &lines) {
  for (const char *line : lines) {
    if (Options_Set(o, line) != 0) {
      std::fprintf(stderr, "options line refused: %s\n", line);
      std::abort();
    }
  }
}

// The settings the benchmark runs Tolmir with: a row label and the options
// lines on top of the defaults (and of the benchmark's time cap).
struct Setting {
  const char *label;
  std::vector<const char *> lines;
};
// Every problem: the defaults.
const Setting kDefaults = {"tolmir", {}};
// --setting "LABEL;LINE;LINE...": the Tolmir rows of every case are this
// one setting instead (repeatable; for sweeps of settings).
std::vector<Setting> g_settings;
std::vector<std::string> g_settingTexts;  // owns the texts g_settings points to

// The README's settings for large problems: the arc crash with UMFPACK and
// room for its iterations, judged by the normal-map merit (which does not
// depend on the scale of F), and room for Lemke's pivots where the crash
// leaves it thousands of them (minor_iteration_limit for one Lemke run,
// cumulative_iteration_limit for all of them).
const Setting kLargeSettings = {"tolmir, large settings",
                                {"crash_searchtype arc", "factorization_method umfpack",
                                 "crash_iteration_limit 500", "crash_merit_function normal",
                                 "minor_iteration_limit 100000", "cumulative_iteration_limit 1000000"}};
// The scalable families besides: the settings for large problems.
const std::vector<Setting> kLargeProblemSettings = {
    {"tolmir, crash arc", {"crash_searchtype arc"}},
    {"tolmir, crash arc, umfpack", {"crash_searchtype arc", "factorization_method umfpack"}},
    // The arc search makes progress at every crash iteration on the journal
    // bearing, but one grid line at a time: at n = 10^5 it needs more than
    // the default 50 crash iterations.
    {"tolmir, crash arc, umfpack, crash limit 500",
     {"crash_searchtype arc", "factorization_method umfpack", "crash_iteration_limit 500"}},
    kLargeSettings,
};

Row RunTolmir(const Problem &p, const std::string &label,
              const std::function<void(Options *)> &configure) {
  Row row;
  row.solver = label;
  const SolveResult r = SolveProblem(p, false, configure);
  row.ran = true;
  row.claimed = r.code == 1;
  row.residual = MinMapResidual(p, r.x.data());
  row.iterations = std::to_string(r.info.crashIterations) + " crash, " +
                   std::to_string(r.info.majorIterations) + " major, " +
                   std::to_string(r.info.minorIterations) + " pivots";
  row.seconds = r.wallSeconds;
  row.note = "code " + std::to_string(r.code);
  if (r.info.minorIterations > 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "; %.3g s/pivot, basis %.3g s", r.wallSeconds / r.info.minorIterations,
                  r.info.basisSeconds);
    row.note += buf;
  }
  return row;
}

// ---- Siconos ---------------------------------------------------------------------

enum class BoundKind { kNonnegative, kFree, kFiniteBox, kOther };

BoundKind Bounds(const Problem &p) {
  bool nonneg = true, free = true, box = true;
  for (int i = 0; i < p.n; ++i) {
    nonneg = nonneg && p.lower[i] == 0.0 && p.upper[i] >= kInfinity;
    free = free && p.lower[i] <= -kInfinity && p.upper[i] >= kInfinity;
    box = box && p.lower[i] > -kInfinity && p.upper[i] < kInfinity && p.lower[i] <= p.upper[i];
  }
  if (nonneg) return BoundKind::kNonnegative;
  if (free) return BoundKind::kFree;
  if (box) return BoundKind::kFiniteBox;
  return BoundKind::kOther;
}

NumericsMatrix *DenseMatrix(const Problem &p) {
  NumericsMatrix *M = NM_create(NM_DENSE, p.n, p.n);
  std::fill(M->matrix0, M->matrix0 + static_cast<size_t>(p.n) * p.n, 0.0);
  for (int c = 0; c < p.n; ++c) {
    for (int k = p.M.colStart[c] - 1; k < p.M.colStart[c] - 1 + p.M.colLen[c]; ++k) {
      M->matrix0[static_cast<size_t>(c) * p.n + (p.M.row[k] - 1)] = p.M.value[k];
    }
  }
  return M;
}

Row RunSiconosLemke(const Problem &p) {
  Row row;
  row.solver = "siconos lexicolemke";
  const BoundKind kind = Bounds(p);
  if (!p.linear || (kind != BoundKind::kNonnegative && kind != BoundKind::kFiniteBox)) {
    row.note = "not an LCP or box LCP";
    return row;
  }
  if (p.n > kDenseLimit) {
    row.note = "skipped: dense n > " + std::to_string(kDenseLimit);
    return row;
  }
  NumericsMatrix *M = DenseMatrix(p);
  std::vector<double> q(p.q), z(p.n, 0.0), w(p.n, 0.0);
  int info = -1;
  SolverOptions *options = nullptr;
  double t0 = 0, t1 = 0;
  if (kind == BoundKind::kNonnegative) {
    LinearComplementarityProblem lcp;
    lcp.size = p.n;
    lcp.M = M;
    lcp.q = q.data();
    options = solver_options_create(SICONOS_LCP_LEMKE);
    options->iparam[SICONOS_IPARAM_MAX_ITER] = std::max(10000, 10 * p.n);
    t0 = Now();
    lcp_lexicolemke(&lcp, z.data(), w.data(), &info, options);
    t1 = Now();
  } else {
    std::vector<double> lb(p.lower), ub(p.upper);
    RelayProblem relay;
    relay.size = p.n;
    relay.M = M;
    relay.q = q.data();
    relay.lb = lb.data();
    relay.ub = ub.data();
    options = solver_options_create(SICONOS_RELAY_LEMKE);
    t0 = Now();
    relay_lexicolemke(&relay, z.data(), w.data(), &info, options);
    t1 = Now();
  }
  row.ran = true;
  row.claimed = info == 0;
  row.residual = MinMapResidual(p, z.data());
  row.iterations = std::to_string(options->iparam[SICONOS_IPARAM_ITER_DONE]) + " pivots";
  row.seconds = t1 - t0;
  row.note = "info " + std::to_string(info);
  solver_options_delete(options);
  NM_free(M);
  return row;
}

void SiconosF(void *env, int n, double *z, double *F) { Evaluate(*static_cast<const Problem *>(env), z, F); }

void SiconosJ(void *env, int n, double *z, NumericsMatrix *J) {
  const Problem &p = *static_cast<const Problem *>(env);
  CompressedColumns C;
  p.jacobian(z, C);
  std::fill(J->matrix0, J->matrix0 + static_cast<size_t>(n) * n, 0.0);
  for (int c = 0; c < n; ++c) {
    for (int k = C.colStart[c] - 1; k < C.colStart[c] - 1 + C.colLen[c]; ++k) {
      J->matrix0[static_cast<size_t>(c) * n + (C.row[k] - 1)] = C.value[k];
    }
  }
}

Row RunSiconosNewton(const Problem &p) {
  Row row;
  row.solver = "siconos newton_FB";
  const BoundKind kind = Bounds(p);
  if (p.linear || (kind != BoundKind::kNonnegative && kind != BoundKind::kFree)) {
    row.note = "not an NCP";
    return row;
  }
  if (p.n > kDenseLimit) {
    row.note = "skipped: dense n > " + std::to_string(kDenseLimit);
    return row;
  }
  MixedComplementarityProblem *mcp = mixedComplementarityProblem_new();
  mcp->n1 = kind == BoundKind::kFree ? p.n : 0;
  mcp->n2 = p.n - mcp->n1;
  mcp->compute_Fmcp = SiconosF;
  mcp->compute_nabla_Fmcp = SiconosJ;
  mcp->nabla_Fmcp = NM_create(NM_DENSE, p.n, p.n);
  mcp->env = const_cast<Problem *>(&p);
  SolverOptions *options = solver_options_create(SICONOS_MCP_NEWTON_FB_FBLSA);
  options->dparam[SICONOS_DPARAM_TOL] = 1e-6;
  options->iparam[SICONOS_IPARAM_MAX_ITER] = 1000;
  std::vector<double> z(p.start), F(p.n, 0.0);
  int info = -1;
  const double t0 = Now();
  mcp_newton_FB_FBLSA(mcp, z.data(), F.data(), &info, options);
  row.seconds = Now() - t0;
  row.ran = true;
  row.claimed = info == 0;
  row.residual = MinMapResidual(p, z.data());
  row.iterations = std::to_string(options->iparam[SICONOS_IPARAM_ITER_DONE]) + " iterations";
  row.note = "info " + std::to_string(info);
  solver_options_delete(options);
  mcp->env = nullptr;
  mixedComplementarityProblem_free(mcp);
  return row;
}

// ---- PETSc/TAO -------------------------------------------------------------------

struct TaoContext {
  const Problem *p;
  std::vector<double> x, f;
  CompressedColumns J;
  double start = 0.0;  // when TaoSolve began
};

// TAO's own convergence test, then the benchmark's time cap (reason
// DIVERGED_USER).
PetscErrorCode TaoTestWithCap(Tao tao, void *ctx) {
  PetscCall(TaoDefaultConvergenceTest(tao, nullptr));
  TaoConvergedReason reason;
  PetscCall(TaoGetConvergedReason(tao, &reason));
  if (reason == TAO_CONTINUE_ITERATING && Now() - static_cast<TaoContext *>(ctx)->start > g_timeCap) {
    PetscCall(TaoSetConvergedReason(tao, TAO_DIVERGED_USER));
  }
  return 0;
}

PetscErrorCode TaoF(Tao, Vec X, Vec C, void *ctx) {
  TaoContext *c = static_cast<TaoContext *>(ctx);
  const PetscScalar *x;
  PetscScalar *f;
  PetscCall(VecGetArrayRead(X, &x));
  PetscCall(VecGetArray(C, &f));
  Evaluate(*c->p, x, f);
  PetscCall(VecRestoreArray(C, &f));
  PetscCall(VecRestoreArrayRead(X, &x));
  return 0;
}

PetscErrorCode TaoJ(Tao, Vec X, Mat J, Mat, void *ctx) {
  TaoContext *c = static_cast<TaoContext *>(ctx);
  const PetscScalar *x;
  PetscCall(VecGetArrayRead(X, &x));
  c->p->jacobian(x, c->J);
  PetscCall(VecRestoreArrayRead(X, &x));
  for (int col = 0; col < c->p->n; ++col) {
    for (int k = c->J.colStart[col] - 1; k < c->J.colStart[col] - 1 + c->J.colLen[col]; ++k) {
      PetscCall(MatSetValue(J, c->J.row[k] - 1, col, c->J.value[k], INSERT_VALUES));
    }
  }
  PetscCall(MatAssemblyBegin(J, MAT_FINAL_ASSEMBLY));
  PetscCall(MatAssemblyEnd(J, MAT_FINAL_ASSEMBLY));
  return 0;
}

// One TAO solve; returns a PETSc error code (the row says what happened).
PetscErrorCode TaoSolveOne(const Problem &p, TaoType type, Row *row) {
  const int n = p.n;
  TaoContext ctx;
  ctx.p = &p;
  p.jacobian(p.start.data(), ctx.J);
  std::vector<PetscInt> perRow(n, 0);
  for (int k = 0; k < ctx.J.nnz(); ++k) perRow[ctx.J.row[k] - 1] += 1;
  Vec x, c, xl, xu;
  Mat J;
  Tao tao;
  PetscCall(VecCreateSeq(PETSC_COMM_SELF, n, &x));
  PetscCall(VecDuplicate(x, &c));
  PetscCall(VecDuplicate(x, &xl));
  PetscCall(VecDuplicate(x, &xu));
  PetscCall(MatCreateSeqAIJ(PETSC_COMM_SELF, n, n, 0, perRow.data(), &J));
  PetscCall(MatSetOption(J, MAT_NEW_NONZERO_ALLOCATION_ERR, PETSC_FALSE));
  PetscScalar *a;
  PetscCall(VecGetArray(x, &a));
  std::copy(p.start.begin(), p.start.end(), a);
  PetscCall(VecRestoreArray(x, &a));
  PetscCall(VecGetArray(xl, &a));
  for (int i = 0; i < n; ++i) a[i] = p.lower[i] <= -kInfinity ? PETSC_NINFINITY : p.lower[i];
  PetscCall(VecRestoreArray(xl, &a));
  PetscCall(VecGetArray(xu, &a));
  for (int i = 0; i < n; ++i) a[i] = p.upper[i] >= kInfinity ? PETSC_INFINITY : p.upper[i];
  PetscCall(VecRestoreArray(xu, &a));

  PetscCall(TaoCreate(PETSC_COMM_SELF, &tao));
  PetscCall(TaoSetType(tao, type));
  PetscCall(TaoSetSolution(tao, x));
  PetscCall(TaoSetConstraintsRoutine(tao, c, TaoF, &ctx));
  PetscCall(TaoSetJacobianRoutine(tao, J, J, TaoJ, &ctx));
  PetscCall(TaoSetVariableBounds(tao, xl, xu));
  PetscCall(TaoSetTolerances(tao, 1e-6, 0.0, 0.0));
  PetscCall(TaoSetMaximumIterations(tao, 1000));
  PetscCall(TaoSetMaximumFunctionEvaluations(tao, 100000));
  PetscCall(TaoSetConvergenceTest(tao, TaoTestWithCap, &ctx));
  PetscCall(TaoSetFromOptions(tao));
  const double t0 = Now();
  ctx.start = t0;
  const PetscErrorCode solveError = TaoSolve(tao);
  row->seconds = Now() - t0;
  TaoConvergedReason reason = TAO_CONTINUE_ITERATING;
  PetscInt iterations = 0;
  PetscCall(TaoGetConvergedReason(tao, &reason));
  PetscCall(TaoGetIterationNumber(tao, &iterations));
  const PetscScalar *xs;
  PetscCall(VecGetArrayRead(x, &xs));
  std::vector<double> sol(xs, xs + n);
  PetscCall(VecRestoreArrayRead(x, &xs));
  row->ran = true;
  row->claimed = solveError == 0 && reason > 0;
  row->residual = MinMapResidual(p, sol.data());
  row->iterations = std::to_string(iterations) + " iterations";
  row->note = solveError ? "PETSc error " + std::to_string(solveError)
                         : std::string("reason ") + TaoConvergedReasons[reason] +
                               (reason == TAO_DIVERGED_USER ? " (time cap)" : "");
  PetscCall(TaoDestroy(&tao));
  PetscCall(MatDestroy(&J));
  PetscCall(VecDestroy(&x));
  PetscCall(VecDestroy(&c));
  PetscCall(VecDestroy(&xl));
  PetscCall(VecDestroy(&xu));
  return 0;
}

Row RunTao(const Problem &p, TaoType type) {
  Row row;
  row.solver = std::string("tao ") + type;
  const PetscErrorCode e = TaoSolveOne(p, type, &row);
  if (e != 0 && !row.ran) {
    row.ran = true;
    row.note = "PETSc error " + std::to_string(e);
  }
  return row;
}

// ---- The run ---------------------------------------------------------------------

struct Case {
  Problem problem;
  bool scalable;
  bool variant = false;  // a parameter variant: the defaults and the README's settings only
};

// Parameter variants of the linear grid families, from the problem's own M
// and q: torsion with the twist c (q is proportional to c; the library's
// problem has c = 5), the obstacle with the force c (the library's has
// c = 1), and either with F in finite-difference scaling (M and q times
// 1/(hx hy)).  Same bounds and start; the family is "<family>_variant"
// (not plotted: one point per n and solver is the base problem's).
Problem Variant(const Problem &p, const std::string &tag, double qFactor, bool fd) {
  const int k = static_cast<int>(std::lround(std::sqrt(static_cast<double>(p.n))));
  const double h2 = 1.0 / ((k + 1.0) * (k + 1.0));
  CompressedColumns M = p.M;
  std::vector<double> q = p.q;
  for (double &v : M.value) v = fd ? v / h2 : v;
  for (double &v : q) v = (fd ? v / h2 : v) * qFactor;
  const std::string grid = p.name.substr(p.name.rfind('_'));
  Problem r = LinearProblem(p.family + "_" + tag + grid, p.family + "_variant", std::move(M),
                            std::move(q), p.lower, p.upper, p.start);
  r.scale = p.scale;
  return r;
}

std::vector<Problem> Variants(int k) {
  const Problem torsion = Torsion(k, k), obstacle = Obstacle(k, k);
  return {Variant(torsion, "c10", 2.0, false),     Variant(torsion, "c20", 4.0, false),
          Variant(torsion, "fd_c5", 1.0, true),    Variant(torsion, "fd_c10", 2.0, true),
          Variant(torsion, "fd_c20", 4.0, true),   Variant(obstacle, "f5", 5.0, false),
          Variant(obstacle, "f20", 20.0, false),   Variant(obstacle, "fd_f1", 1.0, true)};
}

// The families the benchmark solves at growing sizes.
bool IsScalableFamily(const std::string &family) {
  return family == "obstacle" || family == "torsion" || family == "journal_bearing" ||
         family == "nonlinear_obstacle" || family == "random_lcp";
}

std::vector<Case> Cases(bool quick, const std::string &siconosDir) {
  std::vector<Case> cases;
  if (g_variantGrid > 0) {
    for (Problem &v : Variants(g_variantGrid)) cases.push_back({std::move(v), true, true});
    return cases;
  }
  for (const RegistryEntry &e : TestProblems()) {
    Problem p = e.make();
    if (p.scale > 0 && IsScalableFamily(p.family)) {
      continue;  // the scalable families come below at the benchmark's sizes
    }
    cases.push_back({std::move(p), false});
  }
  // Grids of about 10^3, 10^4 and 10^5 nodes.
  const std::vector<int> grid = quick ? std::vector<int>{32, 100} : std::vector<int>{32, 100, 316};
  for (int k : grid) {
    cases.push_back({Obstacle(k, k), true});
    cases.push_back({Torsion(k, k), true});
    cases.push_back({JournalBearing(k, k), true});
    cases.push_back({NonlinearObstacle(k, k), true});
  }
  // The variants at n = 10^4 (those of n = 10^5 run on their own: see
  // --variants).
  for (Problem &v : Variants(100)) cases.push_back({std::move(v), true, true});
  const std::vector<int> sizes =
      quick ? std::vector<int>{100, 400, 1600} : std::vector<int>{100, 400, 1600, 2500, 10000, 100000};
  for (int n : sizes) cases.push_back({RandomSparseLcp(n, 3, 1000 + n), true});
  // The Siconos collection, when present.
  for (const char *sub : {"LCP", "Relay"}) {
    const std::string dir = siconosDir + "/" + sub;
    std::vector<std::string> names;
    std::string cmd = "ls " + dir + "/*.dat 2>/dev/null";
    if (FILE *ls = popen(cmd.c_str(), "r")) {
      char line[4096];
      while (std::fgets(line, sizeof line, ls)) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        names.push_back(path);
      }
      pclose(ls);
    }
    for (const std::string &path : names) {
      SiconosLcp lcp;
      std::string error;
      if (!ReadSiconosLcp(path, std::string(sub) == "Relay", &lcp, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        continue;
      }
      std::string name = path.substr(path.rfind('/') + 1);
      name = "siconos_" + name.substr(0, name.size() - 4);
      Problem p = SiconosProblem(name, lcp);
      p.hasSolution = name != "siconos_lcp_Pang_isolated_sol_perturbed";
      cases.push_back({std::move(p), false});
    }
  }
  return cases;
}

std::string Fixed(double v, const char *format) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string Csv(const std::string &s) {
  if (s.find_first_of(",\"") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The first three fields of /proc/loadavg (how busy the machine was).
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  if (!(in >> a >> b >> c)) return "unknown";
  return a + " " + b + " " + c;
}

std::string Machine() {
  std::string model = "unknown CPU";
  std::ifstream cpu("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpu, line)) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores";
}

const std::vector<TaoType> kTaoTypes = {TAOSSILS, TAOSSFLS, TAOASILS, TAOASFLS};

// Every run of one case: the Tolmir rows, then the peers.  Progress lines
// go to stderr; stdout names each peer run (see main).
std::vector<Row> RunCase(const Case &c) {
  const Problem &p = c.problem;
  std::vector<Row> rows;
  std::vector<Row> mine;
  // Default options, but for the benchmark's cap on the seconds of one
  // solve (the default time limit is an hour).
  std::vector<Setting> settings = {kDefaults};
  if (c.variant) {
    // At n = 10^5 the large settings only (the defaults end honestly on
    // the base problems; here they would spend the time cap).
    if (p.n > 10000) settings.clear();
    settings.push_back(kLargeSettings);
  }
  else if (c.scalable)
    settings.insert(settings.end(), kLargeProblemSettings.begin(), kLargeProblemSettings.end());
  if (!g_settings.empty()) settings = g_settings;
  for (const Setting &s : settings) {
    mine.push_back(RunTolmir(p, s.label, [&s](Options *o) {
      Options_SetDouble(o, "time_limit", g_timeCap);
      SetOptions(o, s.lines);
    }));
  }
  if (c.scalable && p.family == "obstacle" && p.n <= 10000) {
    // The same solve with room for Lemke's pivots (the default cumulative
    // limit of 10^4 pivots is below what a slack start needs at this size;
    // at n = 10^5 the pivots do not fit in the time cap, so the benchmark
    // spends it no more).
    mine.push_back(RunTolmir(p, "tolmir, cumulative limit 10^6", [](Options *o) {
      Options_SetInt(o, "cumulative_iteration_limit", 1000000);
      Options_SetDouble(o, "time_limit", g_timeCap);
    }));
  }
  // Each peer run is named on stdout, so that a message its BLAS prints
  // there can be told apart from those of the other runs.
  if (!g_tolmirOnly) {
    std::printf("-- %s: siconos lexicolemke\n", p.name.c_str());
    std::fflush(stdout);
    mine.push_back(RunSiconosLemke(p));
    std::printf("-- %s: siconos newton_FB\n", p.name.c_str());
    std::fflush(stdout);
    mine.push_back(RunSiconosNewton(p));
    for (TaoType t : kTaoTypes) {
      std::printf("-- %s: tao %s\n", p.name.c_str(), t);
      std::fflush(stdout);
      mine.push_back(RunTao(p, t));
    }
  }
  for (Row &r : mine) {
    r.problem = p.name;
    r.family = c.scalable ? p.family : (p.family.rfind("siconos", 0) == 0 ? "siconos" : p.family);
    r.n = p.n;
    r.hasSolution = p.hasSolution;
    if (!r.ran && r.note.rfind("not ", 0) == 0) continue;  // not applicable at all
    std::fprintf(stderr, "%-36s %7d %-46s %-18s %10.3e %9.4f s  %s\n", r.problem.c_str(), r.n,
                 r.solver.c_str(), r.Outcome().c_str(), r.residual, r.seconds, r.note.c_str());
    rows.push_back(r);
  }
  return rows;
}

// Rows pass from a child run to the parent as lines of tab-separated
// fields (tabs and line breaks in the texts become spaces).
std::string Field(std::string t) {
  for (char &ch : t) {
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  }
  return t;
}

void WriteRows(const std::string &file, const std::vector<Row> &rows) {
  std::ofstream o(file);
  for (const Row &r : rows) {
    char num[128];
    std::snprintf(num, sizeof num, "%d\t%d\t%d\t%d\t%.17g\t%.17g", r.n, r.hasSolution ? 1 : 0,
                  r.ran ? 1 : 0, r.claimed ? 1 : 0, r.residual, r.seconds);
    o << Field(r.problem) << '\t' << Field(r.family) << '\t' << Field(r.solver) << '\t'
      << Field(r.iterations) << '\t' << Field(r.note) << '\t' << num << '\n';
  }
}

std::vector<Row> ReadRows(const std::string &file) {
  std::vector<Row> rows;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string x;
    while (std::getline(ss, x, '\t')) f.push_back(x);
    if (f.size() != 11) continue;
    Row r;
    r.problem = f[0];
    r.family = f[1];
    r.solver = f[2];
    r.iterations = f[3];
    r.note = f[4];
    r.n = std::atoi(f[5].c_str());
    r.hasSolution = f[6] == "1";
    r.ran = f[7] == "1";
    r.claimed = f[8] == "1";
    r.residual = std::strtod(f[9].c_str(), nullptr);
    r.seconds = std::strtod(f[10].c_str(), nullptr);
    rows.push_back(r);
  }
  return rows;
}

// One case in this process (the child side of main): PETSc is initialized
// here, so every child is a program of its own to MPI.
int RunChild(const Case &c, const std::string &rowsFile) {
  int pargc = 0;
  char **pargv = nullptr;
  if (PetscInitialize(&pargc, &pargv, nullptr, nullptr) != 0) return 1;
  PetscPushErrorHandler(PetscReturnErrorHandler, nullptr);
  numerics_set_verbose(0);
  const std::vector<Row> rows = RunCase(c);
  PetscFinalize();
  WriteRows(rowsFile, rows);
  return 0;
}

// Runs the cases as child processes of this program (argv0 with `base`
// arguments and --case K --rows FILE), started in `order`, at most `jobs` at
// once; a child's stdout goes to FILE.log.  Returns the rows in the order of
// `cases` and copies the children's stdout, in that order, to this
// program's stdout.
std::vector<Row> RunChildren(const std::string &self, const std::vector<std::string> &base,
                             const std::vector<int> &order, const std::vector<int> &cases,
                             const std::string &tmp, int jobs) {
  std::map<pid_t, int> running;
  size_t next = 0;
  auto rowsFile = [&tmp](int k) { return tmp + "/case_" + std::to_string(k) + ".rows"; };
  while (next < order.size() || !running.empty()) {
    while (next < order.size() && static_cast<int>(running.size()) < jobs) {
      const int k = order[next++];
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = fork();
      if (pid == 0) {
        const std::string log = rowsFile(k) + ".log";
        if (!std::freopen(log.c_str(), "w", stdout)) _exit(3);
        std::vector<std::string> args = base;
        args.push_back("--case");
        args.push_back(std::to_string(k));
        args.push_back("--rows");
        args.push_back(rowsFile(k));
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(self.c_str()));
        for (std::string &a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        _exit(4);
      }
      if (pid < 0) {
        std::perror("fork");
        std::exit(1);
      }
      running[pid] = k;
    }
    int status = 0;
    const pid_t done = wait(&status);
    if (done < 0) break;
    auto it = running.find(done);
    if (it == running.end()) continue;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "case %d: the child run ended abnormally (status %d)\n", it->second, status);
    }
    running.erase(it);
  }
  std::vector<Row> rows;
  for (int k : cases) {
    const std::vector<Row> mine = ReadRows(rowsFile(k));
    rows.insert(rows.end(), mine.begin(), mine.end());
    std::ifstream log(rowsFile(k) + ".log");
    std::string line;
    while (std::getline(log, line)) std::printf("%s\n", line.c_str());
    std::remove((rowsFile(k) + ".log").c_str());
    std::remove(rowsFile(k).c_str());
  }
  std::fflush(stdout);
  return rows;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s OUTPUT_DIR [--quick] [--siconos-dir DIR] [--only TEXT] [--time-cap SECONDS] "
                 "[--jobs N] [--variants K] [--tolmir-only] [--setting \"LABEL;LINE;...\"]...\n",
                 argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  bool quick = false;
  int jobs = 1, caseIndex = -1;
  std::string siconosDir, only, rowsFile;
  std::vector<std::string> passOn;  // the options the children get as well
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") quick = true;
    if (a == "--siconos-dir" && i + 1 < argc) siconosDir = argv[++i];
    if (a == "--only" && i + 1 < argc) only = argv[++i];
    if (a == "--time-cap" && i + 1 < argc) g_timeCap = std::atof(argv[++i]);
    if (a == "--jobs" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
    if (a == "--variants" && i + 1 < argc) {
      passOn.push_back(a);
      passOn.push_back(argv[++i]);
      g_variantGrid = std::atoi(argv[i]);
    }
    if (a == "--tolmir-only") {
      g_tolmirOnly = true;
      passOn.push_back(a);
    }
    if (a == "--setting" && i + 1 < argc) {
      passOn.push_back(a);
      passOn.push_back(argv[++i]);
      g_settingTexts.push_back(argv[i]);
    }
    // The child side: one case, its rows to a file.
    if (a == "--case" && i + 1 < argc) caseIndex = std::atoi(argv[++i]);
    if (a == "--rows" && i + 1 < argc) rowsFile = argv[++i];
  }
  // Each --setting text: its label, then the options lines, separated by ';'.
  static std::vector<std::vector<std::string>> parts;
  parts.reserve(g_settingTexts.size());
  for (const std::string &text : g_settingTexts) {
    parts.emplace_back();
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ';')) parts.back().push_back(part);
  }
  for (const auto &pieces : parts) {
    if (pieces.empty()) continue;
    Setting setting{pieces[0].c_str(), {}};
    for (size_t t = 1; t < pieces.size(); ++t) setting.lines.push_back(pieces[t].c_str());
    g_settings.push_back(setting);
  }
  setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 0);
  setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 0);
  const std::vector<Case> cases = Cases(quick, siconosDir);
  if (caseIndex >= 0) {
    if (caseIndex >= static_cast<int>(cases.size()) || rowsFile.empty()) return 2;
    return RunChild(cases[caseIndex], rowsFile);
  }
  mkdir(out.c_str(), 0755);

  // Each case runs in a child process of its own (at most `jobs` at once,
  // each solver on one thread); the children's outputs are merged in case
  // order.
  const std::vector<TaoType> &taoTypes = kTaoTypes;
  const std::string loadStart = LoadAverage();
  std::vector<int> chosen;
  for (int k = 0; k < static_cast<int>(cases.size()); ++k) {
    if (only.empty() || cases[k].problem.name.find(only) != std::string::npos) chosen.push_back(k);
  }
  // The largest problems start first, so that the run ends soon after its
  // longest case.
  std::vector<int> order = chosen;
  std::stable_sort(order.begin(), order.end(),
                   [&cases](int a, int b) { return cases[a].problem.n > cases[b].problem.n; });
  std::vector<std::string> base = {out, "--time-cap", Fixed(g_timeCap, "%.17g")};
  if (quick) base.push_back("--quick");
  base.insert(base.end(), passOn.begin(), passOn.end());
  if (!siconosDir.empty()) {
    base.push_back("--siconos-dir");
    base.push_back(siconosDir);
  }
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return 1;
  self[len] = '\0';
  const std::vector<Row> rows = RunChildren(self, base, order, chosen, out, jobs);

  // CSV.
  {
    std::ofstream csv(out + "/results.csv");
    csv << "problem,family,n,has_solution,solver,outcome,claimed,own_residual,iterations,seconds,note\n";
    for (const Row &r : rows) {
      csv << Csv(r.problem) << ',' << r.family << ',' << r.n << ',' << (r.hasSolution ? 1 : 0) << ','
          << Csv(r.solver) << ',' << Csv(r.Outcome()) << ',' << (r.claimed ? 1 : 0) << ','
          << (r.ran ? Fixed(r.residual, "%.3e") : "") << ',' << Csv(r.iterations) << ','
          << (r.ran ? Fixed(r.seconds, "%.6f") : "") << ',' << Csv(r.note) << '\n';
    }
  }

  // Summary per solver and the targets.
  std::map<std::string, std::pair<int, int>> score;  // solver -> (good, ran)
  for (const Row &r : rows) {
    if (!r.ran) continue;
    auto &s = score[r.solver];
    s.second += 1;
    if (r.hasSolution ? r.Solved() : !r.claimed) s.first += 1;
  }
  auto find = [&rows](const std::string &problem, const std::string &solver) -> const Row * {
    for (const Row &r : rows) {
      if (r.problem == problem && r.solver == solver && r.ran) return &r;
    }
    return nullptr;
  };

  std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::ofstream md(out + "/results.md");
  const char *commit = std::getenv("TOLMIR_PEERS_COMMIT");
  md << "Run of " << date << " at commit " << (commit != nullptr && *commit != '\0' ? commit : "unknown")
     << " on " << Machine() << " (one thread per solver, " << jobs
     << (jobs == 1 ? " problem at a time" : " problems at a time")
     << (quick ? ", quick sizes" : "") << "). Residual: the benchmark's own min-map residual "
     << "at the returned point; solved means at most " << Fixed(kSolvedTolerance, "%.2e")
     << ". Tolmir at default options but for time_limit " << Fixed(g_timeCap, "%.0f")
     << " s (the benchmark's cap on one solve; code 5 when reached; a TAO solve stops at the same cap with reason "
     << "DIVERGED_USER); on the scalable families also with the settings for "
     << "large problems: \"tolmir, crash arc\" adds crash_searchtype arc, \"tolmir, crash arc, umfpack\" "
     << "also factorization_method umfpack, \"..., crash limit 500\" also crash_iteration_limit 500, "
     << "\"tolmir, large settings\" (the README's) also crash_merit_function normal, "
     << "minor_iteration_limit 100000 and cumulative_iteration_limit 1000000. The parameter variants of torsion (twist c) and the obstacle "
     << "(force f), fd_ for F in finite-difference scaling (times 1/(hx hy)), have the default and the "
     << "large-settings rows only (at n = 10^5, run on their own with --variants 316, the latter only). Load average (1, 5, 15 min) at the start " << loadStart
     << ", at the end " << LoadAverage() << ".\n\n";
  md << "| solver | solved or correctly refused | runs |\n| --- | --- | --- |\n";
  for (const auto &s : score) md << "| " << s.first << " | " << s.second.first << " | " << s.second.second << " |\n";
  md << "\nTargets:\n\n";
  for (const Row &r : rows) {
    if (r.family != "random_lcp" || r.solver != "tolmir" || r.n < 1600) continue;
    const Row *s = find(r.problem, "siconos lexicolemke");
    if (s && r.seconds > 0) {
      md << "- " << r.problem << ": Siconos lexicolemke " << Fixed(s->seconds, "%.4f") << " s / Tolmir "
         << Fixed(r.seconds, "%.4f") << " s = " << Fixed(s->seconds / r.seconds, "%.0f")
         << " times (target: 100 or more)\n";
    }
  }
  // Obstacle n = 10^5 and torsion n = 10^4, every Tolmir row, and every
  // grid problem (variants included) at n = 10^4 and 10^5 with the README's
  // settings, against the fastest TAO solver that solved the problem in
  // this run.
  for (const Row &r : rows) {
    const bool grid = r.family != "random_lcp" && IsScalableFamily(r.family.substr(0, r.family.rfind("_variant")));
    const bool target = (r.family == "obstacle" && r.n >= 90000) || (r.family == "torsion" && r.n == 10000) ||
                        (grid && r.n >= 10000 && r.solver == kLargeSettings.label);
    if (!target || r.solver.rfind("tolmir", 0) != 0) continue;
    const Row *best = nullptr;
    for (TaoType t : taoTypes) {
      const Row *x = find(r.problem, std::string("tao ") + t);
      if (x && x->Solved() && (!best || x->seconds < best->seconds)) best = x;
    }
    md << "- " << r.problem << " (" << r.solver << "): " << r.Outcome() << " in " << Fixed(r.seconds, "%.2f")
       << " s; best TAO solver "
       << (best ? best->solver + " " + Fixed(best->seconds, "%.2f") + " s" : std::string("none solved"));
    if (best && r.Solved()) md << ", TAO / Tolmir = " << Fixed(best->seconds / r.seconds, "%.2f");
    md << " (target: Tolmir solved and faster)\n";
  }
  md << "\n| problem | n | solver | outcome | residual | iterations | seconds | note |\n"
     << "| --- | ---: | --- | --- | ---: | --- | ---: | --- |\n";
  for (const Row &r : rows) {
    md << "| " << r.problem << " | " << r.n << " | " << r.solver << " | " << r.Outcome() << " | "
       << (r.ran ? Fixed(r.residual, "%.1e") : "") << " | " << r.iterations << " | "
       << (r.ran ? Fixed(r.seconds, "%.4f") : "") << " | " << r.note << " |\n";
  }
  md.close();

  std::fprintf(stderr, "wrote %s/results.csv, results.md\n", out.c_str());
  return 0;
}
