// CNS record: lifetime and capacities, callback records, the start (bounds,
// start point, domain errors, basis repair), evaluation, finish and names.
#include "core/cns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "core/workspace.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/defaults_test.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"
#include "tolmir_error.h"

using tolmir_test::CaptureOutput;
using tolmir_test::CountingMemory;

namespace {

// Bounds at or beyond this size count as infinite. A start clips -1e30 to -1e20, so expected
// values are written with kInf and not with the host's own number.
const double kInf = 1e20;

using tolmir_test::RouteErrorsToStderr;

// A host problem serving the CNS_Interface slots.  F and a dense Jacobian
// (column-major, J[(c-1)*n + r-1] = dF_r/dx_c) are given as functions; the
// stored entries are those of `pattern` (column order) or, when it is
// empty, the nonzeros of the dense Jacobian.
struct Host {
  explicit Host(int size) : n(size), lower(size, -kInf), upper(size, kInf), start(size, 0.0) {}

  // Kept apart from the vectors' lengths, so a test can report a size such as -3 that no vector
  // could have.
  int n;
  int nnz = -1;  // problem_size's nnz; -1: n * n
  std::vector<double> lower, upper, start;
  std::vector<int> basis;  // empty: no basis slot
  std::vector<std::string> names;  // empty: no variable_name / constraint_name slot
  // The default writes nothing to f, so a test that keeps it has no defined F to compare.
  std::function<void(const double *x, double *f)> function = [](const double *, double *) {};
  std::function<void(const double *x, std::vector<double> &J)> jacobian =
      [](const double *, std::vector<double> &) {};
  // Pairs are (row, column), both counted from 1. A listed entry is stored even when its
  // derivative is 0, which lets a test with the default jacobian still return a nonempty
  // structure.
  std::vector<std::pair<int, int>> pattern;
  // Domain errors reported at x (0: defined).
  std::function<int(const double *x)> undefined = [](const double *) { return 0; };
  // Replaces the Jacobian slot's structure (to return malformed data).
  std::function<void(int *nnz, int *col, int *len, int *row, double *val)> raw;

  int starts = 0, finishes = 0, boundsCalls = 0, functionCalls = 0, jacobianCalls = 0;
  std::vector<double> finishX;
  // One point per call of the Jacobian slot, in call order. Tests read from it which start points
  // were tried and whether projection came before the evaluation.
  std::vector<std::vector<double>> jacobianPoints;

  // The data pointer is the Host itself, set in Interface(). The Host therefore has to stay at the
  // same address for as long as a CNS may call its slots.
  static Host *Self(void *data) { return static_cast<Host *>(data); }
  static void Size(void *d, int *n, int *nnz) {
    *n = Self(d)->n;
    *nnz = Self(d)->nnz < 0 ? Self(d)->n * Self(d)->n : Self(d)->nnz;
  }
  static void Bounds(void *d, int n, double *x, double *l, double *u) {
    Host *h = Self(d);
    ++h->boundsCalls;
    for (int i = 0; i < n; ++i) {
      x[i] = h->start[i];
      l[i] = h->lower[i];
      u[i] = h->upper[i];
    }
  }
  // f is written before the domain check, so the slot fills it even where the point is reported as
  // undefined.
  static int Function(void *d, int n, const double *x, double *f) {
    Host *h = Self(d);
    ++h->functionCalls;
    h->function(x, f);
    return h->undefined(x);
  }
  // Writes column-compressed data with starts and rows counted from 1. For n = 3 and the pattern
  // (1,1), (2,1), (3,2), (1,3), (3,3) it gives col = 1, 3, 4, len = 2, 1, 2, row = 1, 2, 3, 1, 3
  // and *nnz = 5. A column without entries gets length 0 and the start of the next free place.
  static int Jacobian(void *d, int n, const double *x, int wantf, double *f, int *nnz,
                      int *col, int *len, int *row, double *val) {
    Host *h = Self(d);
    ++h->jacobianCalls;
    // Recorded before anything else, so that points later reported as undefined are in the list
    // too.
    h->jacobianPoints.emplace_back(x, x + n);
    if (wantf) h->function(x, f);
    // On entry *nnz still holds the capacity passed by the caller. The malformed case that adds 1
    // to it relies on this: 4 becomes 5.
    if (h->raw) {
      h->raw(nnz, col, len, row, val);
      return h->undefined(x);
    }
    // Zero-filled because the default jacobian writes nothing. The cast keeps the product n * n
    // out of int arithmetic.
    std::vector<double> J(static_cast<size_t>(n) * n, 0.0);
    h->jacobian(x, J);
    int k = 0;
    for (int c = 1; c <= n; ++c) {
      col[c - 1] = k + 1;
      for (int r = 1; r <= n; ++r) {
        bool stored = false;
        if (h->pattern.empty()) {
          // Without a pattern the structure depends on the values: a derivative that happens to be
          // 0 at x is left out, so two points can give different structures.
          stored = J[(c - 1) * n + r - 1] != 0.0;
        } else {
          // The scan runs over rows, not over the pattern, so rows come out ascending within a
          // column whatever the order of the pairs, and a repeated pair still gives one entry.
          for (auto &p : h->pattern) stored = stored || (p.first == r && p.second == c);
        }
        if (stored) {
          row[k] = r;
          val[k] = J[(c - 1) * n + r - 1];
          ++k;
        }
      }
      len[c - 1] = k + 1 - col[c - 1];
    }
    *nnz = k;
    return h->undefined(x);
  }
  static void Start(void *d) { ++Self(d)->starts; }
  static void Finish(void *d, const double *x) {
    Host *h = Self(d);
    ++h->finishes;
    h->finishX.assign(x, x + h->n);
  }
  static void VarName(void *d, int i, char *buf, int len) {
    snprintf(buf, len, "v_%s", Self(d)->names[i - 1].c_str());
  }
  static void ConName(void *d, int i, char *buf, int len) {
    snprintf(buf, len, "c_%s", Self(d)->names[i - 1].c_str());
  }
  static void Basis(void *d, int n, int *b) {
    for (int i = 0; i < n; ++i) b[i] = Self(d)->basis[i];
  }

  // The slots are filled by position, so the order here must follow the record's declaration. The
  // three optional ones start as null and are set when the Host has names or a basis at this
  // moment.
  CNS_Interface Interface() {
    CNS_Interface rec = {this,   Size,    Bounds,  Function, Jacobian, Start,
                         Finish, nullptr, nullptr, nullptr};
    if (!names.empty()) {
      rec.variable_name = VarName;
      rec.constraint_name = ConName;
    }
    if (!basis.empty()) rec.basis = Basis;
    return rec;
  }
  // The CNS copies the record, so the local one may go out of scope. Changing function, undefined
  // or the bounds later takes effect at once, because the slots read them through the Host. Adding
  // names or a basis later changes which slots are set and needs another Install.
  void Install(CNS *cns) {
    CNS_Interface rec = Interface();
    CNS_SetInterface(cns, &rec);
  }
};

// F(x) = A x + c for a dense column-major A.
void Linear(Host &h, std::vector<double> A, std::vector<double> c) {
  // Copied, like A and c, so that the stored functions do not depend on this call's arguments.
  const int n = h.n;
  h.function = [A, c, n](const double *x, double *f) {
    for (int r = 0; r < n; ++r) {
      f[r] = c[r];
      // Row r of column j sits at j * n + r. With n = 3 and A = {2, 1, 0, 0, 1, 0, 1, 0, 1} the
      // first row picks elements 0, 3 and 6, so F_1 = 2 x_1 + x_3 + c_1.
      for (int j = 0; j < n; ++j) f[r] += A[j * n + r] * x[j];
    }
  };
  h.jacobian = [A](const double *, std::vector<double> &J) { J = A; };
}

using tolmir_test::Dense;
using tolmir_test::Values;

// Several tests write to the global GeneralOptions and do not put the old values back themselves,
// so they count on the base fixture for a default state.
class CnsTest : public tolmir_test::DefaultsTest {};

}  // namespace

// ---- Lifetime -------------------------------------------------------------

TEST_F(CnsTest, CreateRaisesSizesToOneAndDestroyReleasesEverything) {
  // The pool is global and shared by reference. If an earlier holder were still alive, destroying
  // this record would not bring the pointer back to null and the check below would fail for a
  // foreign reason.
  ASSERT_EQ(Workspace_Pool, nullptr) << "a work pool reference leaked from an earlier test";
  CountingMemory memory;
  CNS *cns = CNS_Create(0, 0);
  EXPECT_EQ(cns->fullMaxN, 1);
  EXPECT_EQ(cns->fullMaxNnz, 1);
  EXPECT_EQ(cns->maxN, 1);
  EXPECT_EQ(cns->maxNnz, 1);
  // The capacities are raised to 1 but the sizes stay 0: a record has no problem until a start has
  // read one.
  EXPECT_EQ(cns->n, 0);
  EXPECT_EQ(cns->fullN, 0);
  EXPECT_EQ(cns->refcount, 1);
  EXPECT_EQ(cns->interface.problem_size, nullptr);
  EXPECT_EQ(cns->jacobianStructureConstant, 0);
  EXPECT_NE(Workspace_Pool, nullptr);
  CNS_Destroy(cns);
  EXPECT_EQ(Workspace_Pool, nullptr);
  EXPECT_EQ(memory.blocksLive(), 0);
  CNS_Destroy(nullptr);
}

// The working capacity is min(n * n, n + nnz), the sum leaving room for one added diagonal entry
// per column. The cases reach both int limits: 46341 squared is 2147488281, beyond int, so the sum
// 46351 must win; 1 + 2147483647 overflows, so the square 1 must win. The small ones give min(9,
// 7) = 7 and min(9, 103) = 9.
TEST_F(CnsTest, CreateBoundsTheEntriesByTheSmallerOfSquareAndSum) {
  struct Case {
    int n, nnz, maxNnz;
  } cases[] = {{46341, 10, 46351}, {1, 2147483647, 1}, {3, 4, 7}, {3, 100, 9}};
  for (const Case &c : cases) {
    CNS *cns = CNS_Create(c.n, c.nnz);
    EXPECT_EQ(cns->maxNnz, c.maxNnz) << c.n << " " << c.nnz;
    EXPECT_LE(cns->fullMaxNnz, c.maxNnz);
    CNS_Destroy(cns);
  }
}

TEST_F(CnsTest, CreateAndSizeRejectTooLargeProblems) {
  // 100000 + 2147383648 is 2147483648, one more than an int holds, and the square is larger still,
  // so neither limit is usable. EXPECT_EXIT runs the block in a child process and matches its
  // stderr, which is why errors are routed there first.
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        CNS_Create(100000, 2147483647 - 100000 + 1);
      },
      ::testing::ExitedWithCode(255), "CNS\\(146\\): Create: problem size too large");
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        CNS *cns = CNS_Create(100000, 1);
        CNS_Size(cns, 100000, 2147483647 - 100000 + 1);
      },
      ::testing::ExitedWithCode(255), "CNS\\(242\\): Size: problem size too large");
}

TEST_F(CnsTest, SizeGrowsOnlyAndKeepsWhatNeedNotGrow) {
  CNS *cns = CNS_Create(4, 10);
  DenseVector_Fill(cns->X, 4, 2.5);
  // The address shows whether the vector was allocated again. A request for 2 variables and 3
  // entries is below the capacities 4 and 10, so both the block and its contents must survive.
  double *before = cns->X->data;
  CNS_Size(cns, 2, 3);
  EXPECT_EQ(cns->fullMaxN, 4);
  EXPECT_EQ(cns->fullMaxNnz, 10);
  EXPECT_EQ(cns->X->data, before);
  EXPECT_EQ(Values(cns->X), std::vector<double>(4, 2.5));
  CNS_Size(cns, 6, 20);
  EXPECT_EQ(cns->fullMaxN, 6);
  EXPECT_EQ(cns->maxN, 6);
  EXPECT_EQ(cns->fullMaxNnz, 20);
  // min(6 * 6, 6 + 20) = 26.
  EXPECT_EQ(cns->maxNnz, 26);
  EXPECT_GE(cns->X->capacity, 6);
  EXPECT_GE(cns->l->capacity, 6);
  EXPECT_GE(cns->evaluation->J->maxNonzeros, 20);
  CNS_Destroy(cns);
}

// ---- Callback records and flags --------------------------------------------

TEST_F(CnsTest, InterfacesAreCopiedByValueAndNullClears) {
  CNS *cns = CNS_Create(2, 4);
  Host h(2);
  {
    CNS_Interface rec = h.Interface();
    CNS_SetInterface(cns, &rec);
    // Touches the local record after the copy was taken; the read-back below must still show
    // Host::Size.
    rec.problem_size = nullptr;  // the record keeps its copy
  }
  CNS_Interface out;
  CNS_GetInterface(cns, &out);
  EXPECT_EQ(out.data, &h);
  EXPECT_EQ(out.problem_size, &Host::Size);
  EXPECT_EQ(out.finish, &Host::Finish);
  CNS_SetInterface(cns, nullptr);
  CNS_GetInterface(cns, &out);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.problem_size, nullptr);
  EXPECT_EQ(out.basis, nullptr);

  // A lambda without captures converts to a plain function pointer. It is there to give one slot
  // an address that can be recognised when the record is read back.
  Presolve_Interface hooks = {&h, nullptr, nullptr, nullptr, nullptr,
                              [](void *, int, int *) {}, nullptr};
  CNS_SetPresolveInterface(cns, &hooks);
  Presolve_Interface got;
  CNS_GetPresolveInterface(cns, &got);
  EXPECT_EQ(got.data, &h);
  EXPECT_EQ(got.jacobian_types, hooks.jacobian_types);
  CNS_SetPresolveInterface(cns, nullptr);
  CNS_GetPresolveInterface(cns, &got);
  EXPECT_EQ(got.jacobian_types, nullptr);

  // Four different values, so that a setter writing to a neighbour's field would be noticed. They
  // also show that the flags are stored as given and not reduced to 0 or 1.
  CNS_Jacobian_Structure_Constant(cns, 1);
  CNS_Jacobian_Data_Contiguous(cns, 2);
  CNS_Jacobian_Diagonal(cns, 3);
  CNS_Jacobian_Diagonal_First(cns, 4);
  EXPECT_EQ(cns->jacobianStructureConstant, 1);
  EXPECT_EQ(cns->jacobianDataContiguous, 2);
  EXPECT_EQ(cns->jacobianDiagonal, 3);
  EXPECT_EQ(cns->jacobianDiagonalFirst, 4);
  CNS_Destroy(cns);
}

// ---- Start ------------------------------------------------------------------

TEST_F(CnsTest, StartReadsTheProblemAndKeepsTheStartData) {
  Host h(3);
  h.nnz = 5;
  h.lower = {0.0, -1e30, -kInf};
  h.upper = {10.0, 3.0, 1e30};
  h.start = {2.0, 1.0, -4.0};
  Linear(h, {2, 1, 0, 0, 1, 0, 1, 0, 1}, {1, 2, 3});
  // Created smaller than the problem, so the start has to grow the record to the size the host
  // reports.
  CNS *cns = CNS_Create(1, 1);
  h.Install(cns);
  CaptureOutput out;
  // The start codes met in these tests are 13 for a usable problem, 1 for an empty one, 7 for
  // inconsistent bounds and 8 for a point where F or its Jacobian is undefined.
  ASSERT_EQ(CNS_Start(cns), 13);
  EXPECT_EQ(h.starts, 1);
  EXPECT_EQ(cns->fullN, 3);
  EXPECT_EQ(cns->fullNnz, 5);
  EXPECT_EQ(CNS_GetNumVariables(cns), 3);
  EXPECT_EQ(CNS_GetNumNonzeros(cns), 8);  // min(9, 3 + 5)
  // Bounds beyond infinity are clipped; the start was inside.
  EXPECT_EQ(Values(cns->L), (std::vector<double>{0.0, -kInf, -kInf}));
  EXPECT_EQ(Values(cns->U), (std::vector<double>{10.0, 3.0, kInf}));
  EXPECT_EQ(Values(cns->X), h.start);
  EXPECT_EQ(Values(CNS_GetLowerBounds(cns)), Values(cns->L));
  EXPECT_EQ(Values(CNS_GetUpperBounds(cns)), Values(cns->U));
  EXPECT_EQ(Values(CNS_GetPoint(cns)), h.start);
  // Without a basis slot each status is 0, meaning none given.
  EXPECT_EQ(Values(CNS_GetBasis(cns)), (std::vector<int>{0, 0, 0}));
  // F and J at the start, as the host wrote them.
  double *F = CNS_GetF(cns);
  EXPECT_DOUBLE_EQ(F[0], 2 * 2.0 + -4.0 + 1);
  EXPECT_DOUBLE_EQ(F[1], 2.0 + 1.0 + 2);
  EXPECT_DOUBLE_EQ(F[2], -4.0 + 3);
  int nnz, *col, *len, *row;
  double *val;
  CNS_GetJ(cns, &nnz, &col, &len, &row, &val);
  EXPECT_EQ(nnz, 5);
  EXPECT_EQ(out.status(), "");
  CNS_Destroy(cns);
}

TEST_F(CnsTest, StartOfAnEmptyProblemReturnsOneWithoutReadingBounds) {
  // For -3 the size slot reports (-3) * (-3) = 9 entries, so the refusal has to rest on n and not
  // on the entry count.
  for (int n : {0, -3}) {
    Host h(0);
    h.n = n;
    CNS *cns = CNS_Create(2, 2);
    h.Install(cns);
    EXPECT_EQ(CNS_Start(cns), 1);
    EXPECT_EQ(cns->n, 0);
    EXPECT_EQ(cns->fullN, 0);
    EXPECT_EQ(h.boundsCalls, 0);
    EXPECT_EQ(h.jacobianCalls, 0);
    CNS_Destroy(cns);
  }
}

TEST_F(CnsTest, StartWarnsOfAnEmptyJacobianAndGoesOn) {
  Host h(1);
  // Zero is passed on as it is, since Host replaces only negative counts by n * n. The host still
  // returns the one entry of the pattern, which fits the single entry the record was created for.
  h.nnz = 0;
  h.pattern = {{1, 1}};
  CNS *cns = CNS_Create(1, 1);
  h.Install(cns);
  CaptureOutput out;
  EXPECT_EQ(CNS_Start(cns), 13);
  EXPECT_EQ(out.status(), "  ** WARNING **\nEmpty jacobian.\n");
  CNS_Destroy(cns);
}

TEST_F(CnsTest, NearlyEqualBoundsAreMadeEqualAndTheVariableFixed) {
  Host h(2);
  h.lower = {1.0, 0.0};
  // The bounds cross by 5e-11, which is close enough to be merged: the upper bound takes the lower
  // one's value. A gap of 2e-10 is reported as crossing in the next test, so the two together
  // bracket the tolerance.
  h.upper = {1.0 - 5e-11, 1.0};
  h.start = {0.5, 0.5};
  h.basis = {1, 0};
  h.pattern = {{1, 1}, {2, 2}};
  CNS *cns = CNS_Create(2, 4);
  h.Install(cns);
  CaptureOutput out;
  ASSERT_EQ(CNS_Start(cns), 13);
  EXPECT_EQ(DenseVector_Value(cns->U, 1), 1.0);
  EXPECT_EQ(IDenseVector_Value(cns->B, 1), 5);
  // project_start (default yes) moved the point onto the fixed value.
  EXPECT_EQ(DenseVector_Value(cns->X, 1), 1.0);
  EXPECT_EQ(out.status(), "CNS modified basis.\n");
  CNS_Destroy(cns);
}

TEST_F(CnsTest, CrossingBoundsAreReportedPerVariableAndGiveSeven) {
  struct Case {
    bool names;
    std::string expected;
  } cases[] = {
      {false,
       "  ** WARNING **\nx[    1]: lb = 1.0000e+00 > 1.0000e+00 = ub\n"
       "  ** WARNING **\nx[    3]: lb = 5.0000e+00 > -2.0000e+00 = ub\n"},
      {true,
       "  ** WARNING **\nv_a: lb = 1.0000e+00 > 1.0000e+00 = ub\n"
       "  ** WARNING **\nv_c: lb = 5.0000e+00 > -2.0000e+00 = ub\n"},
  };
  for (const Case &c : cases) {
    Host h(3);
    h.lower = {1.0, 0.0, 5.0};
    // The first gap is too small to show in the printed digits, hence the message 1.0000e+00 >
    // 1.0000e+00. Variable 2 is consistent and must not be listed, and the check has to go on past
    // variable 1 to reach variable 3.
    h.upper = {1.0 - 2e-10, 1.0, -2.0};
    if (c.names) h.names = {"a", "b", "c"};
    CNS *cns = CNS_Create(3, 9);
    h.Install(cns);
    CaptureOutput out;
    EXPECT_EQ(CNS_Start(cns), 7);
    EXPECT_EQ(out.status(), c.expected);
    // A failed start leaves no problem behind: both sizes go back to 0.
    EXPECT_EQ(cns->n, 0);
    EXPECT_EQ(cns->fullN, 0);
    EXPECT_EQ(h.jacobianCalls, 0);
    CNS_Destroy(cns);
  }
}

TEST_F(CnsTest, NaNBoundIsAnInconsistentBound) {
  Host h(2);
  // Each ordered comparison with NaN is false, so a check written as l > u would let this bound
  // pass. The expected code 7 holds the check to a form that NaN fails.
  h.lower = {0.0, std::nan("")};
  CNS *cns = CNS_Create(2, 4);
  h.Install(cns);
  CaptureOutput out;
  EXPECT_EQ(CNS_Start(cns), 7);
  EXPECT_EQ(out.status(), "  ** WARNING **\nx[    2]: lb =   nan > 1.0000e+20 = ub\n");
  CNS_Destroy(cns);
}

TEST_F(CnsTest, StartPointIsProjectedOnlyWhenProjectStartIsYes) {
  for (int project : {1, 0}) {
    GeneralOptions[OPT_PROJECT_START].boolValue = project;
    Host h(2);
    h.lower = {0.0, -kInf};
    h.upper = {1.0, 2.0};
    h.start = {-3.0, 5.0};
    h.pattern = {{1, 1}, {2, 2}};
    CNS *cns = CNS_Create(2, 4);
    h.Install(cns);
    ASSERT_EQ(CNS_Start(cns), 13);
    std::vector<double> expected =
        project ? std::vector<double>{0.0, 2.0} : std::vector<double>{-3.0, 5.0};
    EXPECT_EQ(Values(cns->X), expected);
    // The host was evaluated at the stored point, so projection comes before the evaluation. With
    // the option off, F is asked for outside the bounds, here at (-3, 5).
    EXPECT_EQ(h.jacobianPoints.back(), expected);
    CNS_Destroy(cns);
  }
}

TEST_F(CnsTest, CalculatedStartWhenTheModelStartIsNotUsed) {
  GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue = 0;
  Host h(4);
  // One variable for each rule: a finite lower bound is taken (-1), otherwise a finite upper bound
  // (3), otherwise 0, and a fixed variable gets its value (2). The first has 0 inside its bounds
  // and still gets -1, so this is not a projection of 0.
  h.lower = {-1.0, -kInf, -kInf, 2.0};
  h.upper = {4.0, 3.0, kInf, 2.0};
  h.start = {0.5, 0.5, 0.5, 0.5};
  h.pattern = {{1, 1}};
  CNS *cns = CNS_Create(4, 4);
  h.Install(cns);
  ASSERT_EQ(CNS_Start(cns), 13);
  EXPECT_EQ(Values(cns->X), (std::vector<double>{-1.0, 3.0, 0.0, 2.0}));
  ASSERT_EQ(h.jacobianPoints.size(), 1u);
  EXPECT_EQ(Values(CNS_GetPoint(cns)), Values(cns->X));
  CNS_Destroy(cns);
}

TEST_F(CnsTest, DomainErrorAtTheModelStartFallsBackToTheCalculatedStart) {
  Host h(2);
  h.lower = {1.0, -kInf};
  h.start = {5.0, 7.0};
  h.pattern = {{1, 1}, {2, 2}};
  // Undefined just at the model start, where x_1 is 5. The calculated start has x_1 = 1, its lower
  // bound, and x_2 = 0 because it is free.
  h.undefined = [](const double *x) { return x[0] == 5.0 ? 2 : 0; };
  CNS *cns = CNS_Create(2, 4);
  h.Install(cns);
  CaptureOutput out;
  ASSERT_EQ(CNS_Start(cns), 13);
  EXPECT_EQ(out.status(), "  ** WARNING **\nF or dF/dx undefined at model start.\n");
  // The fallback switches off a global option, so it also affects later starts, not just the one
  // that met the error.
  EXPECT_EQ(GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue, 0);
  ASSERT_EQ(h.jacobianPoints.size(), 2u);
  EXPECT_EQ(h.jacobianPoints[1], (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(Values(CNS_GetPoint(cns)), (std::vector<double>{1.0, 0.0}));

  // The option stays no: the next start goes straight to the calculated one.
  out.clear();
  ASSERT_EQ(CNS_Start(cns), 13);
  EXPECT_EQ(h.jacobianPoints.size(), 3u);
  EXPECT_EQ(out.status(), "");
  CNS_Destroy(cns);
}

TEST_F(CnsTest, DomainErrorAtTheCalculatedStartGivesEight) {
  Host h(2);
  h.pattern = {{1, 1}, {2, 2}};
  h.undefined = [](const double *) { return 1; };
  CNS *cns = CNS_Create(2, 4);
  h.Install(cns);
  CaptureOutput out;
  EXPECT_EQ(CNS_Start(cns), 8);
  EXPECT_EQ(out.status(),
            "  ** WARNING **\nF or dF/dx undefined at model start.\n"
            "  ** WARNING **\nF or dF/dx undefined at calculated start.\n");
  EXPECT_EQ(cns->n, 0);
  EXPECT_EQ(cns->fullN, 0);
  CNS_Destroy(cns);
}

TEST_F(CnsTest, StartRepairsTheBasisWithoutLookingAtF) {
  // One variable per case; project_start no so that a point outside its
  // bounds stays there.
  GeneralOptions[OPT_PROJECT_START].boolValue = 0;
  // As the cases show, 1 is basic, 3 at the lower bound, 4 at the upper bound, 5 fixed and 0 none
  // given. The repair compares x with l and u and looks at the given status; 0 and 2 are left
  // alone inside the bounds.
  struct Case {
    double l, u, x;
    int given, repaired;
  } cases[] = {
      {2, 2, 0, 1, 5},   // equal bounds: fixed whatever was given
      {0, 1, 0, 4, 3},   // at the lower bound: upper becomes lower
      {0, 1, 0, 5, 3},   //   fixed becomes lower
      {0, 1, 0, 1, 1},   //   basic stays basic (F is not consulted)
      {0, 1, 1, 3, 4},   // at the upper bound: lower becomes upper
      {0, 1, 1, 1, 1},   //   basic stays
      {0, 1, 5, 5, 1},   // outside: fixed becomes basic
      {0, 1, 5, 3, 3},   //   other statuses stay
      {0, 1, 0.5, 3, 1}, // inside: bound statuses become basic
      {0, 1, 0.5, 2, 2}, //   status 2 stays
      {0, 1, 0.5, 0, 0}, //   none given stays
  };
  // Taken from the table, so a new case needs no other change.
  const int n = sizeof(cases) / sizeof(cases[0]);
  Host h(n);
  h.basis.resize(n);
  for (int i = 0; i < n; ++i) {
    h.lower[i] = cases[i].l;
    h.upper[i] = cases[i].u;
    h.start[i] = cases[i].x;
    h.basis[i] = cases[i].given;
  }
  // F pointing off every bound: an MCP repair would change the basic ones.
  h.function = [n](const double *, double *f) {
    for (int i = 0; i < n; ++i) f[i] = 1.0;
  };
  h.pattern = {{1, 1}};
  CNS *cns = CNS_Create(n, n);
  h.Install(cns);
  CaptureOutput out;
  ASSERT_EQ(CNS_Start(cns), 13);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(IDenseVector_Value(cns->B, i + 1), cases[i].repaired) << "case " << i;
    EXPECT_EQ(IDenseVector_Value(CNS_GetBasis(cns), i + 1), cases[i].repaired);
  }
  // Six of the eleven statuses change, yet the message appears once per start.
  EXPECT_EQ(out.status(), "CNS modified basis.\n");
  CNS_Destroy(cns);
}

// The record is refused where it is installed, before a start can call the
// missing slot.
TEST_F(CnsTest, InstallingWithoutARequiredSlotIsAFatalMisuse) {
  // The child never reaches CNS_Start, as installing the record ends it. Errors are not routed
  // here: the fatal message is expected on stderr without that.
  EXPECT_EXIT(
      {
        Host h(1);
        CNS *cns = CNS_Create(1, 1);
        CNS_Interface rec = h.Interface();
        rec.jacobian_evaluation = nullptr;
        CNS_SetInterface(cns, &rec);
        CNS_Start(cns);
      },
      ::testing::ExitedWithCode(255), "FATAL ERROR.*CNS\\([0-9]+\\): SetInterface: null element");
}

TEST_F(CnsTest, MalformedHostJacobianEndsTheProcess) {
  // Each host function breaks one rule of the returned data. The second one changes the count and
  // leaves the other arrays unset, so the count has to be checked before columns or rows are read.
  struct Case {
    const char *what;
    std::function<void(int *, int *, int *, int *, double *)> raw;
    const char *pattern;
  } cases[] = {
      {"row index out of range",
       [](int *nnz, int *col, int *len, int *row, double *val) {
         // The reported entry number counts through the whole array and not within the column:
         // column 2 holds a single entry, which is entry 2 overall.
         col[0] = 1, len[0] = 1, col[1] = 2, len[1] = 1;
         row[0] = 1, row[1] = 3, val[0] = val[1] = 1.0;
         *nnz = 2;
       },
       "CNS: Jacobian evaluation: column 2, entry 2: row index 3 outside 1 \\.\\. 2\\.\n"},
      {"count beyond the capacity",
       [](int *nnz, int *col, int *len, int *row, double *val) { *nnz += 1; },
       "CNS: Jacobian evaluation: 5 entries returned, outside 0 \\.\\. 4 \\(the capacity\\)\\.\n"},
      {"column beyond the count",
       [](int *nnz, int *col, int *len, int *row, double *val) {
         // Column 2 claims entries 2 and 3 while the count is 2. The third row index is written
         // all the same and fits, because the arrays have room for 4.
         col[0] = 1, len[0] = 1, col[1] = 2, len[1] = 2;
         row[0] = row[1] = row[2] = 1;
         *nnz = 2;
       },
       "CNS: Jacobian evaluation: column 2: start 2 and length 2 lie outside entries 1 \\.\\. "
       "2\\.\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          RouteErrorsToStderr();
          Host h(2);
          h.raw = c.raw;
          CNS *cns = CNS_Create(2, 4);
          h.Install(cns);
          CNS_Start(cns);
        },
        ::testing::ExitedWithCode(255), c.pattern)
        << c.what;
  }
}

// ---- Evaluation -------------------------------------------------------------

TEST_F(CnsTest, EvaluationsWriteFAndJWithZeroDiagonalsAdded) {
  // Column 2 has no entry in row 2.
  Host h(3);
  const std::vector<double> A = {2, 1, 0, 0, 0, 4, 1, 0, 5};
  Linear(h, A, {1, 2, 3});
  h.pattern = {{1, 1}, {2, 1}, {3, 2}, {1, 3}, {3, 3}};
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  ASSERT_EQ(CNS_Start(cns), 13);

  // One extra place per column covers the worst case of no stored diagonal at all. Here 6 of the 8
  // places are used.
  Evaluation *e = Evaluation_Create(3, 3 + 5);
  DenseVector *x = DenseVector_Create(3);
  DenseVector_Fill(x, 3, 0.0);
  DenseVector_SetValue(x, 1, 1.0);
  DenseVector_SetValue(x, 2, -2.0);
  DenseVector_SetValue(x, 3, 0.5);
  // The rows of A applied to (1, -2, 0.5) with c added: 3.5, 3 and -2.5.
  const std::vector<double> Fx = {2 * 1.0 + 0.5 + 1, 1.0 + 2, 4 * -2.0 + 5 * 0.5 + 3};

  ASSERT_EQ(CNS_EvaluateFunction(cns, x, e), 1);
  EXPECT_EQ(Values(cns->X), Values(x));
  EXPECT_EQ(e->n, 3);
  EXPECT_EQ(Values(e->F), Fx);

  ASSERT_EQ(CNS_EvaluateJacobian(cns, x, e), 1);
  EXPECT_EQ(Values(e->F), Fx);
  EXPECT_EQ(e->n, 3);
  EXPECT_EQ(e->nonzeros, 6);  // five entries and the zero diagonal of column 2
  EXPECT_EQ(e->J->nonzeros, 6);
  EXPECT_EQ(Dense(e->J, 3), A);
  EXPECT_EQ(e->J->len->data[1], 2);
  // Starts count from 1 and data from 0: column 2 starts at entry 3, its second entry is number 4,
  // and that is index 3 + 1 - 1 = 3. The added row 2 follows row 3, so rows within a column need
  // not ascend after an evaluation.
  EXPECT_EQ(e->J->row->data[e->J->col->data[1] + 1 - 1], 2);  // appended after the entry
  EXPECT_TRUE(e->J->flags & SPARSEMATRIX_DIAGONAL);

  // The host's count of 3 domain errors comes back as a plain 0; success is 1.
  h.undefined = [](const double *) { return 3; };
  EXPECT_EQ(CNS_EvaluateFunction(cns, x, e), 0);
  EXPECT_EQ(CNS_EvaluateJacobian(cns, x, e), 0);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
  CNS_Destroy(cns);
}

// Evaluates a Jacobian without any diagonal entry (4 entries with the added
// diagonals) into an evaluation record for 3 entries.
void EvaluateIntoTooSmallRecord() {
  RouteErrorsToStderr();
  Host h(2);
  h.pattern = {{2, 1}, {1, 2}};
  CNS *cns = CNS_Create(2, 2);
  h.Install(cns);
  CNS_Start(cns);
  // The CNS itself has room for min(4, 2 + 2) = 4 entries, so its start succeeds and just this
  // record, with 3, is too small.
  Evaluation *e = Evaluation_Create(2, 3);
  CNS_EvaluateJacobian(cns, CNS_GetPoint(cns), e);
}

TEST_F(CnsTest, EvaluationIntoATooSmallRecordIsAnError) {
  EXPECT_EXIT(EvaluateIntoTooSmallRecord(), ::testing::ExitedWithCode(255),
              "EvaluateJacobian: evaluation record too small");
}

// ---- Finish -------------------------------------------------------------------

TEST_F(CnsTest, FinishStoresTheSolutionEvaluatesAndCallsFinish) {
  Host h(2);
  h.lower = {0.0, -kInf};
  h.upper = {1.0, kInf};
  h.basis = {3, 1};
  // F_1 = x_1 and F_2 = 2 x_2 - 4, which gives (1, 0) at the point (1, 2) handed to the finish.
  Linear(h, {1, 0, 0, 2}, {0, -4});
  CNS *cns = CNS_Create(2, 4);
  h.Install(cns);
  ASSERT_EQ(CNS_Start(cns), 13);
  CaptureOutput out;

  DenseVector *x = DenseVector_Create(2);
  DenseVector_Fill(x, 2, 0.0);
  DenseVector_SetValue(x, 1, 1.0);  // at the upper bound
  DenseVector_SetValue(x, 2, 2.0);
  IDenseVector *b = IDenseVector_Create(2);
  // Wrong for both variables on purpose: the first is at its upper bound and the second is free,
  // so the repair has to change each of them.
  IDenseVector_Fill(b, 2, 3);
  // The start has already evaluated, so the calls are compared as a difference. The finish
  // evaluates once more because F and J must belong to the solution and not to the last point
  // tried.
  int calls = h.jacobianCalls;
  CNS_Finish(cns, x, b);
  EXPECT_EQ(h.jacobianCalls, calls + 1);
  EXPECT_EQ(Values(cns->X), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(CNS_GetX(cns)[1], 2.0);
  EXPECT_EQ(CNS_GetF(cns)[0], 1.0);
  EXPECT_EQ(CNS_GetF(cns)[1], 0.0);
  EXPECT_EQ(Values(cns->B), (std::vector<int>{4, 1}));  // repaired at the upper bound, inside
  EXPECT_EQ(CNS_GetB(cns)[0], 4);
  EXPECT_EQ(out.status(), "CNS modified basis.\n");
  EXPECT_EQ(h.finishes, 1);
  EXPECT_EQ(h.finishX, (std::vector<double>{1.0, 2.0}));
  DenseVector_Destroy(x);
  IDenseVector_Destroy(b);
  CNS_Destroy(cns);
}

TEST_F(CnsTest, FinishWithoutABasisStoresZerosBeforeTheRepair) {
  Host h(2);
  h.lower = {3.0, 0.0};
  h.upper = {3.0, 1.0};
  h.basis = {5, 3};
  h.pattern = {{1, 1}, {2, 2}};
  CNS *cns = CNS_Create(2, 4);
  h.Install(cns);
  ASSERT_EQ(CNS_Start(cns), 13);
  // The start was projected to (3, 0), which puts variable 1 on its fixed value and variable 2 at
  // its lower bound.
  CNS_Finish(cns, CNS_GetPoint(cns), nullptr);
  // Zeros, then the fixed variable is repaired to 5; 0 at a bound stays.
  EXPECT_EQ(Values(cns->B), (std::vector<int>{5, 0}));
  // After a start this vector and cns->B hold the same repaired statuses. After a finish the
  // repair shows in cns->B while this one keeps the zeros as stored.
  EXPECT_EQ(Values(CNS_GetBasis(cns)), (std::vector<int>{0, 0}));
  EXPECT_EQ(h.finishes, 1);
  CNS_Destroy(cns);
}

TEST_F(CnsTest, FinishAfterAFailedStartOnlyCallsFinish) {
  Host h(1);
  h.lower = {2.0};
  h.upper = {1.0};
  CNS *cns = CNS_Create(1, 1);
  h.Install(cns);
  CaptureOutput out;
  // The bounds 2 > 1 stop the start before any evaluation. The host's finish slot is still called
  // afterwards, so a host can rely on it even when the start has failed.
  ASSERT_EQ(CNS_Start(cns), 7);
  CNS_Finish(cns, CNS_GetOriginalPoint(cns), nullptr);
  EXPECT_EQ(h.jacobianCalls, 0);
  EXPECT_EQ(h.finishes, 1);
  CNS_Destroy(cns);
}

// ---- Names ------------------------------------------------------------------

TEST_F(CnsTest, NamesComeFromTheSlotsOrTheDefaultsWithinTheBuffer) {
  Host h(8);
  CNS *cns = CNS_Create(8, 8);
  // Names need an installed record but no start, so the index is not checked against a problem
  // that has been read.
  h.Install(cns);
  char buf[64];
  CNS_GetVariableName(cns, 7, buf, sizeof buf);
  EXPECT_STREQ(buf, "x[    7]");
  CNS_GetConstraintName(cns, 7, buf, sizeof buf);
  EXPECT_STREQ(buf, "f[    7]");
  // The length includes the terminating null, so 4 leaves three characters of the default name,
  // whose index is padded to five places.
  CNS_GetVariableName(cns, 7, buf, 4);
  EXPECT_STREQ(buf, "x[ ");

  h.names = {"a", "b", "c", "d", "e", "f", "long_name", "h"};
  // Needed again because the name slots were null when the first record was copied.
  h.Install(cns);
  CNS_GetVariableName(cns, 7, buf, sizeof buf);
  EXPECT_STREQ(buf, "v_long_name");
  CNS_GetConstraintName(cns, 2, buf, sizeof buf);
  EXPECT_STREQ(buf, "c_b");
  CNS_GetConstraintName(cns, 7, buf, 5);
  EXPECT_STREQ(buf, "c_lo");
  CNS_Destroy(cns);
}
