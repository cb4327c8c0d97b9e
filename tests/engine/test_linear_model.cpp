// The linearized model handed to Lemke's method: scale factors of every
// linear_scale_method, the model M = R J C + P and q = R F - M x-hat built
// by the callbacks, the scaled bounds, and the finish (unscaling, snapping
// onto bounds, normal-map point).  Expected values are computed by hand or
// by a dense computation in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/evaluation.h"
#include "core/sparse_matrix.h"
#include "core/workspace.h"
#include "engine/linear_model.h"
#include "engine/solve_fixture.h"
#include "engine/solver.h"
#include "engine/solver_options.h"
#include "presolve/presolve.h"

namespace solve_test {
namespace {

// Column j of J as (row, value) pairs, 1-based rows, in storage order.
using Columns = std::vector<std::vector<std::pair<int, double>>>;

class LinearModelTest : public SolveTest {
 protected:
  // The working problem with bounds l, u (through the presolve with the
  // presolve passes off), the solver state sized for it with current point
  // x, and the Workspace evaluation holding F and J as given.
  void Prepare(const std::vector<double> &l, const std::vector<double> &u, const std::vector<double> &x,
               const std::vector<double> &F, const Columns &J) {
    n_ = static_cast<int>(l.size());
    Set("presolve no");
    problem_ = Affine(n_, std::vector<double>(n_ * n_, 0.0), std::vector<double>(n_, 0.0), l, u, x);
    mcp_ = CreateMCP(problem_);
    ASSERT_EQ(MCP_Presolve(mcp_), TERMINATION_CONTINUE);
    Tolmir_Create(n_, n_ * n_ + n_);
    LCP_SetInterface(LMCP_GetInterfaceRecord());  // as every solve does
    SolverState *s = SolverState_Global;
    s->n = n_;
    s->problem = mcp_;
    DenseVector_SetDimension(s->x, n_);
    for (int i = 0; i < n_; ++i) DenseVector_SetValue(s->x, i + 1, x[i]);
    x_ = x;
    Evaluation *e = Workspace_GetEvaluation();
    Evaluation_SetDimension(e, n_);
    for (int i = 0; i < n_; ++i) DenseVector_SetValue(Evaluation_GetF(e), i + 1, F[i]);
    SparseMatrix *Jm = Evaluation_GetJ(e);
    int k = 0;
    for (int j = 0; j < n_; ++j) {
      IDenseVector_SetValue(SparseMatrix_GetColArray(Jm), j + 1, k + 1);
      IDenseVector_SetValue(SparseMatrix_GetLenArray(Jm), j + 1, static_cast<int>(J[j].size()));
      for (const auto &entry : J[j]) {
        ++k;
        IDenseVector_SetValue(SparseMatrix_GetRowArray(Jm), k, entry.first);
        DenseVector_SetValue(SparseMatrix_GetDataArray(Jm), k, entry.second);
      }
    }
    Evaluation_SetNonzeros(e, k);
    F_ = F;
    J_ = J;
  }

  void TearDown() override {
    if (SolverState_Global != nullptr) Tolmir_Destroy();
    if (mcp_ != nullptr) MCP_Destroy(mcp_);
    SolveTest::TearDown();
  }

  LMCP_Data *Data() { return static_cast<LMCP_Data *>(LMCP_GetInterfaceRecord()->data); }

  std::vector<double> Vec(const DenseVector *v) {
    return std::vector<double>(DenseVector_Array(v), DenseVector_Array(v) + n_);
  }

  // Runs the start and the model callbacks; M dense row-major, q, and the
  // count of stored entries.
  int StartAndModel(std::vector<double> *M, std::vector<double> *q) {
    LMCP_Start(Data(), 0);
    const int capacity = n_ * n_ + n_;
    std::vector<int> start(n_), len(n_), row(capacity);
    std::vector<double> value(capacity);
    q->assign(n_, 0.0);
    int nnz = capacity;
    LMCP_Model(Data(), n_, &nnz, start.data(), len.data(), row.data(), value.data(), q->data());
    M->assign(n_ * n_, 0.0);
    for (int j = 0; j < n_; ++j)
      for (int p = start[j]; p < start[j] + len[j]; ++p) (*M)[(row[p - 1] - 1) * n_ + j] += value[p - 1];
    return nnz;
  }

  // The expected model from the factors: M = R J C + P (P on stored
  // diagonal entries only), q = R F - M x-hat.
  void ExpectModel(const std::vector<double> &r, const std::vector<double> &c, double p) {
    std::vector<double> M, q;
    StartAndModel(&M, &q);
    std::vector<double> expectM(n_ * n_, 0.0), xhat(n_);
    for (int j = 0; j < n_; ++j) {
      xhat[j] = x_[j] / c[j];
      for (const auto &entry : J_[j]) {
        const int i = entry.first - 1;
        expectM[i * n_ + j] += r[i] * entry.second * c[j] + (i == j ? p * c[j] : 0.0);
      }
    }
    for (int i = 0; i < n_; ++i) {
      double expectQ = r[i] * F_[i];
      for (int j = 0; j < n_; ++j) expectQ -= expectM[i * n_ + j] * xhat[j];
      EXPECT_NEAR(q[i], expectQ, 1e-12 * (1 + std::fabs(expectQ))) << "q " << i;
      for (int j = 0; j < n_; ++j)
        EXPECT_NEAR(M[i * n_ + j], expectM[i * n_ + j], 1e-12 * (1 + std::fabs(expectM[i * n_ + j])))
            << "M " << i << "," << j;
    }
  }

  int n_ = 0;
  Problem problem_;
  MCP *mcp_ = nullptr;
  std::vector<double> x_, F_;
  Columns J_;
};

TEST_F(LinearModelTest, WithoutScalingTheModelIsJPlusPerturbation) {
  Set("linear_model_scale no");
  Set("proximal_perturbation 0.5");
  Prepare({0, -kInf}, {kInf, kInf}, {1, 2}, {3, -1}, {{{1, 250.0}, {2, 1.0}}, {{1, -2.0}, {2, 4.0}}});
  ExpectModel({1, 1}, {1, 1}, 0.5);
  EXPECT_EQ(Data()->rowsScaled, 0);
  EXPECT_EQ(Data()->columnsScaled, 0);
  EXPECT_EQ(Data()->perturbed, 1);
  EXPECT_EQ(Data()->started, 1);
  for (double v : Vec(Data()->rowScale)) EXPECT_EQ(v, 1.0);
  for (double v : Vec(Data()->colScale)) EXPECT_EQ(v, 1.0);
  for (double v : Vec(Data()->perturbation)) EXPECT_EQ(v, 0.5);
}

TEST_F(LinearModelTest, DiagonalScalingOfLargeDiagonals) {
  Prepare({0, 0}, {kInf, kInf}, {1, 1}, {1, 2}, {{{1, -250.0}, {2, 3.0}}, {{2, 99.9}}});
  ExpectModel({0.04, 1}, {1, 1}, 0.0);
  EXPECT_EQ(Data()->rowsScaled, 1);
  EXPECT_EQ(Data()->perturbed, 0);
}

TEST_F(LinearModelTest, DiagonalsBelowOneHundredLeaveTheRowsUnscaled) {
  Prepare({0, 0}, {kInf, kInf}, {1, 1}, {1, 2}, {{{1, 99.9}}, {{2, -5.0}}});
  ExpectModel({1, 1}, {1, 1}, 0.0);
  EXPECT_EQ(Data()->rowsScaled, 0);
}

TEST_F(LinearModelTest, ScaleFactorsOfEveryMethod) {
  // J = [3 4 0; 0 0 0; 0 0 200], F = (0, 0, 1); variable 3 free in the
  // first bounds, bounded below in the second.
  const Columns J = {{{1, 3.0}}, {{1, 4.0}}, {{3, 200.0}}};
  const double big = LMCP_SCALE_TINY_FACTOR;
  const double s40001 = 1.0 / std::sqrt(40001.0);
  struct Case {
    const char *method;
    bool thirdFree;
    std::vector<double> r, c;
    int rowsScaled, columnsScaled;
  } cases[] = {
      {"none", true, {1, 1, 1}, {1, 1, 1}, 0, 0},
      {"brel", true, {1, 1, 0.05}, {1, 1, 1}, 1, 0},
      {"brel", false, {1, 1, 1}, {1, 1, 1}, 0, 0},
      {"chen", true, {1, 1, 1}, {1, 1, 1}, 0, 0},
      {"chen", false, {1, 1, 0.05}, {1, 1, 1}, 1, 0},
      {"diagonal", true, {1, 1, 0.05}, {1, 1, 1}, 1, 0},
      {"row", true, {0.2, big, s40001}, {1, 1, 1}, 1, 0},
      {"col", true, {1, 1, 1}, {1.0 / 3, 0.25, 0.005}, 0, 1},
      {"both", true, {0.2, big, s40001}, {1 / 0.6, 1.25, std::sqrt(40001.0 / 40000.0)}, 1, 1},
      {"symmetric",
       true,
       {(0.2 + 1.0 / 3) / 2, (big + 0.25) / 2, (s40001 + 0.005) / 2},
       {(0.2 + 1.0 / 3) / 2, (big + 0.25) / 2, (s40001 + 0.005) / 2},
       1,
       1},
      {"ro1", true, {0.2, big, 0.005}, {1, 1, 1}, 1, 0},
      {"ro2", true, {0.2, 1, 0.5}, {1, 1, 1}, 1, 0},
      {"ro3", true, {1, 1, 0.5}, {1, 1, 1}, 1, 0},
      {"ro4", true, {0.25, 1e6, 0.005}, {1, 1, 1}, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.thirdFree ? " free" : " bounded"));
    Options_Default(options_);
    Set((std::string("linear_scale_method ") + c.method).c_str());
    if (mcp_ != nullptr) {
      Tolmir_Destroy();
      MCP_Destroy(mcp_);
      mcp_ = nullptr;
    }
    Prepare({0, 0, c.thirdFree ? -kInf : 0.0}, {kInf, kInf, kInf}, {1, 2, 3}, {0, 0, 1}, J);
    ExpectModel(c.r, c.c, 0.0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(Vec(Data()->rowScale)[i], c.r[i], 1e-14 * c.r[i]) << "r " << i;
      EXPECT_NEAR(Vec(Data()->colScale)[i], c.c[i], 1e-14 * c.c[i]) << "c " << i;
    }
    EXPECT_EQ(Data()->rowsScaled, c.rowsScaled);
    EXPECT_EQ(Data()->columnsScaled, c.columnsScaled);
  }
}

TEST_F(LinearModelTest, PerturbationReachesOnlyColumnsWithADiagonalEntry) {
  Set("linear_model_scale no");
  Set("proximal_perturbation 0.25");
  // Column 2 holds no entry in row 2; column 1 holds a zero off-diagonal.
  Prepare({0, 0}, {kInf, kInf}, {1, 1}, {1, 1}, {{{1, 2.0}, {2, 0.0}}, {{1, 1.0}}});
  std::vector<double> M, q;
  const int stored = StartAndModel(&M, &q);
  EXPECT_EQ(stored, 2);  // (1,1) and (1,2); the zero (2,1) is dropped
  EXPECT_EQ(M[0], 2.25);
  EXPECT_EQ(M[3], 0.0);
}

TEST_F(LinearModelTest, AZeroDiagonalEntryIsStored) {
  Set("linear_model_scale no");
  Prepare({0, 0}, {kInf, kInf}, {1, 1}, {1, 1}, {{{1, 0.0}, {2, 0.0}}, {{2, 5.0}}});
  LMCP_Start(Data(), 0);
  std::vector<int> start(2), len(2), row(6);
  std::vector<double> value(6), q(2);
  int nnz = 6;
  LMCP_Model(Data(), 2, &nnz, start.data(), len.data(), row.data(), value.data(), q.data());
  ASSERT_EQ(nnz, 2);
  EXPECT_EQ(len[0], 1);
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(value[0], 0.0);
  EXPECT_EQ(row[1], 2);
  EXPECT_EQ(value[1], 5.0);
}

TEST_F(LinearModelTest, ColumnScaledBoundsAndTheFinishSnapsOntoExactBounds) {
  Set("linear_scale_method col");
  // Column norms 3 and 0.5 give c = (1/3, 2).
  Prepare({0.7, -kInf}, {2.9, 4.1}, {1, 1}, {0.5, -0.25}, {{{1, 3.0}}, {{2, 0.5}}});
  LMCP_Start(Data(), 0);
  const double c1 = 1.0 / 3, c2 = 2.0;
  double x[2], l[2], u[2];
  LMCP_Bounds(Data(), 2, x, l, u);
  EXPECT_DOUBLE_EQ(x[0], 1 / c1);
  EXPECT_DOUBLE_EQ(x[1], 1 / c2);
  EXPECT_DOUBLE_EQ(l[0], 0.7 / c1);
  EXPECT_EQ(l[1], -kInf);
  EXPECT_DOUBLE_EQ(u[0], 2.9 / c1);
  EXPECT_DOUBLE_EQ(u[1], 4.1 / c2);
  // The model's own bounds are read from the LCP record, filled by its start.
  LCP *model = SolverState_Global->model;
  LCP_Start(model, 0);
  const double solution[2] = {u[0], 0.3};  // at the scaled upper bound / inside
  LMCP_Finish(Data(), solution);
  DenseVector *point = DenseVector_Create(2);
  LMCP_GetSolution(model, point);
  EXPECT_EQ(DenseVector_Value(point, 1), 2.9);  // exactly the unscaled bound
  EXPECT_DOUBLE_EQ(DenseVector_Value(point, 2), 0.3 * c2);
  DenseVector_Destroy(point);
}

TEST_F(LinearModelTest, FinishComputesTheNormalMapPointOfTheLinearization) {
  Set("linear_model_scale no");
  Set("proximal_perturbation 0.5");
  // x = (1, 1), F = (1, -2), J = [2 0; 1 4], bounds [0, 3] x [0, inf).
  Prepare({0, 0}, {3, kInf}, {1, 1}, {1, -2}, {{{1, 2.0}, {2, 1.0}}, {{2, 4.0}}});
  LMCP_Start(Data(), 0);
  const double solution[2] = {0.0, 1.5};
  LMCP_Finish(Data(), solution);
  // d = (-1, 0.5); F + J d + p d = (1 - 2 - 0.5, -2 - 1 + 2 + 0.25) = (-1.5, -0.75).
  // Component 1 at its lower bound with f < 0 stays y = 0; component 2
  // inside stays y = 1.5.
  DenseVector *z = DenseVector_Create(2);
  LMCP_NormalMapPoint(SolverState_Global->model, z);
  EXPECT_EQ(DenseVector_Value(z, 1), 0.0);
  EXPECT_EQ(DenseVector_Value(z, 2), 1.5);
  // With the solution at the lower bound and f > 0 the point moves to l - f.
  const double other[2] = {0.0, 0.0};
  Set("proximal_perturbation 0");
  LMCP_Start(Data(), 0);
  LMCP_Finish(Data(), other);
  // d = (-1, -1): f = (1 - 2, -2 - 1 - 4) = (-1, -7): both at l with f < 0: y.
  LMCP_NormalMapPoint(SolverState_Global->model, z);
  EXPECT_EQ(DenseVector_Value(z, 1), 0.0);
  EXPECT_EQ(DenseVector_Value(z, 2), 0.0);
  DenseVector_Destroy(z);
}

TEST_F(LinearModelTest, NormalMapPointMovesOffTheBoundWhereFPointsInward) {
  Set("linear_model_scale no");
  // x = (0, 0), F = (2, -3), J = I, bounds [0, 1] x [-1, 0].
  Prepare({0, -1}, {1, 0}, {0, 0}, {2, -3}, {{{1, 1.0}}, {{2, 1.0}}});
  LMCP_Start(Data(), 0);
  const double solution[2] = {0.0, 0.0};
  LMCP_Finish(Data(), solution);
  DenseVector *z = DenseVector_Create(2);
  LMCP_NormalMapPoint(SolverState_Global->model, z);
  EXPECT_EQ(DenseVector_Value(z, 1), 0.0 - 2.0);  // l - f
  EXPECT_EQ(DenseVector_Value(z, 2), 0.0 + 3.0);  // u - f
  DenseVector_Destroy(z);
}

TEST_F(LinearModelTest, SizeAndNamesComeFromTheState) {
  Prepare({0, 0}, {kInf, kInf}, {1, 1}, {1, 1}, {{{1, 1.0}}, {{2, 1.0}}});
  int n = 0, nnz = 0;
  LMCP_Problem_Size(Data(), &n, &nnz);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(nnz, SolverState_Global->maxNnz);
  char name[256];
  LMCP_Con_Name(Data(), 2, name, 256);
  EXPECT_STREQ(name, "f[    2]");
  LMCP_Var_Name(Data(), 1, name, 256);
  EXPECT_STREQ(name, "x[    1]");
  IDenseVector_SetDimension(SolverState_Global->b, 2);
  IDenseVector_SetValue(SolverState_Global->b, 1, 3);
  IDenseVector_SetValue(SolverState_Global->b, 2, 1);
  int basis[2] = {0, 0};
  LMCP_Basis(Data(), 2, basis);
  EXPECT_EQ(basis[0], 3);
  EXPECT_EQ(basis[1], 1);
}

using LinearModelDeathTest = LinearModelTest;

TEST_F(LinearModelDeathTest, TooSmallACapacityIsAnError) {
  Set("linear_model_scale no");
  Prepare({0, 0}, {kInf, kInf}, {1, 1}, {1, 1}, {{{1, 1.0}, {2, 2.0}}, {{2, 1.0}}});
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        LMCP_Start(Data(), 0);
        std::vector<int> ints(6);
        std::vector<double> doubles(4);
        int nnz = 2;
        LMCP_Model(Data(), 2, &nnz, &ints[0], &ints[2], &ints[4], &doubles[0], &doubles[2]);
      },
      ::testing::ExitedWithCode(255), "^Too small.\n$");
}

}  // namespace
}  // namespace solve_test
