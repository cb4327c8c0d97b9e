// Schur-complement update layer without any library: B0 is solved by a
// dense LU written here, and every solve after a replacement is checked
// against a dense solve of the current basis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "factor/blu.h"
#include "tolmir_output.h"
#include "support/counting_memory.h"
#include "test_basis_support.h"

namespace {

using Column = std::vector<double>;

// x = B^-1 b for the square matrix whose columns are cols (the rows of
// cols are the columns of B).
std::vector<double> DenseSolve(const std::vector<Column> &cols, std::vector<double> b) {
  return basis_test::ReferenceSolve(basis_test::Transpose(cols), std::move(b));
}

double MaxAbs(const std::vector<double> &v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

// Drives a BLU record the way a basis method does.  J's columns are
// numbered from 1; basis holds 1-based column numbers.
class Harness {
 public:
  Harness(std::vector<Column> J, std::vector<int> basis, int maxK, double threshold)
      : J_(std::move(J)), basis_(std::move(basis)) {
    m_ = static_cast<int>(basis_.size());
    BLU_Create(&blu_, m_, maxK, threshold, 1e-14);
    Refactor();
  }
  ~Harness() { BLU_Destroy(&blu_); }

  BLU &blu() { return blu_; }
  const std::vector<int> &basis() const { return basis_; }

  void Refactor() {
    base_ = basis_;
    BLU_Reset(&blu_, base_.data(), m_);
    BLU_SizeColumns(&blu_, static_cast<int>(J_.size()));
  }

  // x = B^-1 rhs through the layer.
  std::vector<double> Solve(const std::vector<double> &rhs) {
    std::vector<double> y0 = DenseSolve(Columns(base_), rhs);
    for (int r = 0; r < m_; ++r) blu_.y0[r] = y0[r];
    std::vector<double> x(m_);
    EXPECT_EQ(BLU_Solve(&blu_, x.data()), 0);
    return x;
  }

  // Solve with the entering column, then replace; returns the status.
  int Replace(int position, int column) {
    Solve(J_[column - 1]);
    basis_[position - 1] = column;
    return BLU_Replace(&blu_, column, position);
  }

  // Largest difference between the layer's solution and a dense solve of
  // the current basis, relative to the solution, for a fixed rhs.
  double SolveError(const std::vector<double> &rhs) {
    std::vector<double> x = Solve(rhs);
    std::vector<double> ref = DenseSolve(Columns(basis_), rhs);
    double d = 0;
    for (int r = 0; r < m_; ++r) d = std::max(d, std::fabs(x[r] - ref[r]));
    return d / std::max(1.0, MaxAbs(ref));
  }

 private:
  std::vector<Column> Columns(const std::vector<int> &b) const {
    std::vector<Column> cols;
    for (int c : b) cols.push_back(J_[c - 1]);
    return cols;
  }

  std::vector<Column> J_;
  std::vector<int> basis_, base_;
  int m_;
  BLU blu_;
};

// Columns 1..m dominated by their own row, further columns random.
std::vector<Column> MakeJ(int m, int columns, unsigned seed, double sparsity = 0.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0), coin(0.0, 1.0);
  std::vector<Column> J(columns, Column(m, 0.0));
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < m; ++r)
      if (coin(gen) >= sparsity) J[c][r] = value(gen);
    J[c][c % m] += 3.0;
  }
  return J;
}

std::vector<int> Identity(int m) {
  std::vector<int> b(m);
  for (int i = 0; i < m; ++i) b[i] = i + 1;
  return b;
}

std::vector<double> Rhs(int m) {
  std::vector<double> b(m);
  for (int i = 0; i < m; ++i) b[i] = 1.0 + 0.5 * i - 0.1 * i * i;
  return b;
}

// One step of the scripted sequence and what it must leave behind.
struct Step {
  int position, column;
  int kAfter;
};

// Through every case: base -> new, added -> new, base -> base removed
// earlier, added -> base removed earlier (the last added column and an
// earlier one).
const Step kScript[] = {
    {2, 7, 1},   // base 2 leaves, new 7 enters
    {4, 8, 2},   // base 4 leaves, new 8 enters
    {2, 9, 2},   // added 7 leaves, new 9 enters
    {5, 2, 2},   // base 5 leaves, base 2 (removed at step 1) comes back
    {4, 5, 1},   // added 8 leaves, base 5 comes back
    {2, 4, 0},   // added 9 (the last) leaves, base 4 comes back
    {1, 10, 1},  // base 1 leaves
    {3, 11, 2},  // base 3 leaves
    {6, 12, 3},  // base 6 leaves
    {1, 3, 2},   // added 10 (not the last) leaves, base 3 comes back
    {3, 1, 1},   // added 11 (the last) leaves, base 1 comes back
    {6, 6, 0},   // added 12 leaves, base 6 back in its own place: k = 0
                 // while base columns 2, 4 and 5 stand at other positions
};

class BluScript : public ::testing::TestWithParam<double> {};

TEST_P(BluScript, EveryReplaceCaseMatchesDenseSolves) {
  const int m = 6;
  Harness h(MakeJ(m, 12, 3), Identity(m), 6, GetParam());
  for (const Step &s : kScript) {
    ASSERT_EQ(h.Replace(s.position, s.column), 2) << "column " << s.column;
    EXPECT_EQ(BLU_NumUpdates(&h.blu()), s.kAfter) << "column " << s.column;
    EXPECT_LE(h.SolveError(Rhs(m)), 1e-12) << "column " << s.column;
  }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, BluScript, ::testing::Values(0.0, 0.4, 1.0),
                         [](const ::testing::TestParamInfo<double> &info) {
                           return "threshold" + std::to_string(static_cast<int>(info.param * 10));
                         });

TEST(Blu, ThresholdsZeroAndOneGiveEqualResults) {
  const int m = 8;
  // Sparse added columns so that both storage kinds really differ.
  std::vector<Column> J = MakeJ(m, 20, 5, 0.7);
  Harness dense(J, Identity(m), 8, 0.0), sparse(J, Identity(m), 8, 1.0);
  const Step steps[] = {{1, 9, 1}, {3, 12, 2}, {5, 15, 3}, {3, 3, 2}, {1, 17, 2}, {7, 1, 3}};
  for (const Step &s : steps) {
    ASSERT_EQ(dense.Replace(s.position, s.column), 2);
    ASSERT_EQ(sparse.Replace(s.position, s.column), 2);
    std::vector<double> a = dense.Solve(Rhs(m)), b = sparse.Solve(Rhs(m));
    for (int r = 0; r < m; ++r) EXPECT_NEAR(a[r], b[r], 1e-12 * std::max(1.0, std::fabs(a[r])));
  }
  // threshold 1: every added column sparse; 0: every column with more than
  // one entry above tol dense.
  EXPECT_EQ(sparse.blu().slotSize, m);
  EXPECT_EQ(sparse.blu().denseUsed, 0);
  EXPECT_EQ(sparse.blu().sparseUsed, BLU_NumUpdates(&sparse.blu()));
  EXPECT_EQ(dense.blu().slotSize, 1);
  EXPECT_EQ(dense.blu().denseUsed, BLU_NumUpdates(&dense.blu()));
}

TEST(Blu, RandomReplacementsStayAccurate) {
  const int m = 12, columns = 40;
  std::mt19937 gen(17);
  Harness h(MakeJ(m, columns, 9, 0.5), Identity(m), 7, 0.4);
  int refactors = 0;
  for (int step = 0; step < 300; ++step) {
    if (BLU_NumUpdates(&h.blu()) == BLU_MaxUpdates(&h.blu())) {
      h.Refactor();
      ++refactors;
    }
    int position = 1 + static_cast<int>(gen() % m);
    int column;
    do {
      column = 1 + static_cast<int>(gen() % columns);
    } while (std::find(h.basis().begin(), h.basis().end(), column) != h.basis().end());
    int status = h.Replace(position, column);
    ASSERT_TRUE(status == 2 || status == 3);
    if (status == 3) {
      h.Refactor();
      ++refactors;
    }
    ASSERT_LE(h.SolveError(Rhs(m)), 1e-10) << "step " << step;
  }
  EXPECT_GT(refactors, 0);
}

TEST(Blu, SolveWithoutUpdatesCopiesY0) {
  Harness h(MakeJ(4, 4, 1), Identity(4), 4, 0.4);
  BLU &blu = h.blu();
  const double y0[4] = {1.25, -3.0, 1e-300, 7.0};
  for (int r = 0; r < 4; ++r) blu.y0[r] = y0[r];
  double x[4];
  EXPECT_EQ(BLU_Solve(&blu, x), 0);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(x[r], y0[r]);
}

TEST(Blu, ZeroColumnIsAnEmptySparseSlotAndSingular) {
  const int m = 5;
  std::vector<Column> J = MakeJ(m, 6, 2);
  J[5] = Column(m, 0.0);
  Harness h(J, Identity(m), 5, 0.4);
  EXPECT_EQ(h.Replace(3, 6), 3);
  EXPECT_EQ(h.blu().sparseUsed, 1);
  EXPECT_EQ(h.blu().denseUsed, 0);
  EXPECT_EQ(h.blu().sparseCount[0], 0);
}

TEST(Blu, CapacityFollowsTheBasis) {
  tolmir_test::CountingMemory memory;
  {
    BLU blu;
    BLU_Create(&blu, 3, 5, 0.4, 1e-14);
    EXPECT_EQ(BLU_MaxUpdates(&blu), 5);
    EXPECT_EQ(blu.scatterSize, 13);  // 4 m + 1
    const int cols[6] = {1, 2, 30, 4, 5, 6};
    BLU_Reset(&blu, cols, 6);  // more positions and a far column
    EXPECT_EQ(blu.maxM, 6);
    EXPECT_EQ(blu.m, 6);
    EXPECT_EQ(BLU_MaxUpdates(&blu), 5);
    EXPECT_GE(blu.scatterSize, 30);
    BLU_SizeColumns(&blu, 100);
    EXPECT_EQ(blu.scatterSize, 100);
    BLU_Destroy(&blu);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
}

TEST(BluDeathTest, MisuseIsAnError) {
  struct Case {
    int position, column;
    const char *text;
  };
  const Case cases[] = {
      {0, 5, "position outside the basis"},
      {5, 5, "position outside the basis"},
      {1, 0, "column outside the columns"},
      {1, 18, "column outside the columns"},  // scatter holds 4 m + 1
  };
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          Output_SetStatus(stderr);
          Harness h(MakeJ(4, 9, 1), Identity(4), 4, 0.4);
          BLU_Replace(&h.blu(), c.column, c.position);
        },
        ::testing::ExitedWithCode(255), c.text);
  }
  // A full record cannot take another new column.
  EXPECT_EXIT(
      {
        Output_SetStatus(stderr);
        Harness h(MakeJ(4, 9, 1), Identity(4), 1, 0.4);
        h.Replace(1, 5);
        h.Replace(2, 6);
      },
      ::testing::ExitedWithCode(255), "no room for another update");
}

}  // namespace
