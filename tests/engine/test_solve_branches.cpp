// The paths a hard problem takes through the solve driver: the restart
// branches of the major iteration (history test, stationary point,
// undefined point, gradient steps), the retries of Lemke's method, the
// start-control schedule, the proximal term, return_best_point and the log
// frequency.  Each test runs a small problem built so that the branch is
// taken (or, with its option at another value, not taken) at a known
// iteration, and checks the code, the messages, the counters of
// Information, the major log and the returned point against the test's own
// residual.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/solve_fixture.h"
#include "engine/solver_options.h"
#include "core/dense_vector.h"
#include "factor/basis.h"
#include "tolmir_basis.h"

namespace solve_test {
namespace {

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

int Count(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// One line of the major log as printed: the initial ('I') and restart ('R')
// lines carry no Lemke letter and no step.
struct MajorLine {
  int major = 0, minor = 0, func = 0, grad = 0;
  double residual = 0.0, step = 0.0, prox = 0.0;
  char lemke = ' ', type = ' ';
  size_t at = 0;  // offset of the line in the text
};

std::vector<MajorLine> MajorLines(const std::string &text) {
  std::vector<MajorLine> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    MajorLine m;
    m.at = begin;
    char a = 0, b = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "%d %d %d %d %lf %n", &m.major, &m.minor, &m.func, &m.grad, &m.residual,
                    &used) == 5 &&
        line.find('e') != std::string::npos && line.find('(') != std::string::npos) {
      const char *rest = line.c_str() + used;
      if ((rest[0] == 'I' || rest[0] == 'R') && rest[1] == ' ' &&
          std::sscanf(rest + 2, "%lf", &m.prox) == 1) {
        m.type = rest[0];
        lines.push_back(m);
      } else if (std::sscanf(rest, "%lf %c%c %lf", &m.step, &a, &b, &m.prox) == 4 && std::isalpha(a) &&
                 std::isalpha(b)) {
        m.lemke = a;
        m.type = b;
        lines.push_back(m);
      }
    }
    begin = end + 1;
  }
  return lines;
}

// The lines of iterations (neither initial nor restart lines).
std::vector<MajorLine> IterationLines(const std::string &text) {
  std::vector<MajorLine> all = MajorLines(text), out;
  for (const MajorLine &m : all)
    if (m.type != 'I' && m.type != 'R') out.push_back(m);
  return out;
}

const MajorLine *LineOf(const std::vector<MajorLine> &lines, int major) {
  for (const MajorLine &m : lines)
    if (m.major == major) return &m;
  return nullptr;
}

// F(x) = x^2 - x/4 - 3, x >= 0, from x = 0; solution (1/4 + sqrt(1/16 + 12))/2.
// At 0 the linearization -3 - x/4 has no non-negative zero, so every Lemke
// run from 0 ends on a ray and its point is 0 again; the Fischer merit
// decreases upwards (its derivative there is -1 - 2 F'(0) = -1/2), so a
// gradient step leaves the bound, and from x > 1/8 Newton's method converges.
Problem RayAtBound() {
  Problem p = Affine(1, {0}, {0}, {0}, {kInf}, {0});
  p.F = [](const double *x, double *f) {
    f[0] = x[0] * x[0] - 0.25 * x[0] - 3.0;
    return true;
  };
  p.J = [](const double *x, double *jac) { jac[0] = 2.0 * x[0] - 0.25; };
  return p;
}
const double kRayAtBoundSolution = (0.25 + std::sqrt(0.0625 + 12.0)) / 2.0;

const char kNotEnoughProgress[] = "  ** WARNING **\nNot enough progress. Restarting.\n";
const char kStationary[] = "  ** WARNING **\nRestart: Stationary point found.\n";
const char kUndefined[] = "  ** WARNING **\nCurrent point undefined. Restarting.\n";
const char kGradientSteps[] = "  ** WARNING **\nRestart: Too many gradient steps.\n";

class SolveBranchTest : public SolveTest {
 protected:
  void Apply(const std::vector<const char *> &settings) {
    Options_Default(options_);
    out_->clear();
    NoCrash();
    for (const char *s : settings) Set(s);
  }
};

// ---- History test --------------------------------------------------------

// The cubic NCP from (10, 10, 10) without a crash cuts its residual by a
// factor of about 0.65 per iteration (17.2, 11.3, 7.3, ...): compared with
// the residual one iteration earlier (residual_size 1) the default factor
// 0.5 asks for more than that from the first iteration on, and every start
// restarts until the third restart's crash solves the problem; a factor of
// 0.9, or the default history of 100 iterations, never restarts.
TEST_F(SolveBranchTest, NotEnoughProgressByTheResidualHistory) {
  struct Case {
    std::vector<const char *> settings;
    int restarts;
  } cases[] = {
      {{"residual_size 1"}, 3},
      {{"residual_size 1", "residual_factor 0.9"}, 0},
      {{}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings.empty() ? "defaults" : c.settings.back());
    Apply(c.settings);
    Problem p = CubicNcp({10, 10, 10});
    Outcome o = Solve(p);
    EXPECT_EQ(o.code, TERMINATION_SOLVED);
    EXPECT_LT(FischerResidual(p, o.x), 1e-6);
    EXPECT_EQ(o.info.restarts, c.restarts);
    EXPECT_EQ(Count(out_->status(), kNotEnoughProgress), c.restarts);
    if (c.restarts > 0) {
      // The first restart follows the first iteration, which is not logged
      // (its residual failed the test): the restart line says major 0.
      const std::vector<MajorLine> lines = MajorLines(out_->status());
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[0].type, 'I');
      EXPECT_EQ(lines[1].type, 'R');
      EXPECT_EQ(lines[1].major, 0);
      EXPECT_LT(lines[1].residual, lines[0].residual);  // the state's residual after iteration 1
    } else {
      EXPECT_EQ(o.info.majorIterations, 8);
    }
  }
}

// ---- Stationary point ----------------------------------------------------

// From the bound of RayAtBound the first five Lemke runs return the start
// itself, so the point stands still for five iterations before the forced
// gradient step of the sixth (lemke_start_tolerance 5) moves it: a
// stationary limit of 5 restarts after the fifth iteration, the default of
// 10 does not restart.
TEST_F(SolveBranchTest, StationaryPointRestartsAtItsLimit) {
  for (int limit : {5, 10}) {
    SCOPED_TRACE(limit);
    const std::string setting = Format("restart_stationary_limit %d", limit);
    Apply({setting.c_str(), "restart_limit 1"});
    Problem p = RayAtBound();
    Outcome o = Solve(p);
    const std::vector<MajorLine> lines = MajorLines(out_->status());
    if (limit == 5) {
      // After the restart the point stands still again: a second message,
      // and the refusal (restart_limit 1).
      EXPECT_EQ(Count(out_->status(), kStationary), 2);
      EXPECT_EQ(o.info.restarts, 1);
      EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
      // Iterations 1 to 4 are logged at the start; the fifth restarts.
      ASSERT_GE(lines.size(), 6u);
      for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(lines[static_cast<size_t>(k)].major, k);
        EXPECT_EQ(lines[static_cast<size_t>(k)].residual, lines[0].residual);
      }
      // The restart line counts the iterations done: four.
      EXPECT_EQ(lines[5].type, 'R');
      EXPECT_EQ(lines[5].major, 4);
      EXPECT_LT(out_->status().find(kStationary), lines[5].at);
    } else {
      EXPECT_EQ(Count(out_->status(), kStationary), 0);
      EXPECT_EQ(o.code, TERMINATION_SOLVED);
      EXPECT_EQ(o.info.restarts, 0);
      EXPECT_NEAR(o.x[0], kRayAtBoundSolution, 1e-8);
      EXPECT_LT(FischerResidual(p, o.x), 1e-8);
    }
  }
}

// A tolerance that takes every step for a stationary one restarts at the
// first iteration with the limit 1 and never with a limit above the
// iterations the solve needs.
TEST_F(SolveBranchTest, StationaryToleranceDecidesWhatStandsStill) {
  struct Case {
    std::vector<const char *> settings;
    bool restarts;
  } cases[] = {
      {{"restart_stationary_tolerance 1e10", "restart_stationary_limit 1", "restart_limit 0"}, true},
      {{"restart_stationary_tolerance 1e10", "restart_stationary_limit 20"}, false},
      {{"restart_stationary_limit 1"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings.back());
    Apply(c.settings);
    Problem p = CubicNcp({10, 10, 10});
    Outcome o = Solve(p);
    EXPECT_EQ(Count(out_->status(), kStationary), c.restarts ? 1 : 0);
    if (c.restarts) {
      EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
      EXPECT_EQ(o.info.majorIterations, 0);
      // The stationarity test comes before the Jacobian at the new point.
      EXPECT_EQ(o.info.gradientEvaluations, 1);
    } else {
      EXPECT_EQ(o.code, TERMINATION_SOLVED);
      EXPECT_LT(FischerResidual(p, o.x), 1e-6);
    }
  }
}

// ---- Undefined point -----------------------------------------------------

// F(x) = x - 6, x >= 0, from 0: the first Newton point is the solution 6,
// where F is defined; the Jacobian is undefined beyond a limit.  Below 6
// the new point is undefined and the solve restarts; above it it is solved.
TEST_F(SolveBranchTest, UndefinedJacobianAtTheNewPointRestarts) {
  for (double limit : {5.0, 7.0}) {
    SCOPED_TRACE(limit);
    for (const char *nms : {"nms yes", "nms no"}) {
      SCOPED_TRACE(nms);
      Apply({nms, "restart_limit 0"});
      Problem p = Affine(1, {1}, {-6}, {0}, {kInf}, {0});
      p.jacobianSlotDefined = [limit](const double *x) { return x[0] <= limit; };
      Outcome o = Solve(p);
      if (limit < 6.0) {
        EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
        EXPECT_EQ(Count(out_->status(), kUndefined), 1);
        EXPECT_EQ(o.info.majorIterations, 0);
        // The failed evaluation is counted.
        EXPECT_EQ(o.info.gradientEvaluations, 2);
        // The best point is the start (residual 6 computed here).
        EXPECT_EQ(o.x[0], 0.0);
        EXPECT_NEAR(o.info.residual, FischerResidual(p, {0.0}), 1e-12);
      } else {
        EXPECT_EQ(o.code, TERMINATION_SOLVED);
        EXPECT_EQ(Count(out_->status(), kUndefined), 0);
        EXPECT_NEAR(o.x[0], 6.0, 1e-12);
      }
    }
  }
}

// ---- Gradient steps ------------------------------------------------------

// RayAtBound takes exactly one gradient step (the forced one of iteration
// 6): gradient_step_limit 0 restarts on it, the default of 5 does not.
TEST_F(SolveBranchTest, TooManyGradientStepsRestarts) {
  for (int limit : {0, 1, 5}) {
    SCOPED_TRACE(limit);
    const std::string setting = Format("gradient_step_limit %d", limit);
    Apply({setting.c_str(), "restart_limit 0"});
    Problem p = RayAtBound();
    Outcome o = Solve(p);
    EXPECT_EQ(o.info.gradientSteps, 1);
    if (limit == 0) {
      EXPECT_EQ(Count(out_->status(), kGradientSteps), 1);
      EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
      EXPECT_EQ(o.info.majorIterations, 5);
      // The restart comes before the residual of the new point is taken,
      // so the best point, returned, is still the start.
      EXPECT_EQ(o.x[0], 0.0);
      EXPECT_EQ(o.info.residual, FischerResidual(p, {0.0}));
    } else {
      EXPECT_EQ(Count(out_->status(), kGradientSteps), 0);
      EXPECT_EQ(o.code, TERMINATION_SOLVED);
      EXPECT_NEAR(o.x[0], kRayAtBoundSolution, 1e-8);
    }
  }
}

// G counts the Lemke runs in a row that did not solve; when it passes
// lemke_start_tolerance the stabilization is told to take a gradient step.
// On RayAtBound every run fails until that step, so it comes at iteration
// tolerance + 1 (letters R and G); a tolerance above the iteration limit
// never forces one, and the point never leaves the bound (the
// stabilization's own gradient step would come only at iteration 29).
TEST_F(SolveBranchTest, ForcedGradientStepAfterLemkeStartToleranceFailures) {
  for (int tolerance : {0, 2, 5, 100}) {
    SCOPED_TRACE(tolerance);
    const std::string setting = Format("lemke_start_tolerance %d", tolerance);
    Apply({setting.c_str(), "restart_stationary_limit 1000", "major_iteration_limit 20"});
    Problem p = RayAtBound();
    Outcome o = Solve(p);
    const std::vector<MajorLine> lines = IterationLines(out_->status());
    if (tolerance < 20) {
      EXPECT_EQ(o.code, TERMINATION_SOLVED);
      EXPECT_EQ(o.info.gradientSteps, 1);
      EXPECT_NEAR(o.x[0], kRayAtBoundSolution, 1e-8);
      const MajorLine *g = LineOf(lines, tolerance + 1);
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->lemke, 'R');
      EXPECT_EQ(g->type, 'G');
      for (const MajorLine &m : lines) {
        if (m.major <= tolerance) {
          EXPECT_EQ(m.lemke, 'R') << m.major;
          EXPECT_NE(m.type, 'G') << m.major;
        }
      }
    } else {
      EXPECT_EQ(o.code, TERMINATION_MAJOR_ITERATION_LIMIT);
      EXPECT_EQ(o.info.gradientSteps, 0);
      EXPECT_EQ(o.x[0], 0.0);
      for (const MajorLine &m : lines) EXPECT_NE(m.type, 'G') << m.major;
    }
  }
}

// ---- Start controls ------------------------------------------------------

// Lemke's starts as the driver schedules them on RayAtBound (every run
// fails until iteration 6): iteration 1 runs from the given basis and,
// having failed, once more from a slack start ("Lemke Start."); then the
// given basis again until the fourth failure in a row, after which
// iteration 5 builds its basis from the point ("Advanced Basis Start.") and
// iteration 6, after the fifth failure, starts from slacks.
TEST_F(SolveBranchTest, StartControlScheduleAcrossFailedIterations) {
  Apply({});
  Problem p = RayAtBound();
  Outcome o = Solve(p);
  ASSERT_EQ(o.code, TERMINATION_SOLVED);
  const std::string &text = out_->status();
  const std::vector<MajorLine> lines = MajorLines(text);
  ASSERT_GE(lines.size(), 7u);
  // Messages of the runs of iteration k lie between lines k - 1 and k.
  auto between = [&](int k) { return text.substr(lines[k - 1].at, lines[k].at - lines[k - 1].at); };
  EXPECT_EQ(Count(between(1), "Lemke Start.\n"), 1);
  for (int k = 2; k <= 4; ++k) {
    EXPECT_FALSE(Contains(between(k), "Lemke Start.\n")) << k;
    EXPECT_FALSE(Contains(between(k), "Advanced Basis Start.\n")) << k;
  }
  EXPECT_EQ(Count(between(5), "Advanced Basis Start.\n"), 1);
  EXPECT_FALSE(Contains(between(5), "\nLemke Start.\n"));
  EXPECT_EQ(Count(between(6), "\nLemke Start.\n"), 1);
  // The step letters say which runs used the given basis: D for a Newton
  // step from a basis start, L otherwise (after the slack starts).
  EXPECT_EQ(lines[6].type, 'G');
}

// The first-iteration retry: the first run, from the given basis, fails, and
// the driver runs Lemke once more from a slack start; both runs' pivots are
// counted, so the minor iterations exceed the sum of the logged pivots
// (each line shows its iteration's last run).  With lemke_start first the
// first run already starts from slacks and there is no retry; neither is
// there one at the first iteration after a restart.
TEST_F(SolveBranchTest, FirstIterationRetryFromASlackStart) {
  struct Case {
    std::vector<const char *> settings;
    bool retry;
  } cases[] = {
      {{}, true},
      {{"lemke_start first"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.retry);
    Apply(c.settings);
    Problem p = RayAtBound();
    Outcome o = Solve(p);
    ASSERT_EQ(o.code, TERMINATION_SOLVED);
    EXPECT_NEAR(o.x[0], kRayAtBoundSolution, 1e-8);
    const std::vector<MajorLine> lines = IterationLines(out_->status());
    ASSERT_EQ(static_cast<int>(lines.size()), o.info.majorIterations);
    int logged = 0;
    for (const MajorLine &m : lines) logged += m.minor;
    if (c.retry) {
      EXPECT_GT(o.info.minorIterations, logged);
    } else {
      EXPECT_EQ(o.info.minorIterations, logged);
    }
  }
}

// ---- Retries after a singular basis or a failed recomputation --------------

// The dense method, with faults the test arms: the next `singular` updates
// report a singular basis; the next `refactor` updates report a
// refactorization and the solve after each returns values far outside every
// bound, so that the recomputation of the basic values fails.
struct FaultyDense {
  static int singular;
  static int refactor;
  static bool corruptNextSolve;
  static Basis_Interface *dense;
  static Basis_Interface record;

  static void *Create(int m, int n, int nnz) { return dense->create(m, n, nnz); }
  static void Destroy(void *o) { dense->destroy(o); }
  static void Size(void *o, int m, int n, int nnz) { dense->size(o, m, n, nnz); }
  static int Factor(void *o, SparseMatrix *J, IDenseVector *b) { return dense->factor(o, J, b); }
  static int Replace(void *o, SparseMatrix *J, IDenseVector *b, int position) {
    if (singular > 0) {
      singular -= 1;
      return BASIS_SINGULAR;
    }
    const int status = dense->replace(o, J, b, position);
    if (refactor > 0) {
      refactor -= 1;
      corruptNextSolve = true;
      return BASIS_REFACTORED;
    }
    return status;
  }
  static int Solve(void *o, DenseVector *x, DenseVector *rhs) {
    const int r = dense->solve(o, x, rhs);
    if (corruptNextSolve) {
      corruptNextSolve = false;
      for (int i = 1; i <= DenseVector_GetSize(x); ++i) DenseVector_SetValue(x, i, -1e6);
    }
    return r;
  }
  static int SolveT(void *o, DenseVector *x, DenseVector *rhs) { return dense->solveT(o, x, rhs); }
  static int NumSingular(void *o) { return dense->num_singular(o); }
  static void GetSingular(void *o, int k, int *row, int *position) { dense->get_singular(o, k, row, position); }
};
int FaultyDense::singular = 0;
int FaultyDense::refactor = 0;
bool FaultyDense::corruptNextSolve = false;
Basis_Interface *FaultyDense::dense = nullptr;
Basis_Interface FaultyDense::record = {FaultyDense::Create,      FaultyDense::Destroy,    FaultyDense::Size,
                                       FaultyDense::Factor,      FaultyDense::Replace,    FaultyDense::Solve,
                                       FaultyDense::SolveT,      FaultyDense::NumSingular, FaultyDense::GetSingular,
                                       nullptr};

// Options_Default selects the basis method of factorization_method, so the
// faulty method is installed after the settings.
class LemkeRetryTest : public SolveBranchTest {
 protected:
  void InstallFaults(int singular, int refactor) {
    Basis_Dense();
    FaultyDense::dense = Basis_GetInterface();
    FaultyDense::singular = singular;
    FaultyDense::refactor = refactor;
    FaultyDense::corruptNextSolve = false;
    Basis_SetInterface(&FaultyDense::record);
  }
  void TearDown() override {
    Basis_LUSOL();
    SolveBranchTest::TearDown();
  }
};

// A run that ends on a singular update (N) or a failed recomputation (T) is
// run once more with the proximal term min(residual * 0.1,
// proximal_initial_maximum), and the retry's status is the iteration's.
// The cubic NCP from (10, 10, 10) starts from slacks (lemke_start first, so
// the first-iteration retry does not apply) and its first run updates the
// basis once.
TEST_F(LemkeRetryTest, SingularOrFailedRecomputationIsRetriedWithAProximalTerm) {
  struct Case {
    const char *name;
    int singular, refactor;
    const char *maximum;
    const char *message;
  } cases[] = {
      {"singular", 1, 0, "proximal_initial_maximum 10", nullptr},
      {"singular, small maximum", 1, 0, "proximal_initial_maximum 0.5", nullptr},
      {"recomputation failed", 0, 1, "proximal_initial_maximum 10", "Reset could not be performed.\n"},
      {"no fault", 0, 0, "proximal_initial_maximum 10", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Apply({"lemke_start first", "major_iteration_limit 1", c.maximum});
    InstallFaults(c.singular, c.refactor);
    Problem p = CubicNcp({10, 10, 10});
    const double r0 = FischerResidual(p, p.x0);
    Outcome o = Solve(p);
    EXPECT_EQ(o.code, TERMINATION_MAJOR_ITERATION_LIMIT);
    const std::vector<MajorLine> lines = IterationLines(out_->status());
    ASSERT_EQ(lines.size(), 1u);
    const bool fault = c.singular + c.refactor > 0;
    // The proximal term of iteration 1: 0 (the shrink of 0) without a
    // fault; the retry's value with one.
    const double maximum = std::strtod(c.maximum + std::strlen("proximal_initial_maximum "), nullptr);
    const double expected = fault ? std::fmin(r0 * 0.1, maximum) : 0.0;
    EXPECT_NEAR(SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue, expected, 1e-12 * (1 + expected));
    EXPECT_EQ(Format("%.1e", lines[0].prox), Format("%.1e", expected));
    // The retry solved the (perturbed) model: letter S.
    EXPECT_EQ(lines[0].lemke, 'S');
    if (c.message != nullptr) EXPECT_TRUE(Contains(out_->status(), c.message)) << out_->status();
    // The step is taken: the residual went down (the test's own measure).
    EXPECT_LT(FischerResidual(p, o.x), r0);
  }
}

// ---- Proximal term -------------------------------------------------------

// Every iteration sets the term to min(term * proximal_shrink_factor,
// residual * proximal_merit_factor), and to 0 below proximal_minimum.  With
// a merit factor too large to bind the terms of the log lines are
// p0 * 0.5^k; the option holds the last one after the solve.
TEST_F(SolveBranchTest, ProximalTermShrinksAfterEveryIteration) {
  Apply({"proximal_perturbation 1", "proximal_shrink_factor 0.5", "proximal_merit_factor 1e10",
         "major_iteration_limit 4"});
  Problem p = CubicNcp({10, 10, 10});
  Outcome o = Solve(p);
  ASSERT_EQ(o.code, TERMINATION_MAJOR_ITERATION_LIMIT);
  const std::vector<MajorLine> lines = IterationLines(out_->status());
  ASSERT_EQ(lines.size(), 4u);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(Format("%.1e", lines[static_cast<size_t>(k - 1)].prox), Format("%.1e", std::ldexp(1.0, -k))) << k;
  }
  EXPECT_EQ(SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue, 1.0 / 16);
}

// One iteration from the start: the term is min(p0 * 0.4, r0 * 0.1) with
// the start residual r0 computed here, 0 when that is below
// proximal_minimum; proximal_initial is max(min(r0 * 0.1, 1), 1e-10).
TEST_F(SolveBranchTest, ProximalTermAfterOneIterationFromItsFormula) {
  Problem base = CubicNcp({10, 10, 10});
  const double r0 = FischerResidual(base, base.x0);
  struct Case {
    const char *p0;
    const char *minimum;
    double expected;
  } cases[] = {
      {"proximal_perturbation 100", "proximal_minimum 1e-15", r0 * 0.1},  // the merit bound
      {"proximal_perturbation 1", "proximal_minimum 1e-15", 0.4},         // the shrink
      {"proximal_perturbation 1", "proximal_minimum 0.5", 0.0},           // below the minimum
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.p0) + ", " + c.minimum);
    Apply({c.p0, c.minimum, "major_iteration_limit 1"});
    Problem p = CubicNcp({10, 10, 10});
    Outcome o = Solve(p);
    ASSERT_EQ(o.code, TERMINATION_MAJOR_ITERATION_LIMIT);
    EXPECT_NEAR(SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue, c.expected, 1e-12 * (1 + c.expected));
    EXPECT_NEAR(SolverOptions[OPT_PROXIMAL_INITIAL].doubleValue, std::fmax(std::fmin(r0 * 0.1, 1.0), 1e-10),
                1e-15);
  }
}

// ---- return_best_point ---------------------------------------------------

// The cubic NCP compared with the residual two iterations earlier and a
// factor of 0.3: iteration 2 lowers the residual from 17.2 (the start) to
// 7.3, not enough, and restarts from the start (the crash cannot run below
// crash_minimum_dimension); the next iteration reaches 11.3 again and the
// iteration limit 2 ends the solve there.  The best point is iteration 2's.
TEST_F(SolveBranchTest, ReturnBestPointChoosesBetweenBestAndLastIterate) {
  for (bool best : {true, false}) {
    SCOPED_TRACE(best);
    Apply({"residual_size 2", "residual_factor 0.3", "crash_minimum_dimension 100", "major_iteration_limit 2",
           best ? "return_best_point yes" : "return_best_point no"});
    Problem p = CubicNcp({10, 10, 10});
    Outcome o = Solve(p);
    ASSERT_EQ(o.code, TERMINATION_MAJOR_ITERATION_LIMIT);
    ASSERT_EQ(o.info.restarts, 1);
    const double start = FischerResidual(p, p.x0);
    const double own = FischerResidual(p, o.x);
    EXPECT_NEAR(o.info.residual, own, 1e-12 * own);
    EXPECT_EQ(o.f, EvaluateF(p, o.x));
    // The last iterate is the first Newton point from the start, computed
    // again by a one-iteration solve.
    Apply({"crash_minimum_dimension 100", "major_iteration_limit 1"});
    Problem q = CubicNcp({10, 10, 10});
    const Outcome first = Solve(q);
    const double last = FischerResidual(p, first.x);
    ASSERT_LT(last, 0.7 * start);
    if (best) {
      EXPECT_LT(own, 0.7 * last);
    } else {
      EXPECT_EQ(o.x, first.x);
    }
  }
}

// ---- Log frequency -------------------------------------------------------

// output_major_iterations_frequency f logs exactly the iterations whose
// number is a multiple of f, and lets only their Lemke runs print a minor
// log.
TEST_F(SolveBranchTest, MajorLogFrequencySelectsExactlyItsIterations) {
  for (int frequency : {2, 3, 5}) {
    SCOPED_TRACE(frequency);
    const std::string setting = Format("output_major_iterations_frequency %d", frequency);
    Apply({setting.c_str(), "output_minor_iterations_frequency 1"});
    Problem p = CubicNcp({10, 10, 10});
    Outcome o = Solve(p);
    ASSERT_EQ(o.code, TERMINATION_SOLVED);
    ASSERT_EQ(o.info.majorIterations, 8);
    std::vector<int> expected, logged;
    for (int k = frequency; k <= 8; k += frequency) expected.push_back(k);
    for (const MajorLine &m : IterationLines(out_->log())) logged.push_back(m.major);
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(Count(out_->log(), "\nMinor Iteration Log\n"), static_cast<int>(expected.size()));
  }
}

}  // namespace
}  // namespace solve_test
