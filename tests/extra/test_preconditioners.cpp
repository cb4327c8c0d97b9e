// Preconditioners: the installers and the width clamp; the band family's
// applies against a dense solve of the documented block pattern of A'A;
// the ILU with the dense basis method inside GMRES; the matrix left bitwise
// unchanged; the option adaptation for scripted factor codes, with the
// restoration before an Error and across an interrupt; the transposed basis
// solve.
#include "extra/preconditioners.h"

#include <gtest/gtest.h>

#include <setjmp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_error.h"
#include "tolmir_interrupt.h"
#include "core/general_options.h"
#include "core/interrupt.h"
#include "core/workspace.h"
#include "extra/iterative_solvers.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "iterative_support.h"
#include "support/capture_output.h"
#include "support/defaults_test.h"
#include "support/errors_to_stderr.h"
#include "support/jumps.h"
#include "support/vectors.h"

namespace {

using iterative_test::DenseMat;
using iterative_test::ToSparse;
using iterative_test::WorkspaceRef;
using tolmir_test::MakeVector;
using tolmir_test::Values;

// Tests install the dense or the scripted basis method and interrupt hooks, which outlive a test.
// The basis defaults are restored on both sides of it, the interrupt default afterwards, before
// the base class tears down.
class PreconditionerTest : public tolmir_test::DefaultsTest {
 protected:
  void SetUp() override {
    DefaultsTest::SetUp();
    Basis_SetDefaults();
  }
  void TearDown() override {
    Basis_SetDefaults();
    Interrupt_Default();
    DefaultsTest::TearDown();
  }
};

TEST_F(PreconditionerTest, BandInstallersClampTheWidthAndInstallTheTransposedApply) {
  // k is the requested width and width the one kept: 15 comes down to 10, and 0 and -4 come up to
  // 1. Widths 1 and 2 have diagonal and tridiagonal routines of their own, while 3 to 10 share the
  // band routine.
  struct Case {
    int k, width;
    void (*apply)(DenseVector *);
    void (*setup)(SparseMatrix *);
  } cases[] = {
      {15, 10, Preconditioner_BandApply, Preconditioner_BandSetup},
      {10, 10, Preconditioner_BandApply, Preconditioner_BandSetup},
      {3, 3, Preconditioner_BandApply, Preconditioner_BandSetup},
      {2, 2, Preconditioner_TridiagonalApply, Preconditioner_TridiagonalSetup},
      {1, 1, Preconditioner_DiagonalApply, Preconditioner_DiagonalSetup},
      {0, 1, Preconditioner_DiagonalApply, Preconditioner_DiagonalSetup},
      {-4, 1, Preconditioner_DiagonalApply, Preconditioner_DiagonalSetup},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.k);
    Preconditioner p;
    // Stands for values left by an earlier installer: both must be overwritten, since a band
    // preconditioner works from the left alone.
    p.side = 2;
    p.rightApply = Preconditioner_DiagonalApply;
    EXPECT_EQ(Preconditioner_Band(&p, c.k, 1.5, 2.5), &p);
    EXPECT_EQ(Preconditioner_BandWidth(), c.width);
    EXPECT_EQ(p.side, PRECONDITIONER_LEFT);
    EXPECT_EQ(p.setup, c.setup);
    EXPECT_NE(p.finish, nullptr);
    EXPECT_EQ(p.leftApply, c.apply);
    // The approximation of A'A is symmetric, so one routine serves the apply and its transpose.
    EXPECT_EQ(p.leftTransposedApply, c.apply);
    EXPECT_EQ(p.rightApply, nullptr);
    EXPECT_EQ(p.rightTransposedApply, nullptr);
  }
  // The same record goes through all three ILU installers. The split fills both sides first, so
  // the next two have to clear the side they don't use.
  Preconditioner q;
  Preconditioner_ILUSplit(&q);
  EXPECT_EQ(q.side, PRECONDITIONER_BOTH);
  EXPECT_EQ(q.leftApply, Preconditioner_ILUSolve);
  EXPECT_EQ(q.rightApply, Preconditioner_ILUSolve);
  EXPECT_EQ(q.leftTransposedApply, Preconditioner_ILUSolveT);
  EXPECT_EQ(q.rightTransposedApply, Preconditioner_ILUSolveT);
  Preconditioner_ILURight(&q);
  EXPECT_EQ(q.side, PRECONDITIONER_RIGHT);
  EXPECT_EQ(q.leftApply, nullptr);
  EXPECT_EQ(q.rightTransposedApply, Preconditioner_ILUSolveT);
  Preconditioner_ILULeft(&q);
  EXPECT_EQ(q.side, PRECONDITIONER_LEFT);
  EXPECT_EQ(q.rightApply, nullptr);
  EXPECT_EQ(q.setup, Preconditioner_ILUFactor);
  EXPECT_EQ(q.finish, Preconditioner_ILUUpdate);
}

// Pairs i < j (1-based) of A'A that the width-k approximation keeps: the
// pairs inside each full block of k columns, and, when the last block is
// shorter than k, every pair (i, j) with j in it and i >= n - k + 2.
bool Kept(int n, int k, int i, int j) {
  if (k == 1) return false;
  if (k == 2) return j == i + 1;
  // First columns of the blocks holding i and j. With n = 7 and k = 3 the blocks are 1-3, 4-6 and
  // the short 7, so (4, 6) is kept here and (3, 4) is not.
  const int si = (i - 1) / k * k + 1, sj = (j - 1) / k * k + 1;
  const bool fullBlock = si + k - 1 <= n;
  if (si == sj && fullBlock) return true;
  const int lastStart = (n - 1) / k * k + 1;
  const bool lastShort = n - lastStart + 1 < k;
  // The short block is tied back to the columns just before it. For n = 7 and k = 3, i must be at
  // least 6, which keeps (6, 7) and drops (5, 7). When k exceeds n the limit falls to 1 or below,
  // as to -3 for n = 4 and k = 9, and the whole of A'A is kept.
  return lastShort && j >= lastStart && i >= n - k + 2;
}

// Random sparse A = 3 I + entries: A'A is close to 9 I, so every masked
// approximation is positive definite.
DenseMat RandomMatrix(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::uniform_int_distribution<int> index(0, n - 1);
  DenseMat D(n);
  for (int i = 0; i < n; ++i) D(i, i) = 3.0;
  for (int t = 0; t < 2 * n; ++t) D(index(gen), index(gen)) += 0.5 * value(gen);
  return D;
}

// One full cycle on a private matrix: install, setup, apply in place, finish. The result is copied
// out of x before finish, and the workspace is held throughout.
std::vector<double> ApplyBand(int k, const DenseMat &D, const std::vector<double> &v) {
  WorkspaceRef ws(D.n, D.n * D.n);
  SparseMatrix *A = ToSparse(D);
  Preconditioner p;
  Preconditioner_Band(&p, k, 0.0, 0.0);
  p.setup(A);
  DenseVector *x = MakeVector(v);
  p.leftApply(x);
  std::vector<double> out = Values(x);
  p.finish();
  DenseVector_Destroy(x);
  SparseMatrix_Destroy(A);
  return out;
}

DenseMat Gram(const DenseMat &D) {
  DenseMat T(D.n);
  for (int i = 0; i < D.n; ++i)
    for (int j = 0; j < D.n; ++j)
      for (int r = 0; r < D.n; ++r) T(i, j) += D(r, i) * D(r, j);
  return T;
}

TEST_F(PreconditionerTest, BandAppliesEqualADenseSolveOfTheBlockPattern) {
  // The sizes cover an exact fit (9 with 3, 12 with 4), a short last block (7 with 3) and widths
  // beyond n (9 and 10 with 4).
  for (int n : {4, 7, 9, 12}) {
    const DenseMat D = RandomMatrix(n, 17u + n);
    const DenseMat T = Gram(D);
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = std::cos(1.0 + i);
    for (int k : {1, 2, 3, 4, 5, 9, 10}) {
      SCOPED_TRACE("n " + std::to_string(n) + " k " + std::to_string(k));
      DenseMat M(n);
      for (int i = 1; i <= n; ++i) {
        M(i - 1, i - 1) = T(i - 1, i - 1);
        for (int j = i + 1; j <= n; ++j)
          if (Kept(n, k, i, j)) M(i - 1, j - 1) = M(j - 1, i - 1) = T(i - 1, j - 1);
      }
      const std::vector<double> expected = iterative_test::DenseSolve(M, v);
      const std::vector<double> got = ApplyBand(k, D, v);
      EXPECT_LT(iterative_test::Distance(got, expected), 1e-12 * iterative_test::Norm(expected));
    }
  }
  // n = 4, k = 3, written out: T_12, T_13, T_23 and T_34 are kept, T_14 and
  // T_24 are not.
  const DenseMat D = RandomMatrix(4, 5u);
  const DenseMat T = Gram(D);
  DenseMat M(4);
  for (int i = 0; i < 4; ++i) M(i, i) = T(i, i);
  // The pairs are 0-based and listed by hand, so this check doesn't depend on Kept. {2, 3} is
  // T_34, the single link from the short block, column 4, back to the full one.
  for (auto e : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}, {2, 3}})
    M(e.first, e.second) = M(e.second, e.first) = T(e.first, e.second);
  const std::vector<double> v = {1.0, -2.0, 0.5, 3.0};
  EXPECT_LT(iterative_test::Distance(ApplyBand(3, D, v), iterative_test::DenseSolve(M, v)), 1e-12);
}

IterativeParameters Params(int limit) {
  IterativeParameters p = {1e-10, 0.0, 0.0, limit, 0, -1, 0, 1};
  return p;
}

// The dense method gives a complete factorization, so the preconditioner is the inverse of A up to
// rounding and GMRES has almost nothing left to do. The right-hand side is built from a known
// solution.
TEST_F(PreconditionerTest, ILUWithTheDenseMethodMakesGMRESConvergeAtOnce) {
  Basis_Dense();
  const DenseMat D = iterative_test::Nonsymmetric(25);
  const std::vector<double> xs = iterative_test::Manufactured(25);
  const std::vector<double> b = iterative_test::Multiply(D, xs);
  for (int which : {0, 1, 2}) {
    SCOPED_TRACE(which);
    tolmir_test::CaptureOutput out;
    Preconditioner p;
    if (which == 0) Preconditioner_ILULeft(&p);
    if (which == 1) Preconditioner_ILURight(&p);
    if (which == 2) Preconditioner_ILUSplit(&p);
    SparseMatrix *A = ToSparse(D);
    DenseVector *bv = MakeVector(b);
    DenseVector *x = DenseVector_Create(25);
    IterativeParameters params = Params(100);
    GMRES(&params, &p, A, bv, x);
    EXPECT_EQ(params.status, ITERATIVE_SOLVED);
    // From one side the solver sees A times its inverse, close to the identity. The split applies
    // the full solve on both sides, which leaves roughly the inverse of A instead, so no short
    // iteration count is expected there.
    if (which < 2) EXPECT_LE(params.iterations, 2);
    EXPECT_LT(iterative_test::Distance(Values(x), xs), 1e-6);
    EXPECT_NE(out.log().find("ILU Factor: 0\n"), std::string::npos);
    DenseVector_Destroy(x);
    DenseVector_Destroy(bv);
    SparseMatrix_Destroy(A);
  }
}

// The four arrays of a matrix, bit for bit.
std::string Bits(const SparseMatrix *A) {
  // Comparing bytes also catches a change in the order of entries or in the sign of a zero, which
  // a comparison of values could miss. Just the used lengths are read, not spare capacity behind
  // them.
  std::string s;
  s.append((const char *)A->col->data, sizeof(int) * A->cols);
  s.append((const char *)A->len->data, sizeof(int) * A->cols);
  s.append((const char *)A->row->data, sizeof(int) * A->nonzeros);
  s.append((const char *)A->data->data, sizeof(double) * A->nonzeros);
  return s;
}

TEST_F(PreconditionerTest, ILUSetupLeavesTheMatrixBitwiseUnchanged) {
  Basis_Dense();
  GeneralOptions[OPT_ILU_PERTURBATION].doubleValue = 0.5;
  // 0.3 + 0.5 - 0.5 is not 0.3: un-perturbing by subtraction would show.
  ASSERT_NE(0.3 + 0.5 - 0.5, 0.3);
  DenseMat D = iterative_test::Nonsymmetric(6);
  for (int i = 0; i < 6; ++i) D(i, i) = 0.3 + i;
  // The perturbation needs a diagonal entry in column 3 that isn't stored, so the factorization
  // has to make one and take it out again; the nonzero count would show a leftover.
  DenseMat holed = D;
  holed(2, 2) = 0.0;  // column 3 without its diagonal entry
  for (const DenseMat *M : {&D, &holed}) {
    WorkspaceRef ws(6, 64);
    tolmir_test::CaptureOutput out;
    SparseMatrix *A = ToSparse(*M);
    const std::string before = Bits(A);
    const int nnz = A->nonzeros;
    Preconditioner_ILUFactor(A);
    EXPECT_EQ(Bits(A), before);
    EXPECT_EQ(A->nonzeros, nnz);
    EXPECT_NE(out.log().find("Perturbation  : 5.0000e-01\nILU Factor: 0\n"), std::string::npos);
    // The factor is that of A + 0.5 I.
    DenseMat P = *M;
    for (int i = 0; i < 6; ++i) P(i, i) += 0.5;
    const std::vector<double> v = {1, 2, 3, 4, 5, 6};
    DenseVector *x = MakeVector(v);
    Preconditioner_ILUSolve(x);
    EXPECT_LT(iterative_test::Distance(Values(x), iterative_test::DenseSolve(P, v)), 1e-12);
    DenseVector_Destroy(x);
    SparseMatrix_Destroy(A);
  }
}

// A basis method whose factor returns scripted codes and records what it
// was given.
struct FactorCall {
  // Option values as they stand during the call. They have to be caught then, because the small
  // tolerance is put back afterwards.
  double small, drop, perturbation;
  std::vector<double> diagonal;
};
// The scripted method keeps its state in globals, so a test must set script and clear calls before
// it factors. The script must not be empty, as FakeFactor takes an index modulo its size.
std::vector<int> script;
std::vector<FactorCall> calls;
int interruptAtCall = -1;
int interruptNow = 0;

// A non-null handle is all that is needed: no callback here reads it, and FakeDestroy frees
// nothing.
void *FakeCreate(int, int, int) { return &script; }
void FakeDestroy(void *) {}
void FakeSize(void *, int, int, int) {}
void RecordCall(const SparseMatrix *J) {
  FactorCall c = {BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue,
                  GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue,
                  GeneralOptions[OPT_ILU_PERTURBATION].doubleValue,
                  {}};
  for (int j = 0; j < J->cols; ++j)
    for (int t = J->col->data[j] - 1; t < J->col->data[j] - 1 + J->len->data[j]; ++t)
      if (J->row->data[t] == j + 1) c.diagonal.push_back(J->data->data[t]);
  calls.push_back(c);
}
// No object with a destructor lives in this frame: the interrupt leaves it
// by a long jump.
int FakeFactor(void *, SparseMatrix *J, IDenseVector *) {
  // The FactorCall made in there holds a vector; it is destroyed on return, before the jump below
  // can happen.
  RecordCall(J);
  // The current call is already counted, so 2 means during the second try. The flag goes up before
  // Interrupt_Check, which learns of it through InterruptCheck.
  if ((int)calls.size() == interruptAtCall) {
    interruptNow = 1;
    Interrupt_Check();
  }
  // The script starts over when it runs out, so {3} answers 3 on each try.
  return script[(calls.size() - 1) % script.size()];
}
int FakeSolve(void *, DenseVector *x, DenseVector *rhs) {
  DenseVector_Clone(x, rhs, NULL);
  for (int i = 0; i < x->size; ++i) x->data[i] *= 2.0;
  return 0;
}
// The empty entries include the transposed solve, which the death test relies on.
Basis_Interface fake = {FakeCreate, FakeDestroy, FakeSize, FakeFactor, nullptr,
                        FakeSolve,  nullptr,     nullptr,  nullptr,    nullptr};

int InterruptCheck(void *) { return interruptNow; }
void NoOp(void *) {}
Interrupt_Interface interrupter = {nullptr, NoOp, NoOp, InterruptCheck};

TEST_F(PreconditionerTest, ILUAdaptsItsOptionsForScriptedFactorCodes) {
  Basis_SetInterface(&fake);
  const double d0 = GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue;
  const double small0 = BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue;
  // Code 3 raises the perturbation, from 0 to 1 and then tenfold. Code 4 replaces the drop
  // tolerance by its square root, which is larger for a value below 1. Code 0 ends the search.
  script = {3, 3, 4, 0};
  calls.clear();
  DenseMat D = iterative_test::Nonsymmetric(4);
  WorkspaceRef ws(4, 32);
  tolmir_test::CaptureOutput out;
  SparseMatrix *A = ToSparse(D);
  const std::string before = Bits(A);
  Preconditioner_ILUFactor(A);
  ASSERT_EQ(calls.size(), 4u);
  // (small tolerance = drop tolerance, perturbation) of each try.
  const double expected[4][2] = {{d0, 0.0}, {d0, 1.0}, {d0, 10.0}, {std::sqrt(d0), 10.0}};
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(calls[t].small, expected[t][0]);
    EXPECT_EQ(calls[t].drop, expected[t][0]);
    EXPECT_EQ(calls[t].perturbation, expected[t][1]);
    ASSERT_EQ(calls[t].diagonal.size(), 4u);
    // Each try perturbs the original diagonal: the third sees D + 10, not D + 1 + 10.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(calls[t].diagonal[i], D(i, i) + expected[t][1]);
  }
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue, small0);
  EXPECT_EQ(Bits(A), before);
  EXPECT_NE(out.log().find("ILU Factor: 3\n"), std::string::npos);
  EXPECT_NE(out.log().find("ILU Factor: 4\n"), std::string::npos);
  // Succeeded: the apply solves with the method (here: doubles).
  DenseVector *v = MakeVector({1.0, 2.0, 3.0, 4.0});
  Preconditioner_ILUSolve(v);
  EXPECT_EQ(Values(v), (std::vector<double>{2.0, 4.0, 6.0, 8.0}));

  // Finish: the drop tolerance squares down to the small tolerance, the
  // perturbation shrinks tenfold and drops to 0 below 1e-8.
  GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue = 1e-3;
  GeneralOptions[OPT_ILU_PERTURBATION].doubleValue = 3e-7;
  Preconditioner_ILUUpdate();
  EXPECT_DOUBLE_EQ(GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue, 1e-6);
  EXPECT_DOUBLE_EQ(GeneralOptions[OPT_ILU_PERTURBATION].doubleValue, 3e-8);
  Preconditioner_ILUUpdate();
  EXPECT_DOUBLE_EQ(GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue, 1e-12);
  EXPECT_EQ(GeneralOptions[OPT_ILU_PERTURBATION].doubleValue, 0.0);
  // Squaring 1e-12 would give 1e-24, so the small tolerance takes over as the floor.
  Preconditioner_ILUUpdate();
  EXPECT_EQ(GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue, small0);

  // Ten singular tries: the preconditioner becomes the identity and keeps
  // the last adapted perturbation.
  script = {3};
  calls.clear();
  GeneralOptions[OPT_ILU_PERTURBATION].doubleValue = 0.0;
  Preconditioner_ILUFactor(A);
  EXPECT_EQ(calls.size(), 10u);
  // Tries 1 to 10 use 0, 1, 10 and so on up to 1e8. The tenth failure still raises the value,
  // which gives 1e9.
  EXPECT_DOUBLE_EQ(GeneralOptions[OPT_ILU_PERTURBATION].doubleValue, 1e9);
  // v still holds the doubled values from before; if they stay unchanged, the fake solve is no
  // longer called.
  Preconditioner_ILUSolve(v);
  EXPECT_EQ(Values(v), (std::vector<double>{2.0, 4.0, 6.0, 8.0}));
  EXPECT_EQ(Bits(A), before);
  DenseVector_Destroy(v);
  SparseMatrix_Destroy(A);
}

// The running solve's deadline, passed.
int DeadlinePassed(void) { return 1; }

// A jump out of the factorization: ILUFactor restores the matrix and the
// tolerance and passes the jump on with its value.  An interrupt inside the
// second try of a scripted method (which perturbs by 1.0), and the deadline
// inside the built-in sparse LU, whose checks leave by the jump once the
// running solve's time limit has passed.
TEST_F(PreconditionerTest, ILURestoresTheMatrixAndTheToleranceAcrossAJump) {
  // value is what the jump delivers, and it must reach the outer target unchanged: 1 for an
  // interrupt, the deadline's own constant otherwise.
  struct Case {
    const char *name;
    bool deadline;  // else the scripted interrupt
    int n;
    int value;
  };
  for (const Case &c : {Case{"interrupt", false, 5, 1}, Case{"deadline", true, 144, INTERRUPT_DEADLINE_JUMP}}) {
    SCOPED_TRACE(c.name);
    // The case before may have left the scripted method installed, and the deadline case needs the
    // built-in one.
    Basis_SetDefaults();
    if (c.deadline) {
      Interrupt_SetDeadline(DeadlinePassed);
    } else {
      Basis_SetInterface(&fake);
      Interrupt_SetInterface(&interrupter);
      // Code 3 in the first try forces a second, perturbed one, and the interrupt strikes while
      // that perturbation is in the matrix.
      script = {3};
      calls.clear();
      interruptNow = 0;
      interruptAtCall = 2;
    }
    const double small0 = BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue;
    GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue = 1e-4;
    // Statics, so the lambda can use A without a capture and neither object depends on locals that
    // a long jump may leave undefined.
    static SparseMatrix *A;
    static jmp_buf target;
    WorkspaceRef ws(c.n, 1024);
    tolmir_test::CaptureOutput out;
    A = ToSparse(c.deadline ? iterative_test::Laplacian(12) : iterative_test::Nonsymmetric(c.n));
    const std::string before = Bits(A);
    const int value = tolmir_test::JumpValueOf(&target, [] { Preconditioner_ILUFactor(A); });
    EXPECT_EQ(value, c.value);
    // The caller's jump target has to be in force again once the jump has been passed on.
    EXPECT_EQ(Interrupt_GetJump(), &target);
    // Cleared ahead of the ASSERT below, which can return early: the frame behind the target is
    // gone, and a later check must not jump there.
    Interrupt_SetJump(nullptr);
    Interrupt_SetDeadline(nullptr);
    Interrupt_Default();
    interruptNow = 0;
    interruptAtCall = -1;
    if (!c.deadline) {
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_EQ(calls[1].small, 1e-4);
    }
    EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue, small0);
    EXPECT_EQ(Bits(A), before);
    if (c.deadline) {
      // Without the deadline the same factorization succeeds.
      Preconditioner_ILUFactor(A);
      DenseVector *v = MakeVector(std::vector<double>(c.n, 1.0));
      Preconditioner_ILUSolve(v);
      EXPECT_GT(DenseVector_TwoNorm(v), 0.0);
      DenseVector_Destroy(v);
    }
    SparseMatrix_Destroy(A);
  }
}

// Runs as the error handler and ignores the message. It prints the tolerance at the moment of the
// error, so the child's output tells whether the old value was back by then.
void PrintSmallTolerance(void *, const char *) {
  std::fprintf(stderr, "small tolerance %.6e\n",
               BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue);
}
Error_Interface reportTolerance = {nullptr, PrintSmallTolerance, nullptr};

using PreconditionerDeathTest = PreconditionerTest;

TEST_F(PreconditionerDeathTest, UnknownFactorCodeIsAnErrorAfterTheToleranceIsRestored) {
  Basis_SetInterface(&fake);
  script = {7};
  // The tries run with this as their small tolerance, so one that wasn't restored would print as
  // 1.000000e-04.
  GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue = 1e-4;
  char expected[64];
  std::snprintf(expected, sizeof expected, "small tolerance %.6e",
                BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue);
  SparseMatrix *A = ToSparse(iterative_test::Nonsymmetric(3));
  EXPECT_EXIT(
      {
        Error_SetInterface(&reportTolerance);
        WorkspaceRef ws(3, 16);
        Preconditioner_ILUFactor(A);
      },
      ::testing::ExitedWithCode(255), expected);
  SparseMatrix_Destroy(A);
  // A method without the transposed solve.
  tolmir_test::RouteErrorsToStderr();
  Basis *handle = Basis_Create(2, 2, 4);
  DenseVector *x = DenseVector_Create(2);
  DenseVector *rhs = MakeVector({1.0, 2.0});
  EXPECT_EXIT(Basis_SolveT(handle, x, rhs), ::testing::ExitedWithCode(255),
              "No basis solveT routine.");
  Basis_Destroy(handle);
  DenseVector_Destroy(x);
  DenseVector_Destroy(rhs);
}

// Solves with the transpose of a nonsymmetric matrix, for which a plain solve would give another
// vector.
TEST_F(PreconditionerTest, TransposedBasisSolveIsTimedAndSolvesWithTheTranspose) {
  Basis_Dense();
  DenseMat D(3);
  const double values[3][3] = {{2, 1, 0}, {-1, 3, 2}, {4, 0, 5}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) D(i, j) = values[i][j];
  SparseMatrix *A = ToSparse(D);
  IDenseVector *list = tolmir_test::MakeIntVector({1, 2, 3});
  Basis *handle = Basis_Create(3, 3, 9);
  ASSERT_EQ(Basis_Factor(handle, A, list), 0);
  // Read after the factorization, so that a change can only come from the solve. The check below
  // allows equality, as a short solve may not move the clock.
  const double seconds = handle->seconds;
  DenseVector *x = DenseVector_Create(3);
  DenseVector *rhs = MakeVector({1.0, -2.0, 0.5});
  EXPECT_EQ(Basis_SolveT(handle, x, rhs), 0);
  DenseMat Dt(3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Dt(i, j) = D(j, i);
  EXPECT_LT(iterative_test::Distance(Values(x), iterative_test::DenseSolve(Dt, {1.0, -2.0, 0.5})), 1e-14);
  EXPECT_GE(handle->seconds, seconds);
  Basis_Destroy(handle);
  DenseVector_Destroy(x);
  DenseVector_Destroy(rhs);
  IDenseVector_Destroy(list);
  SparseMatrix_Destroy(A);
}

}  // namespace
