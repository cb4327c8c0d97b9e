// Whole Lemke runs on the obstacle LCP of a k x k grid (lemke_obstacle.h)
// from the slack basis, with every solve of the run checked against the
// basis matrix it was made with.  Such runs meet the growth of the factors
// along the grid lines.
// - The LUSOL method: the growth check refactors and, since an update
//   failed it, keeps a tighter multiplier bound for the updates that
//   follow, so that growth refactorizations stay rare.  The reference is
//   the same run with each refactorization after a failed check going back
//   to the option's bound (forgetGrowth): the outcome must be the same.
// - The umfpack method: its factors are checked and made again with tighter
//   pivot tolerances where needed, so that long runs end as with the
//   built-in LU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/lemke.h"
#include "engine/lemke_options.h"
#include "factor/basis.h"
#include "factor/basis_lusol.h"
#include "factor/basis_options.h"
#include "factor/basis_umfpack.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"
#include "tolmir_timer.h"
#include "factor/lemke_obstacle.h"

namespace {

using namespace lemke_obstacle;

void Quiet(void *, int, const char *) {}

// The LUSOL method with every solve checked: ||B x - b||inf / (||B||inf
// ||x||inf + ||b||inf) for B = J(:, basis) of the last factor or replace.
struct Check {
  SparseMatrix *J = nullptr;
  IDenseVector *basis = nullptr;
  int forgetGrowth = 0;
  double worst = 0.0;
  int solves = 0, refactorizations = 0;
  // FNV-1a over the replacements of the run (basis position, entering
  // column), i.e. the run's pivot sequence.
  unsigned long long pivotHash = 14695981039346656037ull;
};
Check check;

// The checked method forwards to `inner` (the LUSOL or the umfpack method).
Basis_Interface *inner = nullptr;

void *CheckedCreate(int m, int n, int nnz) { return inner->create(m, n, nnz); }
void CheckedDestroy(void *o) { inner->destroy(o); }
void CheckedSize(void *o, int m, int n, int nnz) { inner->size(o, m, n, nnz); }
int CheckedFactor(void *o, SparseMatrix *J, IDenseVector *basis) {
  check.J = J, check.basis = basis;
  if (inner == LUSOL_Interface()) static_cast<LUSOL_Method *>(o)->forgetGrowth = check.forgetGrowth;
  return inner->factor(o, J, basis);
}
int CheckedReplace(void *o, SparseMatrix *J, IDenseVector *basis, int position) {
  check.J = J, check.basis = basis;
  for (int v : {position, IDenseVector_Array(basis)[position - 1]})
    for (int b = 0; b < 4; ++b) check.pivotHash = (check.pivotHash ^ ((unsigned)v >> (8 * b) & 0xffu)) * 1099511628211ull;
  const int status = inner->replace(o, J, basis, position);
  check.refactorizations += status == BASIS_REFACTORED;
  return status;
}
int CheckedSolve(void *o, DenseVector *x, DenseVector *rhs) {
  const int status = inner->solve(o, x, rhs);
  check.worst = std::max(check.worst, SolveResidual(check.J, check.basis, x, rhs));
  check.solves += 1;
  return status;
}
int CheckedNumSingular(void *o) { return inner->num_singular(o); }
void CheckedGetSingular(void *o, int k, int *row, int *position) {
  inner->get_singular(o, k, row, position);
}
Basis_Interface checkedMethod = {CheckedCreate,  CheckedDestroy, CheckedSize,        CheckedFactor,
                                 CheckedReplace, CheckedSolve,   nullptr,            CheckedNumSingular,
                                 CheckedGetSingular, nullptr};

struct LemkeResult {
  int status = 0, pivots = 0;
  std::vector<double> x;  // the model's point at the end (the LCP's z)
  Check check;
};

// A Lemke run from the slack basis with the method `method` installs,
// every solve checked.
// The obstacle with an upper bound as well, psi + 0.02: the membrane is
// held down where it would rise further, so that z also leaves (and v
// enters) at the upper bound.
void BoxBounds(void *data, int n, double *x, double *l, double *u) {
  Bounds(data, n, x, l, u);
  for (int i = 0; i < n; ++i) u[i] = l[i] + 0.02;
}

LemkeResult LemkeRun(int k, int pivotCap, int forgetGrowth, void (*method)(void) = Basis_LUSOL,
                     int pivotType = LEMKE_PIVOT_EXPAND, bool box = false) {
  Obstacle o = MakeObstacle(k);
  Output_Interface quiet = {nullptr, Quiet, nullptr};
  Output_SetInterface(&quiet);
  Options *options = Options_Create();
  Lemke_AddOptions(options);
  Options_Default(options);
  LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue = pivotCap;
  LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue = pivotType;
  method();
  inner = Basis_GetInterface();
  Basis_SetInterface(&checkedMethod);
  check = Check{};
  check.forgetGrowth = forgetGrowth;
  LCP_Interface record = Interface(&o);
  if (box) record.bounds = BoxBounds;
  LCP_SetInterface(&record);
  LCP *lcp = LCP_Create(o.n, 5 * o.n);
  LemkeResult run;
  Information info{};
  void *timer = Timer_Create();
  Timer_Start(timer);
  run.status = Lemke_Run(lcp, &info, timer);
  Timer_Destroy(timer);
  run.pivots = info.majorIterations;
  const double *x = DenseVector_Array(LCP_GetPoint(lcp));
  run.x.assign(x, x + o.n);
  run.check = check;
  LCP_Destroy(lcp);
  Options_Default(options);
  Options_Destroy(options);
  Output_Default();
  return run;
}

TEST(LusolLemkeRuns, SolvesStayAccurateWithFewGrowthRefactorizations) {
  struct Case {
    int k, pivotCap;
  };
  for (const Case c : {Case{50, 3000}, Case{70, 1500}}) {
    SCOPED_TRACE("k " + std::to_string(c.k));
    const LemkeResult kept = LemkeRun(c.k, c.pivotCap, 0);
    const LemkeResult forgot = LemkeRun(c.k, c.pivotCap, 1);
    EXPECT_GT(kept.check.solves, kept.pivots);
    EXPECT_LT(kept.check.worst, 1e-10);
    EXPECT_LT(forgot.check.worst, 1e-10);
    // The same outcome.
    EXPECT_EQ(kept.status, forgot.status);
    EXPECT_EQ(kept.pivots, forgot.pivots);
    ASSERT_EQ(kept.x.size(), forgot.x.size());
    double diff = 0.0;
    for (size_t i = 0; i < kept.x.size(); ++i) diff = std::max(diff, std::fabs(kept.x[i] - forgot.x[i]));
    EXPECT_LT(diff, 1e-9);
    // Fewer refactorizations: the reference refactors again and again.
    EXPECT_LT(kept.check.refactorizations, forgot.check.refactorizations);
    std::printf("k %d: status %d, %d pivots; refactorizations %d (reference %d); worst residual "
                "%.2e (reference %.2e)\n",
                c.k, kept.status, kept.pivots, kept.check.refactorizations,
                forgot.check.refactorizations, kept.check.worst, forgot.check.worst);
  }
}

// Whole runs with every pivot rule, pinned: the pivot sequence (its hash),
// the status and the pivot count are those the pivot loop and ratio test
// gave before their loops were reworked for speed (the rework must not
// change a single pivot decision).
TEST(LusolLemkeRuns, PivotSequencesArePinned) {
  struct Case {
    int k, pivotType, status, pivots;
    unsigned long long hash;
    bool box;
  };
  const Case cases[] = {
      {40, LEMKE_PIVOT_TEXTBOOK, LEMKE_RESET_FAILED, 109, 17986719180748878522ull},
      {40, LEMKE_PIVOT_DEVEX, LEMKE_SOLVED, 1093, 10281256665067849354ull},
      {40, LEMKE_PIVOT_EXPAND, LEMKE_SOLVED, 1093, 10281256665067849354ull},
      {40, LEMKE_PIVOT_ADAPTIVE, LEMKE_SOLVED, 1093, 10281256665067849354ull},
      {70, LEMKE_PIVOT_EXPAND, LEMKE_PIVOT_LIMIT, 3000, 16672734632030765731ull},
      {40, LEMKE_PIVOT_TEXTBOOK, LEMKE_SOLVED, 325, 5773860936736161659ull, true},
      {40, LEMKE_PIVOT_EXPAND, LEMKE_SOLVED, 325, 16892220026485135310ull, true},
      {70, LEMKE_PIVOT_DEVEX, LEMKE_SOLVED, 841, 8759121794016297381ull, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("k " + std::to_string(c.k) + ", pivot type " + std::to_string(c.pivotType) +
                 (c.box ? ", upper bound" : ""));
    const LemkeResult run = LemkeRun(c.k, 3000, 0, Basis_LUSOL, c.pivotType, c.box);
    unsigned long long xHash = 14695981039346656037ull;
    for (double v : run.x) {
      unsigned long long bits;
      std::memcpy(&bits, &v, sizeof bits);
      xHash = (xHash ^ bits) * 1099511628211ull;
    }
    std::printf("{%d, %d, %d, %d, %lluull, %d}, x hash %llu\n", c.k, c.pivotType, run.status, run.pivots,
                run.check.pivotHash, c.box, xHash);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.pivots, c.pivots);
    EXPECT_EQ(run.check.pivotHash, c.hash);
    EXPECT_LT(run.check.worst, 1e-10);
  }
}

}  // namespace

namespace {

// The umfpack method on the same runs: threshold pivoting lets the factors
// grow along the grid lines as in the built-in LU; factors whose check solve
// leaves a large residual are made again with tighter pivot tolerances, so
// that the solves (UMFPACK's, and the Schur corrections after it) stay
// accurate and a long run ends as with the built-in LU.
TEST(UmfpackLemkeRuns, SolvesStayAccurateAndRunsEndAsWithTheBuiltInLu) {
  Basis_SetDefaults();
  for (int k : {70, 100}) {
    SCOPED_TRACE("k " + std::to_string(k));
    const LemkeResult lusol = LemkeRun(k, 3000, 0);
    const LemkeResult umfpack = LemkeRun(k, 3000, 0, Basis_UMFPACK);
    EXPECT_LT(umfpack.check.worst, 1e-10);
    EXPECT_GT(umfpack.check.refactorizations, 0);
    EXPECT_EQ(umfpack.status, lusol.status);
    EXPECT_EQ(umfpack.pivots, lusol.pivots);
    std::printf("k %d: umfpack status %d, %d pivots, worst residual %.2e; built-in LU status %d, %d pivots\n",
                k, umfpack.status, umfpack.pivots, umfpack.check.worst, lusol.status, lusol.pivots);
  }
  Basis_SetDefaults();
  Basis_LUSOL();
}

}  // namespace
