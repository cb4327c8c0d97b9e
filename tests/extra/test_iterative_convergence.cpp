// Iterative solvers against the theory of Krylov methods: an invariant
// Krylov space is the exact solution (solved, never a breakdown); the
// outcome and the iteration count do not depend on the size of b; finite
// termination on matrices with few distinct eigenvalues bounds every
// method's iteration count; the least-squares methods on m x n systems
// against the normal equations; orthodir's directions stay bounded.
#include "extra/iterative_solvers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "core/interrupt.h"
#include "extra/preconditioners.h"
#include "factor/basis_options.h"
#include "iterative_support.h"
#include "support/capture_output.h"
#include "support/defaults_test.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"

namespace {

using iterative_test::DenseMat;
using iterative_test::Distance;
using iterative_test::Multiply;
using iterative_test::Norm;
using iterative_test::ToSparse;
using tolmir_test::MakeVector;
using tolmir_test::Values;

using iterative_test::DLSQR0;
using iterative_test::Solver;

enum Kind { SPD_ONLY, GENERAL, LEAST_SQUARES };

// The theory's bound of the iteration count for a matrix whose minimal
// polynomial has degree k, in each method's own count: one per Krylov
// step; GMRES counts its first step, whose estimate is the start residual,
// so k + 1; TFQMR counts half steps, so 2k.
struct MethodCase {
  const char *name;
  Solver solve;
  Kind kind;
  int perStep;  // iterations per Krylov step
  int extra;    // iterations beyond k * perStep
};

const MethodCase kMethods[] = {
    {"CG", CG, SPD_ONLY, 1, 0},          {"CR", CR, SPD_ONLY, 1, 0},
    {"CG_NR", CG_NR, LEAST_SQUARES, 1, 0}, {"CG_NE", CG_NE, LEAST_SQUARES, 1, 0},
    {"LSQR", LSQR, LEAST_SQUARES, 1, 0},   {"DLSQR", DLSQR0, LEAST_SQUARES, 1, 0},
    {"GMRES", GMRES, GENERAL, 1, 1},       {"ORMIN", ORMIN, GENERAL, 1, 0},
    {"ORDIR", ORDIR, GENERAL, 1, 0},       {"R_ORMIN", R_ORMIN, GENERAL, 1, 0},
    {"R_ORDIR", R_ORDIR, GENERAL, 1, 0},   {"BCG", BCG, GENERAL, 1, 0},
    {"BICGSTAB", BICGSTAB, GENERAL, 1, 0}, {"QMR", QMR, GENERAL, 1, 0},
    {"TFQMR", TFQMR, GENERAL, 2, 0},
};

struct Outcome {
  std::vector<double> x;
  IterativeParameters params;
  std::string log;
};

// One solve of A x = b (A m x n, given column by column as a dense
// row-major array) from x = 0.
Outcome SolveWith(Solver solve, SparseMatrix *A, const std::vector<double> &b, int n, int limit,
                  Preconditioner *pc = nullptr) {
  tolmir_test::CaptureOutput out;
  DenseVector *bv = MakeVector(b);
  DenseVector *x = DenseVector_Create(n);
  Outcome o;
  o.params = IterativeParameters{1e-10, -1.0, -1.0, limit, -1, -1, 0, pc != nullptr};
  solve(&o.params, pc, A, bv, x);
  o.x = Values(x);
  o.log = out.log();
  DenseVector_Destroy(x);
  DenseVector_Destroy(bv);
  return o;
}

Outcome Solve(Solver solve, const DenseMat &D, const std::vector<double> &b, int limit,
              Preconditioner *pc = nullptr) {
  SparseMatrix *A = ToSparse(D);
  Outcome o = SolveWith(solve, A, b, D.n, limit, pc);
  SparseMatrix_Destroy(A);
  return o;
}

DenseMat ScaledIdentity(int n, double a) {
  DenseMat D(n);
  for (int i = 0; i < n; ++i) D(i, i) = a;
  return D;
}

// The 1-D Laplacian tridiag(-1, 2, -1) of n points.
DenseMat Laplacian1D(int n) {
  DenseMat D(n);
  for (int i = 0; i < n; ++i) {
    D(i, i) = 2.0;
    if (i > 0) D(i, i - 1) = -1.0;
    if (i + 1 < n) D(i, i + 1) = -1.0;
  }
  return D;
}

class IterativeConvergenceTest : public tolmir_test::DefaultsTest {};

// A = I (n = 2, 5, 50), 3I, [2] x = [1] and an exact ILU: the first Krylov
// vector already spans an invariant space, so x is exact after one step.
TEST_F(IterativeConvergenceTest, InvariantKrylovSpaceIsTheExactSolution) {
  struct Case {
    const char *name;
    DenseMat A;
    bool ilu;
  };
  const std::vector<Case> cases = {
      {"I n=2", ScaledIdentity(2, 1.0), false},   {"I n=5", ScaledIdentity(5, 1.0), false},
      {"I n=50", ScaledIdentity(50, 1.0), false}, {"3I n=5", ScaledIdentity(5, 3.0), false},
      {"[2]", ScaledIdentity(1, 2.0), false},     {"exact ILU, Laplacian n=10", Laplacian1D(10), true},
  };
  Basis_SetDefaults();  // the ILU of the built-in sparse LU
  for (const Case &c : cases) {
    const int n = c.A.n;
    std::vector<double> xs = iterative_test::Manufactured(n);
    if (n == 1) xs = {0.5};  // [2] x = [1]
    const std::vector<double> b = Multiply(c.A, xs);
    for (const MethodCase &m : kMethods) {
      SCOPED_TRACE(std::string(c.name) + " " + m.name);
      Preconditioner pc;
      Preconditioner_Clear(&pc);
      if (c.ilu) {
        GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue = 0.0;  // the exact LU
        GeneralOptions[OPT_ILU_PERTURBATION].doubleValue = 0.0;
        Preconditioner_ILULeft(&pc);
      }
      Outcome o = Solve(m.solve, c.A, b, 100, c.ilu ? &pc : nullptr);
      EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
      ASSERT_EQ((int)o.x.size(), n);
      EXPECT_LE(Distance(o.x, xs) / Norm(xs), 1e-14);
      // One Krylov step, in the method's own count.
      EXPECT_LE(o.params.iterations, m.perStep + m.extra);
    }
  }
}

// Scaling b and x* by 10^k changes neither the outcome nor the iteration
// count of any method, nor the relative residual it reaches.
TEST_F(IterativeConvergenceTest, OutcomeAndIterationCountDoNotDependOnTheSizeOfB) {
  const DenseMat spd = iterative_test::Laplacian(6);
  const DenseMat general = iterative_test::Nonsymmetric(60);
  for (const MethodCase &m : kMethods) {
    const DenseMat &D = m.kind == SPD_ONLY ? spd : general;
    const std::vector<double> xs = iterative_test::Manufactured(D.n);
    const Outcome base = Solve(m.solve, D, Multiply(D, xs), 2000);
    ASSERT_EQ(base.params.status, ITERATIVE_SOLVED) << m.name;
    for (int k = -6; k <= 6; ++k) {
      SCOPED_TRACE(std::string(m.name) + " scale 1e" + std::to_string(k));
      const double scale = std::pow(10.0, k);
      std::vector<double> bs = Multiply(D, xs);
      for (double &e : bs) e *= scale;
      const Outcome o = Solve(m.solve, D, bs, 2000);
      EXPECT_EQ(o.params.status, base.params.status);
      EXPECT_EQ(o.params.iterations, base.params.iterations);
      EXPECT_NEAR(std::log10(o.params.relativeResidual), std::log10(base.params.relativeResidual),
                  0.5);
      std::vector<double> xsScaled = xs;
      for (double &e : xsScaled) e *= scale;
      EXPECT_LT(Distance(o.x, xsScaled) / Norm(xsScaled), 1e-6);
    }
  }
}

// BCG on a well-posed system of 1000 unknowns: its inner products shrink
// with the residual, which is no breakdown; GMRES with an ILU goes on while
// it converges steadily, to the relative tolerance, however small b is.
TEST_F(IterativeConvergenceTest, SmallQuantitiesOfAConvergingRunAreNoBreakdownNorStagnation) {
  const DenseMat D = iterative_test::Nonsymmetric(1000);
  const std::vector<double> xs = iterative_test::Manufactured(1000);
  for (double scale : {1.0, 1e-6}) {
    std::vector<double> b = Multiply(D, xs);
    for (double &e : b) e *= scale;
    const Outcome o = Solve(BCG, D, b, 2000);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED) << scale;
    EXPECT_LT(o.params.relativeResidual, 1e-8) << scale;
  }
  // A tiny right-hand side is solved to the relative tolerance, not to an
  // absolute one.
  const DenseMat L = iterative_test::Laplacian(12);
  std::vector<double> b = Multiply(L, iterative_test::Manufactured(144));
  for (double &e : b) e *= 1e-6 / Norm(b);
  for (Solver s : {GMRES, BICGSTAB, QMR, ORMIN}) {
    const Outcome o = Solve(s, L, b, 2000);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    EXPECT_LT(o.params.relativeResidual, 1e-7);
  }
}

// A = S D S^-1 with D holding k distinct eigenvalues (each repeated) and S
// upper bidiagonal: the minimal polynomial has degree k, so every Krylov
// method terminates after k steps.  The symmetric form (S = I, a
// permutation-free diagonal hidden by an orthogonal rotation of pairs)
// serves CG, CR and the least-squares methods, whose normal matrices then
// have k distinct eigenvalues too.
DenseMat FewEigenvalues(int n, const std::vector<double> &values, bool symmetric) {
  DenseMat D(n);
  for (int i = 0; i < n; ++i) D(i, i) = values[i % values.size()];
  if (symmetric) {
    // Q' D Q with Q a product of Givens rotations of neighbouring pairs
    // with cos 0.8, sin 0.6.
    DenseMat A = D;
    for (int i = 0; i + 1 < n; i += 1) {
      const double c = 0.8, s = 0.6;
      for (int j = 0; j < n; ++j) {  // rows i, i+1
        const double a = A(i, j), b = A(i + 1, j);
        A(i, j) = c * a - s * b;
        A(i + 1, j) = s * a + c * b;
      }
      for (int j = 0; j < n; ++j) {  // columns i, i+1
        const double a = A(j, i), b = A(j, i + 1);
        A(j, i) = c * a - s * b;
        A(j, i + 1) = s * a + c * b;
      }
    }
    return A;
  }
  // S = I + 0.5 (superdiagonal); S^-1 is upper triangular with entries
  // (-0.5)^(j-i).
  DenseMat S(n), Sinv(n);
  for (int i = 0; i < n; ++i) {
    S(i, i) = 1.0;
    if (i + 1 < n) S(i, i + 1) = 0.5;
    for (int j = i; j < n; ++j) Sinv(i, j) = std::pow(-0.5, j - i);
  }
  DenseMat A(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int l = 0; l < n; ++l) sum += S(i, l) * D(l, l) * Sinv(l, j);
      A(i, j) = std::fabs(sum) < 1e-15 ? 0.0 : sum;
    }
  return A;
}

TEST_F(IterativeConvergenceTest, FewDistinctEigenvaluesBoundTheIterationCount) {
  const std::vector<double> values = {1.0, 2.0, 3.0, 5.0};
  const int k = (int)values.size();
  const DenseMat symmetric = FewEigenvalues(12, values, true);
  const DenseMat general = FewEigenvalues(12, values, false);
  for (const MethodCase &m : kMethods) {
    SCOPED_TRACE(m.name);
    const DenseMat &D = m.kind == GENERAL ? general : symmetric;
    const std::vector<double> xs = iterative_test::Manufactured(D.n);
    const std::vector<double> b = Multiply(D, xs);
    const Outcome o = Solve(m.solve, D, b, 2000);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    EXPECT_LE(o.params.iterations, k * m.perStep + m.extra);
    EXPECT_LT(Distance(o.x, xs) / Norm(xs), 1e-8);
    EXPECT_NEAR(o.params.absoluteResidual, iterative_test::ResidualNorm(D, b, o.x),
                1e-12 * Norm(b));
  }
}

// ---- m x n systems ----------------------------------------------------------

struct Rect {
  int m = 0, n = 0;
  std::vector<double> a;  // row-major
  double &operator()(int i, int j) { return a[(size_t)i * n + j]; }
  double operator()(int i, int j) const { return a[(size_t)i * n + j]; }
};

SparseMatrix *RectToSparse(const Rect &R) {
  int nnz = 0;
  for (double v : R.a) nnz += v != 0.0;
  SparseMatrix *S = SparseMatrix_Create(R.m, R.n, nnz);
  int pos = 0;
  for (int j = 0; j < R.n; ++j) {
    S->col->data[j] = pos + 1;
    int len = 0;
    for (int i = 0; i < R.m; ++i)
      if (R(i, j) != 0.0) {
        S->row->data[pos] = i + 1;
        S->data->data[pos++] = R(i, j);
        ++len;
      }
    S->len->data[j] = len;
  }
  SparseMatrix_SetRows(S, R.m);
  SparseMatrix_SetCols(S, R.n);
  SparseMatrix_SetNonzeros(S, nnz);
  return S;
}

Rect RandomishRect(int m, int n) {
  Rect R;
  R.m = m;
  R.n = n;
  R.a.assign((size_t)m * n, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const int h = (7 * i + 13 * j + 3 * i * j) % 11;
      if (h < 5 || i == j) R(i, j) = (h - 4.5) / 3.0 + (i == j ? 3.0 : 0.0);
    }
  return R;
}

// The least-squares solution by the normal equations A'A x = A'b, and the
// minimum-norm solution A'(AA')^-1 b, solved densely.
std::vector<double> NormalSolution(const Rect &R, const std::vector<double> &b, bool minimumNorm) {
  const int k = minimumNorm ? R.m : R.n;
  DenseMat G(k);
  std::vector<double> rhs(k, 0.0);
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j < k; ++j) {
      double s = 0.0;
      if (minimumNorm)
        for (int l = 0; l < R.n; ++l) s += R(i, l) * R(j, l);
      else
        for (int l = 0; l < R.m; ++l) s += R(l, i) * R(l, j);
      G(i, j) = s;
    }
    if (minimumNorm)
      rhs[i] = b[i];
    else
      for (int l = 0; l < R.m; ++l) rhs[i] += R(l, i) * b[l];
  }
  const std::vector<double> z = iterative_test::DenseSolve(G, rhs);
  if (!minimumNorm) return z;
  std::vector<double> x(R.n, 0.0);
  for (int l = 0; l < R.n; ++l)
    for (int i = 0; i < R.m; ++i) x[l] += R(i, l) * z[i];
  return x;
}

TEST_F(IterativeConvergenceTest, LeastSquaresMethodsSolveRectangularSystems) {
  // Overdetermined and consistent (b = A x*): every least-squares method
  // finds x*.
  const Rect tall = RandomishRect(30, 12);
  std::vector<double> xs = iterative_test::Manufactured(12);
  std::vector<double> b(30, 0.0);
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 12; ++j) b[i] += tall(i, j) * xs[j];
  SparseMatrix *T = RectToSparse(tall);
  for (Solver s : {CG_NR, LSQR, DLSQR0}) {
    const Outcome o = SolveWith(s, T, b, 12, 500);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    EXPECT_LT(Distance(o.x, xs) / Norm(xs), 1e-7);
  }
  // Overdetermined and inconsistent: the least-squares solution of the
  // normal equations.
  std::vector<double> bi = b;
  for (int i = 0; i < 30; ++i) bi[i] += (i % 3 - 1) * 0.7;
  const std::vector<double> xls = NormalSolution(tall, bi, false);
  for (Solver s : {CG_NR, LSQR}) {
    const Outcome o = SolveWith(s, T, bi, 12, 500);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    EXPECT_LT(Distance(o.x, xls) / Norm(xls), 1e-6);
  }
  SparseMatrix_Destroy(T);
  // Underdetermined: CG_NE and LSQR from x = 0 find the minimum-norm
  // solution.
  const Rect wide = RandomishRect(8, 20);
  std::vector<double> bw(8);
  for (int i = 0; i < 8; ++i) bw[i] = 1.0 + i;
  const std::vector<double> xmn = NormalSolution(wide, bw, true);
  SparseMatrix *W = RectToSparse(wide);
  for (Solver s : {CG_NE, LSQR}) {
    const Outcome o = SolveWith(s, W, bw, 20, 500);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    EXPECT_LT(Distance(o.x, xmn) / Norm(xmn), 1e-7);
    EXPECT_LT(o.params.relativeResidual, 1e-7);
  }
  SparseMatrix_Destroy(W);
}

using IterativeConvergenceDeathTest = IterativeConvergenceTest;

TEST_F(IterativeConvergenceDeathTest, SizesAreCheckedAgainstBAndX) {
  tolmir_test::RouteErrorsToStderr();
  SparseMatrix *T = RectToSparse(RandomishRect(5, 3));
  DenseVector *b5 = MakeVector(std::vector<double>(5, 1.0));
  DenseVector *b3 = MakeVector(std::vector<double>(3, 1.0));
  DenseVector *x2 = DenseVector_Create(2);
  DenseVector *x5 = MakeVector(std::vector<double>(5, 0.0));
  IterativeParameters p = {1e-10, 0, 0, 10, 0, 0, 0, 0};
  // b must have a row count's entries; x room for the columns.
  EXPECT_EXIT(LSQR(&p, nullptr, T, b3, x5), ::testing::ExitedWithCode(255),
              "LSQR: the matrix must have as many rows as the right-hand side");
  EXPECT_EXIT(CG_NR(&p, nullptr, T, b5, x2), ::testing::ExitedWithCode(255),
              "CG_NR: the solution vector is shorter than the system");
  p.startGiven = 1;  // a start of 5 entries for 3 unknowns
  EXPECT_EXIT(DLSQR(&p, nullptr, 0.0, T, b5, x5), ::testing::ExitedWithCode(255),
              "DLSQR: the start point does not have the size of the system");
  p.startGiven = 0;
  // The square methods refuse an m x n matrix.
  EXPECT_EXIT(GMRES(&p, nullptr, T, b5, x5), ::testing::ExitedWithCode(255),
              "GMRES: the matrix must be square");
  DenseVector_Destroy(x5);
  DenseVector_Destroy(x2);
  DenseVector_Destroy(b3);
  DenseVector_Destroy(b5);
  SparseMatrix_Destroy(T);
}

// Orthodir's directions are products of products: on a matrix of norm about
// 4e3 without scaling they overflow within a hundred steps.  They stay
// bounded, and no method returns a non-finite x.
TEST_F(IterativeConvergenceTest, OrthodirDirectionsStayBoundedAndXStaysFinite) {
  DenseMat D = Laplacian1D(200);
  for (double &e : D.a) e *= 1000.0;
  const std::vector<double> xs = iterative_test::Manufactured(200);
  const std::vector<double> b = Multiply(D, xs);
  for (Solver s : {ORDIR, R_ORDIR}) {
    const Outcome o = Solve(s, D, b, 2000);
    for (double v : o.x) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(o.params.absoluteResidual));
    EXPECT_NEAR(o.params.absoluteResidual, iterative_test::ResidualNorm(D, b, o.x),
                1e-9 * Norm(b));
    // Each step minimises the residual over its directions: never worse
    // than the start.
    EXPECT_LE(o.params.relativeResidual, 1.0);
  }
  // Every method, on every system the suites use, ends with a finite x:
  // here a singular one that makes several break down.
  DenseMat Z(3);
  Z(0, 0) = 1.0;
  Z(1, 2) = 1.0;
  for (const MethodCase &m : kMethods) {
    const Outcome o = Solve(m.solve, Z, {1.0, 1.0, 1.0}, 50);
    for (double v : o.x) EXPECT_TRUE(std::isfinite(v)) << m.name;
    // After a breakdown x is never worse than the start.
    if (o.params.status == ITERATIVE_ERROR) EXPECT_LE(o.params.relativeResidual, 1.0) << m.name;
  }
  // Orthodir on a convection-diffusion grid: its recurrences lose touch
  // with the true residual and it breaks down after some 800 steps; the
  // answer is then no worse than the start (without the guard: 7e10 times
  // worse).
  const int g = 64;
  const DenseMat C = iterative_test::ConvectionDiffusion(g, 0.3);
  std::vector<double> bc(g * g);
  for (int i = 0; i < g * g; ++i) bc[i] = 1.0 + std::sin(0.01 * i);
  GeneralOptions[OPT_GMRES_UPDATE_FREQUENCY].intValue = 100;
  const Outcome o = Solve(ORDIR, C, bc, 5000);
  for (double v : o.x) ASSERT_TRUE(std::isfinite(v));
  EXPECT_LE(o.params.relativeResidual, 1.0);
  EXPECT_NEAR(o.params.absoluteResidual, iterative_test::ResidualNorm(C, bc, o.x), 1e-9 * Norm(bc));
}

}  // namespace
