// Sparse matrix numerics against a dense reference built in the test from
// the matrix's logical entries, on random matrices stored in scrambled
// column order with gaps, duplicate entries, NaN and signed zeros.
#include "core/sparse_matrix_numerics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"
#include "tolmir_error.h"

namespace {

// NaN compares unequal to everything, itself included, so the tests that expect it ask std::isnan
// instead of comparing values.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using tolmir_test::RouteErrorsToStderr;
using tolmir_test::MakeVector;

// The column is not stored here: it is the position of the surrounding vector in Model::columns,
// 0-based, while row is 1-based.
struct Entry {
  int row;  // 1-based
  double value;
};

// The logical matrix: per column its entries in storage order.
struct Model {
  // Kept apart from the entries because a row may have no entry at all and could not be recovered
  // from them.
  int rows = 0;
  std::vector<std::vector<Entry>> columns;
  int cols() const { return (int)columns.size(); }
};

// Stores the model with the columns in a random order, a random gap before
// each column and garbage in the gaps.
SparseMatrix *Store(const Model &model, std::mt19937 &gen) {
  const int cols = model.cols();
  std::vector<int> order(cols);
  for (int j = 0; j < cols; ++j) order[j] = j;
  std::shuffle(order.begin(), order.end(), gen);
  // Each column needs room for its entries plus a gap of at most 3; the leading 1 keeps the
  // capacity positive. Columns of 2 and 0 entries give 1 + 5 + 3 = 9.
  int capacity = 1;
  for (const auto &c : model.columns) capacity += (int)c.size() + 3;
  SparseMatrix *m = SparseMatrix_Create(model.rows, cols, capacity);
  int pos = 0;
  std::uniform_int_distribution<int> gap(0, 3);
  // The shuffled order decides where a column lands, while j still names the logical column.
  // Column j + 1 therefore need not start where column j ends, and a method has to go through both
  // col and len to find its entries.
  for (int j : order) {
    for (int g = gap(gen); g > 0; --g, ++pos) {
      // The garbage carries a valid row index and a huge value, so a method that walks into a gap
      // adds 1e300 to row 1 and shows up as a wrong result.
      m->row->data[pos] = 1;
      m->data->data[pos] = 1e300;
    }
    // Starts are 1-based: a column whose first entry goes to slot 4 is recorded as 5. An empty
    // column gets a start as well, with length 0, and shares it with whatever is written next.
    m->col->data[j] = pos + 1;
    m->len->data[j] = (int)model.columns[j].size();
    for (const Entry &e : model.columns[j]) {
      m->row->data[pos] = e.row;
      m->data->data[pos] = e.value;
      ++pos;
    }
  }
  SparseMatrix_SetRows(m, model.rows);
  SparseMatrix_SetCols(m, cols);
  // pos has counted the gap slots too, so this is the extent of the used storage and can exceed
  // the number of logical entries.
  SparseMatrix_SetNonzeros(m, pos);
  return m;
}

Model RandomModel(std::mt19937 &gen, int rows, int cols) {
  Model model;
  model.rows = rows;
  model.columns.resize(cols);
  std::uniform_real_distribution<double> value(-4.0, 4.0);
  std::uniform_int_distribution<int> rowOf(1, rows);
  // The lower limit 0 produces empty columns, and the upper limit keeps a column at 4 entries or
  // fewer even when there are more rows.
  std::uniform_int_distribution<int> count(0, std::min(rows, 4));
  std::uniform_int_distribution<int> kind(0, 19);
  for (auto &column : model.columns) {
    const int k = count(gen);
    for (int t = 0; t < k; ++t) {
      double v = value(gen);
      // Three of the twenty equally likely kinds replace the random value, so about 5% of the
      // entries each become NaN, -0.0 and 0.0.
      switch (kind(gen)) {
        case 0: v = kNaN; break;
        case 1: v = -0.0; break;
        case 2: v = 0.0; break;
        default: break;
      }
      column.push_back({rowOf(gen), v});  // duplicates of a row are allowed
    }
  }
  return model;
}

std::vector<double> RandomVector(std::mt19937 &gen, int n, bool withSpecials) {
  std::uniform_real_distribution<double> value(-3.0, 3.0);
  std::uniform_int_distribution<int> kind(0, 9);
  std::vector<double> v(n);
  for (double &x : v) {
    x = value(gen);
    if (withSpecials) {
      // One draw decides between the specials, so an element gets at most one of them, each with a
      // chance of one in ten.
      int k = kind(gen);
      if (k == 0) x = 0.0;
      if (k == 1) x = -0.0;
      // Vectors of up to three elements never receive NaN, which leaves the small shapes with
      // numeric results to compare instead of mostly NaN.
      if (k == 2 && n > 3) x = kNaN;
    }
  }
  return v;
}

// A value and the sum of the magnitudes that formed it (for the tolerance).
struct Sum {
  double value = 0.0;
  double magnitude = 0.0;
  // The magnitude keeps growing when terms cancel. Adding 4 and -4 leaves value 0 but magnitude 8,
  // so ExpectClose allows for the rounding of the terms, not just of the small result.
  void add(double t) {
    value += t;
    magnitude += std::fabs(t);
  }
};

void ExpectClose(const std::vector<Sum> &expected, const DenseVector *got, const char *what) {
  // The loop below indexes got by the expected size, so a mismatch has to end this function;
  // ASSERT_EQ returns from here only and the calling test carries on.
  ASSERT_EQ((int)expected.size(), got->size) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    const double e = expected[i].value, g = got->data[i];
    // EXPECT_NEAR fails whenever an operand is NaN, so an expected NaN needs its own branch.
    if (std::isnan(e)) {
      EXPECT_TRUE(std::isnan(g)) << what << " element " << i + 1;
    } else {
      // The added 1.0 sets a floor of 1e-14 for elements to which nothing was added.
      EXPECT_NEAR(g, e, 1e-14 * (expected[i].magnitude + 1.0)) << what << " element " << i + 1;
    }
  }
}

std::vector<Sum> FromValues(const std::vector<double> &v) {
  std::vector<Sum> s(v.size());
  // Going through add also enters the starting value into the magnitude, so a large y0 widens the
  // tolerance accordingly.
  for (size_t i = 0; i < v.size(); ++i) s[i].add(v[i]);
  return s;
}

TEST(SparseMatrixNumerics, RandomMatricesAgainstADenseReference) {
  // The fixed seed repeats the same trials from run to run, but the standard leaves the
  // distribution algorithms open, so another library may produce other matrices.
  std::mt19937 gen(20240611);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    // The two remainders run through all 42 shapes from 1 x 1 to 7 x 6 before repeating. Trial 10,
    // for example, gives 4 rows and 2 columns.
    const int rows = 1 + trial % 7, cols = 1 + (trial / 7) % 6;
    const Model model = RandomModel(gen, rows, cols);
    SparseMatrix *A = Store(model, gen);

    // Dense images: value sums and the stored-entry pattern.
    std::vector<std::vector<std::vector<double>>> cell(rows, std::vector<std::vector<double>>(cols));
    // A cell keeps a list of values, not their sum, because duplicates count separately: 1 and 2
    // in the same cell contribute 1 + 4 = 5 to a sum of squares, not 9.
    for (int j = 0; j < cols; ++j)
      for (const Entry &e : model.columns[j]) cell[e.row - 1][j].push_back(e.value);

    const std::vector<double> x = RandomVector(gen, cols, true);
    const std::vector<double> xt = RandomVector(gen, rows, true);
    const std::vector<double> y0 = RandomVector(gen, rows, false);
    const std::vector<double> y0t = RandomVector(gen, cols, false);
    const std::vector<double> d = RandomVector(gen, rows, true);
    DenseVector *vx = MakeVector(x), *vxt = MakeVector(xt), *vy0 = MakeVector(y0), *vy0t = MakeVector(y0t), *vd = MakeVector(d);
    // Results have either rows or cols elements, and this capacity holds both. As dst is reused,
    // the size check in ExpectClose also shows that each call sets the size anew.
    DenseVector *dst = DenseVector_Create(rows + cols);

    // A x and y0 + A x: columns with x_j exactly zero (either sign) are
    // skipped, so their NaN entries do not reach the result.
    for (int withY0 = 0; withY0 < 2; ++withY0) {
      std::vector<Sum> ref = withY0 ? FromValues(y0) : std::vector<Sum>(rows);
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
          if (x[j] != 0.0)
            for (double a : cell[i][j]) ref[i].add(a * x[j]);
      SparseMatrix_MultVector(dst, A, vx, withY0 ? vy0 : nullptr);
      ExpectClose(ref, dst, "MultVector");
      if (withY0) {  // accumulating onto dst itself
        // A fresh copy takes the overwriting, since vy0 is needed unchanged by the MultColumns
        // check below.
        DenseVector *acc = MakeVector(y0);
        SparseMatrix_MultVector(acc, A, vx, acc);
        ExpectClose(ref, acc, "MultVector onto y0");
        DenseVector_Destroy(acc);
      }
    }

    // A' x and y0 + A' x.
    for (int withY0 = 0; withY0 < 2; ++withY0) {
      // Unlike the product above, the reference does not skip zero multipliers: 0 * NaN is NaN, so
      // a NaN entry reaches its column's result even where xt is zero.
      std::vector<Sum> ref = withY0 ? FromValues(y0t) : std::vector<Sum>(cols);
      for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i)
          for (double a : cell[i][j]) ref[j].add(xt[i] * a);
      SparseMatrix_TransMultVector(dst, A, vxt, withY0 ? vy0t : nullptr);
      ExpectClose(ref, dst, "TransMultVector");
    }

    // A chosen list of columns, with repeats and zero coefficients.
    {
      std::uniform_int_distribution<int> colOf(1, cols);
      // k can exceed the number of columns, which forces repeats: with one column and k = 4 the
      // same column is added four times, each time with its own coefficient.
      const int k = 1 + trial % 4;
      IDenseVector *list = IDenseVector_Create(k);
      std::vector<double> c = RandomVector(gen, k, true);
      for (int t = 0; t < k; ++t) list->data[t] = colOf(gen);
      // The elements were written straight into data, so the size has to be set by hand.
      list->size = k;
      DenseVector *vc = MakeVector(c);
      std::vector<Sum> ref = FromValues(y0);
      for (int t = 0; t < k; ++t)
        if (c[t] != 0.0)
          for (int i = 0; i < rows; ++i)
            for (double a : cell[i][list->data[t] - 1]) ref[i].add(a * c[t]);
      SparseMatrix_MultColumns(dst, A, list, vc, vy0);
      ExpectClose(ref, dst, "MultColumns");
      DenseVector_Destroy(vc);
      IDenseVector_Destroy(list);
    }

    // Row and column norms.
    {
      std::vector<Sum> rowSq(rows), colSq(cols), scaledColSq(cols), rowAbs(rows), colAbs(cols);
      std::vector<Sum> rowMax(rows);
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
          for (double a : cell[i][j]) {
            rowSq[i].add(a * a);
            colSq[j].add(a * a);
            // The row factor is applied before squaring, so a NaN in d spreads to each column that
            // has an entry in that row.
            scaledColSq[j].add((d[i] * a) * (d[i] * a));
            rowAbs[i].add(std::fabs(a));
            colAbs[j].add(std::fabs(a));
            // A comparison with NaN is false, so NaN entries are passed over here, although they
            // do spread through the sums above. The magnitude stays 0, which leaves a tolerance of
            // 1e-14.
            if (std::fabs(a) > rowMax[i].value) rowMax[i].value = std::fabs(a);
          }
      SparseMatrix_RowSumSquares(dst, A);
      ExpectClose(rowSq, dst, "RowSumSquares");
      SparseMatrix_ColSumSquares(dst, A);
      ExpectClose(colSq, dst, "ColSumSquares");
      SparseMatrix_ScaledColSumSquares(dst, A, vd);
      ExpectClose(scaledColSq, dst, "ScaledColSumSquares");
      SparseMatrix_RowSumAbs(dst, A);
      ExpectClose(rowAbs, dst, "RowSumAbs");
      SparseMatrix_ColSumAbs(dst, A);
      ExpectClose(colAbs, dst, "ColSumAbs");
      SparseMatrix_RowMaxAbs(dst, A);
      ExpectClose(rowMax, dst, "RowMaxAbs");
      // EXPECT_NEAR cannot tell -0.0 from 0.0, so the sign is tested separately: a row holding
      // only -0.0, or nothing, must still report +0.0.
      for (int i = 0; i < rows; ++i) EXPECT_FALSE(std::signbit(dst->data[i]));

      // The largest 1-norm and its first position.
      double max = -1;
      int index = -1;
      SparseMatrix_MaxColSumAbs(&max, &index, dst, A);
      ExpectClose(colAbs, dst, "MaxColSumAbs work");
      double best = colAbs[0].value;
      int at = 1;
      // The margin keeps rounding differences from moving the reference to a later, practically
      // equal column. A NaN in a later column is ignored, while one in the first column stays in
      // best and the checks below are skipped.
      for (int j = 1; j < cols; ++j)
        if (colAbs[j].value > best + 1e-12) best = colAbs[j].value, at = j + 1;
      if (!std::isnan(best)) {
        EXPECT_EQ(index, at);
        EXPECT_NEAR(max, best, 1e-12 * (1 + best));
      }
      // Only the row sums left in the work vector are compared here; the maximum and its position
      // are checked in HandComputedCases.
      SparseMatrix_MaxRowSumAbs(&max, &index, dst, A);
      ExpectClose(rowAbs, dst, "MaxRowSumAbs work");
    }

    // Entry statistics over the nonzero entries in column order.
    {
      double maxAbs = 0.0, sum = 0.0;
      // Position (1, 1) is what remains when no entry exceeds zero in magnitude.
      int maxRow = 1, maxCol = 1;
      std::vector<double> mags;
      for (int j = 0; j < cols; ++j)
        for (const Entry &e : model.columns[j]) {
          const double a = std::fabs(e.value);
          // Zeros of either sign are left out of the count as well as the sum. NaN passes this
          // test, so it turns the mean into NaN but never becomes the maximum.
          if (a == 0.0) continue;
          mags.push_back(a);
          sum += a;
          if (a > maxAbs) maxAbs = a, maxRow = e.row, maxCol = j + 1;
        }
      const double mean = sum / std::max<double>(1.0, (double)mags.size());
      double squares = 0.0;
      for (double a : mags) squares += (a - mean) * (a - mean);
      // The divisor is the count less one, held at 1 or more: a single entry gives 0 / 1 = 0
      // instead of 0 / 0.
      const double stdev = std::sqrt(squares / std::max<double>(1.0, (double)mags.size() - 1.0));
      double gMax, gMean, gStd;
      int gRow, gCol;
      SparseMatrix_EntryStatistics(A, &gMax, &gRow, &gCol, &gMean, &gStd);
      // The maximum is a copy of one magnitude with no arithmetic on it, so exact equality is
      // required.
      EXPECT_EQ(gMax, maxAbs);
      EXPECT_EQ(gRow, maxRow);
      EXPECT_EQ(gCol, maxCol);
      if (std::isnan(mean)) {
        EXPECT_TRUE(std::isnan(gMean));
        EXPECT_TRUE(std::isnan(gStd));
      } else {
        EXPECT_NEAR(gMean, mean, 1e-14 * (1 + mean));
        EXPECT_NEAR(gStd, stdev, 1e-12 * (1 + stdev));
      }
    }

    // Row scaling changes exactly the stored entries by their row factor.
    {
      // This comes last because it overwrites the values of A in place, while all references above
      // were formed from the unscaled model.
      SparseMatrix_ScaleRows(A, vd);
      for (int j = 0; j < cols; ++j) {
        const int start = A->col->data[j] - 1;
        for (size_t t = 0; t < model.columns[j].size(); ++t) {
          const Entry &e = model.columns[j][t];
          const double expected = e.value * d[e.row - 1];
          const double got = A->data->data[start + t];
          if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got));
          } else {
            // A single multiplication is rounded the same way on both sides, so no tolerance is
            // needed. Equality treats both zeros alike, hence the separate sign check.
            EXPECT_EQ(got, expected);
            EXPECT_EQ(std::signbit(got), std::signbit(expected));
          }
        }
      }
    }

    DenseVector_Destroy(vx);
    DenseVector_Destroy(vxt);
    DenseVector_Destroy(vy0);
    DenseVector_Destroy(vy0t);
    DenseVector_Destroy(vd);
    DenseVector_Destroy(dst);
    SparseMatrix_Destroy(A);
  }
}

// A 3 x 3 matrix with columns (1, -3 | 3 | empty) for the hand cases.
SparseMatrix *Small() {
  SparseMatrix *m = SparseMatrix_Create(3, 3, 4);
  // Column 2 starts at slot 3, and the empty column 3 gets start 4, one past the last entry.
  const int col[] = {1, 3, 4}, len[] = {2, 1, 0}, row[] = {1, 3, 2};
  const double val[] = {1.0, -3.0, 3.0};
  for (int j = 0; j < 3; ++j) m->col->data[j] = col[j], m->len->data[j] = len[j];
  for (int p = 0; p < 3; ++p) m->row->data[p] = row[p], m->data->data[p] = val[p];
  SparseMatrix_SetRows(m, 3);
  SparseMatrix_SetCols(m, 3);
  SparseMatrix_SetNonzeros(m, 3);
  return m;
}

TEST(SparseMatrixNumerics, HandComputedCases) {
  SparseMatrix *m = Small();
  double maxAbs, mean, stdev;
  int row, col;
  SparseMatrix_EntryStatistics(m, &maxAbs, &row, &col, &mean, &stdev);
  EXPECT_EQ(maxAbs, 3.0);
  EXPECT_EQ(row, 3);  // the -3 comes first in storage order
  EXPECT_EQ(col, 1);
  EXPECT_DOUBLE_EQ(mean, 7.0 / 3.0);
  const double a = 1 - 7.0 / 3.0, b = 3 - 7.0 / 3.0;
  // The mean is 7/3, so the deviations are -4/3, 2/3 and 2/3. Their squares add up to 8/3, and
  // dividing by 3 - 1 gives 4/3, with a root of about 1.155.
  EXPECT_DOUBLE_EQ(stdev, std::sqrt((a * a + 2 * b * b) / 2));

  // Two columns of equal 1-norm: the first wins; 2 x 3 transposed product.
  DenseVector *work = DenseVector_Create(3);
  double max;
  int index;
  m->data->data[2] = -4.0;  // column 1 norm 4, column 2 norm 4
  SparseMatrix_MaxColSumAbs(&max, &index, work, m);
  EXPECT_EQ(max, 4.0);
  EXPECT_EQ(index, 1);
  // The row sums of magnitudes are now 1, 4 and 3, so row 2 wins.
  SparseMatrix_MaxRowSumAbs(&max, &index, work, m);
  EXPECT_EQ(max, 4.0);
  EXPECT_EQ(index, 2);
  // Only the row count changes and the entries stay stored. With no row to choose, the result is
  // maximum 0 at position 0.
  m->rows = 0;
  SparseMatrix_MaxRowSumAbs(&max, &index, work, m);
  EXPECT_EQ(max, 0.0);
  EXPECT_EQ(index, 0);
  m->rows = 3;

  // All-zero entries: nothing counted.
  for (int p = 0; p < 3; ++p) m->data->data[p] = (p == 1) ? -0.0 : 0.0;
  SparseMatrix_EntryStatistics(m, &maxAbs, &row, &col, &mean, &stdev);
  EXPECT_EQ(maxAbs, 0.0);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(stdev, 0.0);

  // ScaleRows of a matrix without rows changes nothing.
  DenseVector *d = DenseVector_Create(3);
  DenseVector_Fill(d, 3, 2.0);
  m->data->data[0] = 5.0;
  m->rows = 0;
  SparseMatrix_ScaleRows(m, d);
  EXPECT_EQ(m->data->data[0], 5.0);
  DenseVector_Destroy(d);
  DenseVector_Destroy(work);
  SparseMatrix_Destroy(m);
}

TEST(SparseMatrixNumerics, MultVectorSkipsOnlyExactZeros) {
  SparseMatrix *m = Small();
  DenseVector *x = MakeVector({kNaN, -0.0, 0.0});
  DenseVector *dst = DenseVector_Create(3);
  SparseMatrix_MultVector(dst, m, x, nullptr);
  // Rows 1 and 3 have entries in column 1 and so pick up its NaN multiplier.
  EXPECT_TRUE(std::isnan(dst->data[0]));
  EXPECT_EQ(dst->data[1], 0.0);  // row 2 has no entry in column 1
  EXPECT_TRUE(std::isnan(dst->data[2]));
  x->data[0] = -0.0;
  m->data->data[2] = kNaN;  // column 2 is skipped by its -0.0 multiplier
  SparseMatrix_MultVector(dst, m, x, nullptr);
  // Every multiplier is now a zero, so the NaN entry must not show; it would fail this comparison,
  // because NaN equals nothing.
  EXPECT_EQ(std::vector<double>(dst->data, dst->data + 3), std::vector<double>(3, 0.0));
  // MultColumns with list (3, 1) and coefficients (2, 0): column 1 skipped.
  IDenseVector *list = IDenseVector_Create(2);
  // Column 2 comes first with coefficient 2, then column 1 with coefficient 0.
  list->data[0] = 2, list->data[1] = 1, list->size = 2;
  m->data->data[2] = 3.0;
  DenseVector *c = MakeVector({2.0, 0.0});
  DenseVector *y0 = MakeVector({1, 1, 1});
  // Column 2 holds 3 in row 2, giving 1 + 2 * 3 = 7 there, while rows 1 and 3 keep their 1 from
  // y0.
  SparseMatrix_MultColumns(dst, m, list, c, y0);
  EXPECT_EQ(std::vector<double>(dst->data, dst->data + dst->size),
            (std::vector<double>{1, 7, 1}));
  IDenseVector_Destroy(list);
  DenseVector_Destroy(c);
  DenseVector_Destroy(y0);
  DenseVector_Destroy(x);
  DenseVector_Destroy(dst);
  SparseMatrix_Destroy(m);
}

TEST(SparseMatrixNumerics, PerturbDiagonalTouchesTheFirstDiagonalEntryOnly) {
  // 3 x 2: column 1 holds row 1 twice, column 2 holds row 2 after row 3.
  SparseMatrix *m = SparseMatrix_Create(3, 2, 4);
  const int row[] = {1, 1, 3, 2};
  const double val[] = {1.0, 1.0, 5.0, 2.0};
  m->col->data[0] = 1, m->len->data[0] = 2;
  m->col->data[1] = 3, m->len->data[1] = 2;
  for (int p = 0; p < 4; ++p) m->row->data[p] = row[p], m->data->data[p] = val[p];
  SparseMatrix_SetRows(m, 3);
  SparseMatrix_SetCols(m, 2);
  SparseMatrix_SetNonzeros(m, 4);
  // The third value has no column to go with, and 100 would stand out if it were applied.
  DenseVector *d = MakeVector({0.5, -2.0, 100.0});
  // Column 1 changes its first row 1 entry to 1 + 0.5 and leaves the duplicate alone. Column 2 has
  // to be searched past row 3 to reach 2 - 2 = 0.
  SparseMatrix_PerturbDiagonal(m, d);
  EXPECT_EQ(std::vector<double>(m->data->data, m->data->data + 4),
            (std::vector<double>{1.5, 1.0, 5.0, 0.0}));
  DenseVector_Destroy(d);
  SparseMatrix_Destroy(m);
}

TEST(SparseMatrixNumericsDeathTest, PerturbDiagonalWithoutTheEntryIsAnInternalError) {
  // The statement runs in a child process and its stderr is matched as a regular expression, so
  // errors are routed there inside the statement and the parentheses of the message are escaped.
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        SparseMatrix *m = Small();  // column 3 is empty
        DenseVector *d = MakeVector({1, 1, 1});
        SparseMatrix_PerturbDiagonal(m, d);
      },
      ::testing::ExitedWithCode(255),
      "SparseMatrix\\(2470\\): PerturbDiagonal: could not perform perturbation\n");
}

TEST(SparseMatrixNumerics, NothingAllocates) {
  SparseMatrix *m = Small();
  DenseVector *x = MakeVector({1, 2, 3}), *dst = DenseVector_Create(3);
  {
    // The counter exists only in this block, so creating the operands before it and destroying
    // them after it are not counted.
    tolmir_test::CountingMemory memory;
    double a, b, c;
    int i, j;
    SparseMatrix_MultVector(dst, m, x, nullptr);
    // dst is also the vector added to, so the accumulating form is covered as well.
    SparseMatrix_TransMultVector(dst, m, x, dst);
    SparseMatrix_RowSumSquares(dst, m);
    SparseMatrix_MaxColSumAbs(&a, &i, dst, m);
    SparseMatrix_EntryStatistics(m, &a, &i, &j, &b, &c);
    EXPECT_EQ(memory.allocations(), 0);
  }
  DenseVector_Destroy(x);
  DenseVector_Destroy(dst);
  SparseMatrix_Destroy(m);
}

}  // namespace
