// Scaling: the factor table of the diagonal types, unit column norms of
// type 3, the round trip within a few ulps, a scaled solve mapped back to
// the unscaled solution, the vector operations and the refusals.
#include "extra/scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/workspace.h"
#include "extra/workspace_families.h"
#include "iterative_support.h"
#include "support/defaults_test.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"

namespace {

using iterative_test::DenseMat;
using iterative_test::ToSparse;
using iterative_test::WorkspaceRef;
using tolmir_test::MakeVector;
using tolmir_test::Values;

// About 3.7e-11, the double machine epsilon to the power 2/3; the table below expects it as the
// factor for the diagonals 1e-12 and 0.
const double kFloor = std::pow(2.220446049250313e-16, 2.0 / 3.0);

class ScalingTest : public tolmir_test::DefaultsTest {};

TEST_F(ScalingTest, FactorTableOfTheDiagonalTypes) {
  // Diagonals 1000, 100, 50, 0.01, 0.001, 1e-12 and a missing one (column 7
  // holds only an off-diagonal entry).
  const std::vector<double> diagonal = {1000.0, 100.0, 50.0, 0.01, 0.001, 1e-12, 0.0};
  DenseMat D(7);
  // The signs alternate, so the expected factors hold only if they come from the magnitude of the
  // diagonal.
  for (int i = 0; i < 7; ++i) D(i, i) = i % 2 ? -diagonal[i] : diagonal[i];
  D(0, 6) = 2.0;
  // One row per type. Type 0 shrinks large diagonals (10 / 1000 = 0.01, 10 / 100 = 0.1), type 1
  // lifts small ones (0.1 / 0.01 = 10, 0.1 / 0.001 = 100) and type 2 does both. The diagonal 50
  // keeps the factor 1 in all three rows.
  const double expected[3][7] = {
      {0.01, 0.1, 1.0, 1.0, 1.0, 1.0, 1.0},
      {1.0, 1.0, 1.0, 10.0, 100.0, kFloor, kFloor},
      {0.01, 0.1, 1.0, 10.0, 100.0, kFloor, kFloor},
  };
  for (int type = 0; type < 3; ++type) {
    SCOPED_TRACE(type);
    // The factors are read back from the workspace, so it has to exist before Scale_Compute runs.
    WorkspaceRef ws(7, 16);
    SparseMatrix *A = ToSparse(D);
    std::vector<double> bvals = {1, 2, 3, 4, 5, 6, 7};
    DenseVector *b = MakeVector(bvals);
    DenseVector *x = MakeVector(std::vector<double>(7, 1.0));
    Scale_Compute(type, A, b, x);
    const std::vector<double> r = Values(Workspace_GetScaleVector1());
    for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(r[i], expected[type][i]) << i;
    // These types scale rows only. The column factors c stay 1, which is why x must come back
    // unchanged below.
    EXPECT_EQ(Values(Workspace_GetScaleVector2()), std::vector<double>(7, 1.0));
    // R A and R b, read back densely.
    const std::vector<double> scaled = tolmir_test::Dense(A, 7);
    // The dense copy is column-major, hence j * 7 + i. The off-diagonal 2 takes the factor of its
    // row, so type 0 turns it into 2 * 0.01 = 0.02.
    for (int i = 0; i < 7; ++i) {
      for (int j = 0; j < 7; ++j) EXPECT_DOUBLE_EQ(scaled[j * 7 + i], D(i, j) * r[i]);
      EXPECT_DOUBLE_EQ(Values(b)[i], bvals[i] * r[i]);
    }
    EXPECT_EQ(Values(x), std::vector<double>(7, 1.0));
    // Both and row operations agree when c is ones.
    DenseVector *v = MakeVector({1, 1, 1, 1, 1, 1, 1});
    DenseVector *w = MakeVector({1, 1, 1, 1, 1, 1, 1});
    Scale_MultiplyBoth(v);
    Scale_MultiplyRow(w);
    EXPECT_EQ(Values(v), Values(w));
    Scale_DivideRow(w);
    EXPECT_EQ(Values(w), std::vector<double>(7, 1.0));
    DenseVector_Destroy(v);
    DenseVector_Destroy(w);
    DenseVector_Destroy(x);
    DenseVector_Destroy(b);
    SparseMatrix_Destroy(A);
  }
}

TEST_F(ScalingTest, OtherTypesChangeNothing) {
  WorkspaceRef ws(3, 9);
  const DenseMat D = iterative_test::Nonsymmetric(3);
  SparseMatrix *A = ToSparse(D);
  DenseVector *b = MakeVector({1, 2, 3});
  DenseVector *x = MakeVector({4, 5, 6});
  // The three calls share A, b and x, so a change made by one of them would show in the
  // comparisons below.
  for (int type : {4, 9, -1}) Scale_Compute(type, A, b, x);
  SparseMatrix *reference = ToSparse(D);
  EXPECT_EQ(tolmir_test::Dense(A, 3), tolmir_test::Dense(reference, 3));
  SparseMatrix_Destroy(reference);
  EXPECT_EQ(Values(b), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Values(x), (std::vector<double>{4, 5, 6}));
  DenseVector_Destroy(x);
  DenseVector_Destroy(b);
  SparseMatrix_Destroy(A);
}

// A badly scaled nonsymmetric system: rows and columns over 12 orders.
DenseMat BadlyScaled(int n) {
  DenseMat D = iterative_test::Nonsymmetric(n);
  // Row factors run from 1e-2 to 1e2 with period 5, column factors from 1 to 1e-2 with period 3.
  // Entry (0, 2) is multiplied by 1e-2 * 1e-2 = 1e-4.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) D(i, j) *= std::pow(10.0, (i % 5) - 2) * std::pow(10.0, -(j % 3));
  return D;
}

// Measures |a - b| in units of the gap between |b| and the next double above it. For b = 1 the gap
// is 2^-52, so a = 1 + 2^-51 gives 2.
double UlpDistance(double a, double b) {
  if (a == b) return 0.0;
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
}

TEST_F(ScalingTest, TypeThreeGivesUnitColumnsAndRoundTripsWithinAFewUlps) {
  const int n = 15;
  const DenseMat D = BadlyScaled(n);
  WorkspaceRef ws(n, n * n);
  SparseMatrix *A = ToSparse(D);
  std::vector<double> bvals(n), xvals(n);
  for (int i = 0; i < n; ++i) {
    bvals[i] = std::sin(i + 1.0) * std::pow(10.0, (i % 5) - 2);
    xvals[i] = 1.0 + i;
  }
  DenseVector *b = MakeVector(bvals);
  DenseVector *x = MakeVector(xvals);
  Scale_Compute(3, A, b, x);
  const std::vector<double> S = tolmir_test::Dense(A, n);
  const std::vector<double> c = Values(Workspace_GetScaleVector2());
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += S[j * n + i] * S[j * n + i];
    EXPECT_NEAR(std::sqrt(s), 1.0, 1e-14) << j;
    // x is divided by c because the matrix columns were multiplied by it: (R A C)(x / c) = R A x,
    // so the equations still hold.
    EXPECT_DOUBLE_EQ(Values(x)[j], xvals[j] / c[j]);
  }
  Scale_Undo(A, b, x);
  const std::vector<double> back = tolmir_test::Dense(A, n);
  // Multiplying and then dividing by rounded factors need not restore every bit, hence the 4 ulps.
  // Zeros of D are left out, since the gap above zero is the smallest subnormal number.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      if (D(i, j) != 0.0) EXPECT_LE(UlpDistance(back[j * n + i], D(i, j)), 4.0) << i << "," << j;
    EXPECT_LE(UlpDistance(Values(b)[i], bvals[i]), 4.0);
    EXPECT_LE(UlpDistance(Values(x)[i], xvals[i]), 4.0);
  }
  DenseVector_Destroy(x);
  DenseVector_Destroy(b);
  SparseMatrix_Destroy(A);
}

TEST_F(ScalingTest, ScaledSolveMappedBackEqualsTheUnscaledSolution) {
  const int n = 12;
  const DenseMat D = BadlyScaled(n);
  const std::vector<double> xs = iterative_test::Manufactured(n);
  const std::vector<double> bvals = iterative_test::Multiply(D, xs);
  for (int type : {0, 1, 2, 3}) {
    SCOPED_TRACE(type);
    WorkspaceRef ws(n, n * n);
    SparseMatrix *A = ToSparse(D);
    DenseVector *b = MakeVector(bvals);
    DenseVector *x = MakeVector(std::vector<double>(n, 0.0));
    Scale_Compute(type, A, b, x);
    // Solve the scaled system densely, then map the solution back.
    DenseMat S(n);
    const std::vector<double> dense = tolmir_test::Dense(A, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) S(i, j) = dense[j * n + i];
    // The scaled system is (R A C) z = R b, so its solution is z = x / c and not yet xs.
    // Scale_Undo below has to multiply by c.
    const std::vector<double> xsScaled = iterative_test::DenseSolve(S, Values(b));
    for (int i = 0; i < n; ++i) x->data[i] = xsScaled[i];
    Scale_Undo(A, b, x);
    EXPECT_LT(iterative_test::Distance(Values(x), xs), 1e-10 * iterative_test::Norm(xs));
    // The vector forms: divide-both then multiply-both is the identity.
    DenseVector *v = MakeVector(xs);
    Scale_DivideBoth(v);
    Scale_MultiplyBoth(v);
    EXPECT_LT(iterative_test::Distance(Values(v), xs), 1e-14 * iterative_test::Norm(xs));
    DenseVector_Destroy(v);
    DenseVector_Destroy(x);
    DenseVector_Destroy(b);
    SparseMatrix_Destroy(A);
  }
}

using ScalingDeathTest = ScalingTest;

TEST_F(ScalingDeathTest, NeedsAPoolAndFactorsOfTheSize) {
  // EXPECT_EXIT matches its pattern against the stderr of the child process, so the error text has
  // to go there.
  tolmir_test::RouteErrorsToStderr();
  const DenseMat D = iterative_test::Nonsymmetric(3);
  SparseMatrix *A = ToSparse(D);
  DenseVector *b = MakeVector({1, 2, 3});
  DenseVector *x = MakeVector({1, 2, 3});
  ASSERT_EQ(Workspace_Pool, nullptr);
  EXPECT_EXIT(Scale_Compute(3, A, b, x), ::testing::ExitedWithCode(255),
              "Scale\\([0-9]+\\): Compute: no workspace");
  // The workspace exists here, but no Scale_Compute has filled it with factors. It is created in
  // the child process, so the parent still has none afterwards.
  EXPECT_EXIT(
      {
        WorkspaceRef ws(3, 9);
        Scale_Undo(A, b, x);
      },
      ::testing::ExitedWithCode(255), "Undo: no scaling factors of this size");
  // A itself is 3 x 3. The four entries of b4 are what trips the size check, which reports the
  // same message.
  DenseVector *b4 = MakeVector({1, 2, 3, 4});
  EXPECT_EXIT(
      {
        WorkspaceRef ws(3, 9);
        Scale_Compute(0, A, b4, x);
      },
      ::testing::ExitedWithCode(255), "the matrix must be square");
  DenseVector_Destroy(b4);
  DenseVector_Destroy(x);
  DenseVector_Destroy(b);
  SparseMatrix_Destroy(A);
}

}  // namespace
