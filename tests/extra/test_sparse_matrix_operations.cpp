// SparseMatrix operations against a dense mirror the test builds itself, on
// fixtures with unsorted rows, explicit zeros and an empty column; the
// builders' flags; transposition; the two-norm bound against power
// iteration; and the fatal paths with their exact messages.
#include "extra/sparse_matrix_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/sparse_matrix_numerics.h"
#include "core/workspace.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"

namespace {

using tolmir_test::MakeIntVector;
using tolmir_test::MakeVector;
using tolmir_test::Values;
using Dense = std::vector<std::vector<double>>;

// One stored entry. The row is 1-based, as in the row vector of SparseMatrix, into which Make
// copies it unchanged.
struct Entry {
  int row;
  double value;
};
using Columns = std::vector<std::vector<Entry>>;

// A rows x columns.size() matrix with spare capacity, the columns stored in
// reverse order in memory (so nothing assumes column order of the storage).
SparseMatrix *Make(int rows, const Columns &columns, int spareCols = 8, int spareEntries = 16) {
  int nnz = 0;
  for (const auto &c : columns) nnz += (int)c.size();
  const int cols = (int)columns.size();
  // spareCols widens the row capacity as well as the column capacity. The 3 x 4 fixture with 6
  // entries gets room for 11 rows, 12 columns and 22 entries.
  SparseMatrix *m = SparseMatrix_Create(rows + spareCols, cols + spareCols, nnz + spareEntries);
  int pos = 0;
  // Column starts are 1-based positions. For the fixture, column 4 starts at 1, column 3 at 2, and
  // the empty column 2 shares start 5 with column 1, so only the length tells that it holds
  // nothing.
  for (int j = cols - 1; j >= 0; --j) {
    m->col->data[j] = pos + 1;
    m->len->data[j] = (int)columns[j].size();
    for (const Entry &e : columns[j]) {
      m->row->data[pos] = e.row;
      m->data->data[pos] = e.value;
      ++pos;
    }
  }
  // The loop above wrote straight into the data arrays, which does not touch the vector sizes.
  // These calls set the counts, and ExpectConsistent checks that the vector sizes follow them.
  SparseMatrix_SetRows(m, rows);
  SparseMatrix_SetCols(m, cols);
  SparseMatrix_SetNonzeros(m, nnz);
  return m;
}

// The 3 x 4 fixture: column 1 unsorted, column 2 empty, column 3 with an
// explicit zero, column 4 a single entry.
//   [-1  0  5  0]
//   [ 0  0  0 -3]
//   [ 2  0  4  0]
SparseMatrix *Fixture() {
  // Each pair is {row, value}. The stored zero at (2, 3) counts among the 6 nonzeros, while (2, 2)
  // is not stored at all; the fatal-path test relies on that gap.
  return Make(3, {{{3, 2.0}, {1, -1.0}}, {}, {{2, 0.0}, {3, 4.0}, {1, 5.0}}, {{2, -3.0}}});
}

// Builds the 0-based dense matrix straight from the column starts, lengths, rows and values, so it
// does not depend on the operations under test. Entries at the same place are summed. A stored
// zero looks like an absent entry here, so tests that care about the pattern check nonzeros or len
// as well.
Dense Mirror(const SparseMatrix *m) {
  Dense d(m->rows, std::vector<double>(m->cols, 0.0));
  for (int j = 0; j < m->cols; ++j) {
    for (int t = m->col->data[j] - 1; t < m->col->data[j] - 1 + m->len->data[j]; ++t) {
      d[m->row->data[t] - 1][j] += m->data->data[t];
    }
  }
  return d;
}

// Every column j <= min(rows, cols) holds an entry in row j.
bool HoldsDiagonal(const SparseMatrix *m) {
  // The search goes by stored position and not by value, so an explicit zero on the diagonal
  // counts as held. Mirror could not tell the two apart.
  for (int j = 1; j <= std::min(m->rows, m->cols); ++j) {
    bool found = false;
    for (int t = m->col->data[j - 1] - 1; t < m->col->data[j - 1] - 1 + m->len->data[j - 1]; ++t) {
      found = found || m->row->data[t] == j;
    }
    if (!found) return false;
  }
  return true;
}

// The flags say nothing that is false, and the member vector sizes agree
// with the counts.
void ExpectConsistent(const SparseMatrix *m) {
  // The check runs one way: a set bit must be true, but a matrix that holds its whole diagonal may
  // leave the bit clear.
  if (m->flags & SPARSEMATRIX_DIAGONAL) EXPECT_TRUE(HoldsDiagonal(m));
  EXPECT_EQ(m->col->size, m->cols);
  EXPECT_EQ(m->len->size, m->cols);
  EXPECT_EQ(m->row->size, m->nonzeros);
  EXPECT_EQ(m->data->size, m->nonzeros);
  int total = 0;
  for (int j = 0; j < m->cols; ++j) total += m->len->data[j];
  EXPECT_EQ(total, m->nonzeros);
  // Reading positions 0 to nonzeros - 1 presumes that the columns fill the storage without gaps.
  // Their order in it does not matter.
  for (int t = 0; t < m->nonzeros; ++t) {
    EXPECT_GE(m->row->data[t], 1);
    EXPECT_LE(m->row->data[t], m->rows);
  }
}

TEST(SparseMatrixOperations, ElementAccessAndRowsAgainstTheMirror) {
  SparseMatrix *m = Fixture();
  const Dense d = Mirror(m);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(SparseMatrix_Value(m, i, j), d[i - 1][j - 1]);
  }
  DenseVector *row = DenseVector_Create(8);
  for (int i = 1; i <= 3; ++i) {
    SparseMatrix_Row(row, m, i, nullptr);
    EXPECT_EQ(Values(row), d[i - 1]);
  }
  // The map gives each column its place in the result, and 0 drops it. Column 1 goes to place 2
  // and column 4 to place 1, so row 1, [-1 0 5 0], becomes [0 -1].
  IDenseVector *map = MakeIntVector({2, 0, 0, 1});
  SparseMatrix_Row(row, m, 1, map);
  EXPECT_EQ(Values(row), (std::vector<double>{0.0, -1.0}));
  // With no positive place in the map nothing is selected, and the result must have size 0 rather
  // than keep the size of the last call.
  IDenseVector *none = MakeIntVector({0, 0, -1, 0});
  SparseMatrix_RowPartial(row, m, 1, none);
  EXPECT_EQ(row->size, 0);

  // The element calls need an entry that is stored, and an explicit zero qualifies. The four calls
  // give 0 -> 7, 2 + 0.5 = 2.5, 5 - 1 = 4 and -3 * -2 = 6.
  SparseMatrix_ReplaceElement(m, 2, 3, 7.0);  // the explicit zero
  SparseMatrix_AddElement(m, 3, 1, 0.5);
  SparseMatrix_SubElement(m, 1, 3, 1.0);
  SparseMatrix_SMulElement(m, 2, 4, -2.0);
  EXPECT_EQ(Mirror(m), (Dense{{-1, 0, 4, 0}, {0, 0, 7, 6}, {2.5, 0, 4, 0}}));
  SparseMatrix_NegateCol(m, 3);
  EXPECT_EQ(Mirror(m), (Dense{{-1, 0, -4, 0}, {0, 0, -7, 6}, {2.5, 0, -4, 0}}));
  SparseMatrix_Negate(m);
  EXPECT_EQ(Mirror(m), (Dense{{1, 0, 4, 0}, {0, 0, 7, -6}, {-2.5, 0, 4, 0}}));

  // With a second reference held, the first SparseMatrix_Destroy only gives one up. m stays usable
  // until the Destroy at the end of the test.
  EXPECT_EQ(SparseMatrix_Reference(m), 2);
  SparseMatrix_Destroy(m);
  EXPECT_EQ(SparseMatrix_GetMaxRows(m), 11);
  EXPECT_EQ(SparseMatrix_GetMaxCols(m), 12);
  EXPECT_EQ(SparseMatrix_AddRows(m, 2), 5);
  // The arguments are rows, columns and nonzeros. Both the column vectors and the entry vectors
  // must shrink to the new counts.
  SparseMatrix_SetDimensions(m, 3, 2, 2);
  EXPECT_EQ(m->col->size, 2);
  EXPECT_EQ(m->data->size, 2);
  DenseVector_Destroy(row);
  IDenseVector_Destroy(map);
  IDenseVector_Destroy(none);
  SparseMatrix_Destroy(m);
}

TEST(SparseMatrixOperations, ScaledProductsAgainstTheMirror) {
  SparseMatrix *A = Fixture();
  const Dense d = Mirror(A);
  // The infinity checks that an empty column is never multiplied. A dense product would compute 0
  // * infinity = NaN and spoil every row of the result.
  DenseVector *x = MakeVector({1.0, HUGE_VAL, -2.0, 0.5});  // column 2 is empty
  DenseVector *xt = MakeVector({1.0, -1.0, 2.0});
  DenseVector *y0 = MakeVector({10.0, 20.0, 30.0});
  DenseVector *y0t = MakeVector({1.0, 2.0, 3.0, 4.0});
  DenseVector *dst = DenseVector_Create(8);
  // One product form. s and a restate the coefficients that the call uses, so that the loop below
  // can work out the expected result from the mirror.
  struct Case {
    const char *name;
    bool trans;
    double s, a;  // dst = s A x + a y0 (y0 null when a is NaN)
    std::function<void(DenseVector *, const DenseVector *, const DenseVector *)> call;
  };
  // NaN as a marks the cases called without y0. It is tested with isnan and never enters the
  // arithmetic.
  const double none = std::nan("");
  const std::vector<Case> cases = {
      {"SMultVectorAdd", false, 2.0, -0.5,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *y) { SparseMatrix_SMultVectorAdd(o, A, v, 2.0, y, -0.5); }},
      {"SMultVector", false, -1.0, 1.0,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *y) { SparseMatrix_SMultVector(o, A, v, -1.0, y); }},
      {"SMultVector s=0 returns y0", false, 0.0, 1.0,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *y) { SparseMatrix_SMultVector(o, A, v, 0.0, y); }},
      {"SMultVectorMinus", false, 3.0, -1.0,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *y) { SparseMatrix_SMultVectorMinus(o, A, v, 3.0, y); }},
      {"SMultVector no y0", false, 2.0, none,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *) { SparseMatrix_SMultVector(o, A, v, 2.0, nullptr); }},
      {"MultVectorMinus", false, 1.0, -1.0,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *y) { SparseMatrix_MultVectorMinus(o, A, v, y); }},
      {"MultVectorMinus no y0", false, 1.0, none,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *) { SparseMatrix_MultVectorMinus(o, A, v, nullptr); }},
      {"STransMultVectorAdd", true, -2.0, 0.5,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *y) { SparseMatrix_STransMultVectorAdd(o, A, v, -2.0, y, 0.5); }},
      {"STransMultVector", true, 1.5, 1.0,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *y) { SparseMatrix_STransMultVector(o, A, v, 1.5, y); }},
      {"STransMultVectorMinus", true, 1.0, -1.0,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *y) { SparseMatrix_STransMultVectorMinus(o, A, v, 1.0, y); }},
      {"TransMultVectorMinus no y0", true, 1.0, none,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *) { SparseMatrix_TransMultVectorMinus(o, A, v, nullptr); }},
      {"TransMultVectorMinus", true, 1.0, -1.0,
       [A](DenseVector *o, const DenseVector *v, const DenseVector *y) { SparseMatrix_TransMultVectorMinus(o, A, v, y); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A transposed product takes a vector of 3 rows and gives 4 entries; the plain one takes 4 and
    // gives 3.
    const DenseVector *v = c.trans ? xt : x;
    const DenseVector *y = c.trans ? y0t : y0;
    const int n = c.trans ? 4 : 3;
    std::vector<double> want(n, 0.0);
    for (int i = 0; i < n; ++i) {
      double p = 0.0;
      if (c.trans) {
        for (int r = 0; r < 3; ++r) p += d[r][i] * v->data[r];
      } else {
        for (int j = 0; j < 4; ++j) {
          if (v->data[j] != 0.0 && j != 1) p += d[i][j] * v->data[j];  // the empty column adds nothing
        }
      }
      // For SMultVectorAdd in row 1, p = -1 * 1 + 5 * -2 = -11, so the expected value is 2 * -11 -
      // 0.5 * 10 = -27.
      want[i] = (c.s == 0.0 ? 0.0 : c.s * p) + (std::isnan(c.a) ? 0.0 : c.a * y->data[i]);
    }
    c.call(dst, v, y);
    // The call sets the size of dst, which is reused from case to case. The assertion stops the
    // test before the loop could read past a wrong size.
    ASSERT_EQ(dst->size, n);
    for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(dst->data[i], want[i]) << i;
    // y0 as the destination gives the same.
    if (!std::isnan(c.a)) {
      // A fresh copy keeps y0 intact for the later cases. The aliased call fails if an operation
      // clears its destination before it has read y0.
      DenseVector *alias = MakeVector(Values(y));
      c.call(alias, v, alias);
      for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(alias->data[i], want[i]) << i;
      DenseVector_Destroy(alias);
    }
  }
  // AddSProduct / AddSTransProduct keep the size and skip s = 0.
  DenseVector_Fill(dst, 3, 1.0);
  SparseMatrix_AddSProduct(dst, A, x, 0.0);
  EXPECT_EQ(Values(dst), (std::vector<double>{1, 1, 1}));
  SparseMatrix_AddSTransProduct(dst, A, xt, 0.0);
  EXPECT_EQ(Values(dst), (std::vector<double>{1, 1, 1}));
  for (DenseVector *p : {x, xt, y0, y0t, dst}) DenseVector_Destroy(p);
  SparseMatrix_Destroy(A);
}

TEST(SparseMatrixOperations, TransposeListsRowsAscendingAndGrowsItsDestination) {
  // The counter has to be in place before the first matrix is created, and the inner block
  // destroys them all before the count of live blocks is read.
  tolmir_test::CountingMemory memory;
  {
    SparseMatrix *A = Fixture();
    // Room for a single entry forces the transpose to enlarge its destination to 4 x 3 with 6
    // entries.
    SparseMatrix *T = SparseMatrix_Create(1, 1, 1);
    SparseMatrix_Transpose(T, A);
    EXPECT_EQ(T->rows, 4);
    EXPECT_EQ(T->cols, 3);
    EXPECT_EQ(T->nonzeros, A->nonzeros);  // the explicit zero is kept
    const Dense d = Mirror(A), t = Mirror(T);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) EXPECT_EQ(t[j][i], d[i][j]);
    }
    // The columns of A are unsorted, yet each column of T must list its rows in strictly ascending
    // order, which also rules out duplicates.
    for (int j = 0; j < T->cols; ++j) {
      for (int k = 1; k < T->len->data[j]; ++k) {
        const int at = T->col->data[j] - 1 + k;
        EXPECT_LT(T->row->data[at - 1], T->row->data[at]) << "column " << j + 1;
      }
    }
    EXPECT_EQ(T->flags, SPARSEMATRIX_COMPACT);
    ExpectConsistent(T);
    // A square matrix holding its diagonal keeps the diagonal bit.
    SparseMatrix *S = Make(2, {{{2, 1.0}, {1, 3.0}}, {{2, 4.0}}});
    // The bit is set by hand, and truthfully, since S stores both (1,1) and (2,2). T is reused
    // here and has to shrink from 4 x 3 to 2 x 2.
    S->flags = SPARSEMATRIX_DIAGONAL;
    SparseMatrix_Transpose(T, S);
    EXPECT_EQ(T->flags, SPARSEMATRIX_DIAGONAL | SPARSEMATRIX_COMPACT);
    EXPECT_EQ(Mirror(T), (Dense{{3, 1}, {0, 4}}));
    ExpectConsistent(T);
    for (SparseMatrix *p : {A, T, S}) SparseMatrix_Destroy(p);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
}

TEST(SparseMatrixOperations, ReductionsAndExtremesAgainstBruteForce) {
  SparseMatrix *A = Fixture();
  const Dense d = Mirror(A);
  DenseVector *v = DenseVector_Create(8);
  // The sums are signed, so row 1 gives -1 + 5 = 4. ColMaxAbs further down takes magnitudes, and
  // there column 4 gives 3.
  SparseMatrix_RowSum(v, A);
  EXPECT_EQ(Values(v), (std::vector<double>{4, -3, 6}));
  SparseMatrix_ColSum(v, A);
  EXPECT_EQ(Values(v), (std::vector<double>{1, 0, 9, -3}));
  SparseMatrix_ColMaxAbs(v, A);
  EXPECT_EQ(Values(v), (std::vector<double>{2, 0, 5, 3}));
  EXPECT_DOUBLE_EQ(SparseMatrix_FrobeniusNorm(A), std::sqrt(1 + 4 + 25 + 16 + 9.0));

  // Brute force over the mirror's nonzero values (stored zeros are zero).
  auto extreme = [&](int onlyRow, int onlyCol, bool useAbs, bool smallest) {
    // Rows and columns are 1-based, which leaves 0 free to mean no restriction. If no nonzero
    // value is found the result is 0, as for the empty column 2.
    bool found = false;
    double best = 0.0;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        if ((onlyRow && i + 1 != onlyRow) || (onlyCol && j + 1 != onlyCol) || d[i][j] == 0.0) continue;
        const double w = useAbs ? std::fabs(d[i][j]) : d[i][j];
        // The comma joins both assignments under the one condition. found is needed because best
        // starts at 0, which would otherwise beat every positive value in a search for the
        // smallest.
        if (!found || (smallest ? w < best : w > best)) best = w, found = true;
      }
    }
    return best;
  };
  EXPECT_EQ(SparseMatrix_MinNonzero(A), extreme(0, 0, false, true));
  EXPECT_EQ(SparseMatrix_MaxNonzero(A), extreme(0, 0, false, false));
  EXPECT_EQ(SparseMatrix_MinAbsNonzero(A), extreme(0, 0, true, true));
  EXPECT_EQ(SparseMatrix_MaxAbsNonzero(A), extreme(0, 0, true, false));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(SparseMatrix_RowMinNonzero(A, i), extreme(i, 0, false, true)) << i;
    EXPECT_EQ(SparseMatrix_RowMaxNonzero(A, i), extreme(i, 0, false, false)) << i;
    EXPECT_EQ(SparseMatrix_RowMinAbsNonzero(A, i), extreme(i, 0, true, true)) << i;
    EXPECT_EQ(SparseMatrix_RowMaxAbsNonzero(A, i), extreme(i, 0, true, false)) << i;
  }
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(SparseMatrix_ColMinNonzero(A, j), extreme(0, j, false, true)) << j;
    EXPECT_EQ(SparseMatrix_ColMaxNonzero(A, j), extreme(0, j, false, false)) << j;
    EXPECT_EQ(SparseMatrix_ColMinAbsNonzero(A, j), extreme(0, j, true, true)) << j;
    EXPECT_EQ(SparseMatrix_ColMaxAbsNonzero(A, j), extreme(0, j, true, false)) << j;
  }
  // Stored zeros are not nonzero values, so a matrix holding nothing else must give 0, just like
  // an empty one.
  SparseMatrix *zeros = Make(2, {{{1, 0.0}}, {{2, 0.0}, {1, 0.0}}});
  EXPECT_EQ(SparseMatrix_MinNonzero(zeros), 0.0);
  EXPECT_EQ(SparseMatrix_MaxAbsNonzero(zeros), 0.0);
  DenseVector_Destroy(v);
  SparseMatrix_Destroy(A);
  SparseMatrix_Destroy(zeros);
}

// The 2-norm of a dense matrix by power iteration on A'A.
double PowerTwoNorm(const Dense &d) {
  // d needs at least one row, because the column count is read from d[0].
  const int m = (int)d.size(), n = (int)d[0].size();
  std::vector<double> v(n, 1.0), w(m);
  double lambda = 0.0;
  for (int it = 0; it < 500; ++it) {
    // One step computes w = D v and then u = D'w. Once v has length 1, the length of u approaches
    // the largest eigenvalue of D'D from below, and its square root is the 2-norm.
    for (int i = 0; i < m; ++i) {
      w[i] = 0.0;
      for (int j = 0; j < n; ++j) w[i] += d[i][j] * v[j];
    }
    std::vector<double> u(n, 0.0);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < m; ++i) u[j] += d[i][j] * w[i];
    }
    double norm = 0.0;
    for (double t : u) norm += t * t;
    norm = std::sqrt(norm);
    // A zero u cannot be normalised. For a zero matrix this also returns the right norm.
    if (norm == 0.0) return 0.0;
    lambda = norm;
    for (int j = 0; j < n; ++j) v[j] = u[j] / norm;
  }
  return std::sqrt(lambda);
}

TEST(SparseMatrixOperations, TwoNormBoundIsAtLeastTheTwoNorm) {
  std::vector<SparseMatrix *> cases = {
      Fixture(),
      Make(2, {{{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 1.0}}}),  // rank one: bound is tight
      Make(3, {{{1, 4.0}}, {{2, -1.0}, {1, 2.0}}, {{3, 0.5}, {1, -3.0}}}),
  };
  for (SparseMatrix *A : cases) {
    const double truth = PowerTwoNorm(Mirror(A));
    // Without a workspace and with one too small for the matrix.
    EXPECT_GE(SparseMatrix_TwoNormBound(A), truth * (1 - 1e-12));
    // The first check ran with no workspace at all. This one has too little room for the matrix,
    // and it is destroyed again so that the next matrix also starts without one.
    Workspace_Create(1, 1);
    EXPECT_GE(SparseMatrix_TwoNormBound(A), truth * (1 - 1e-12));
    Workspace_Destroy();
  }
  // The all-ones 2 x 2 matrix maps (1, 1) to (2, 2), so its 2-norm is 2 and the bound has no slack
  // here.
  EXPECT_DOUBLE_EQ(SparseMatrix_TwoNormBound(cases[1]), 2.0);
  EXPECT_DOUBLE_EQ(PowerTwoNorm(Mirror(cases[1])), 2.0);
  for (SparseMatrix *A : cases) SparseMatrix_Destroy(A);
}

TEST(SparseMatrixOperations, BuildersProduceTheirPatternWithConsistentFlags) {
  SparseMatrix *m = SparseMatrix_Create(8, 8, 16);
  SparseMatrix_ScaledIdentity(m, 3, 2.5);
  EXPECT_EQ(Mirror(m), (Dense{{2.5, 0, 0}, {0, 2.5, 0}, {0, 0, 2.5}}));
  EXPECT_EQ(m->flags, 5);
  ExpectConsistent(m);
  SparseMatrix_NegIdentity(m, 2);
  EXPECT_EQ(Mirror(m), (Dense{{-1, 0}, {0, -1}}));
  SparseMatrix_Identity(m, 1);
  EXPECT_EQ(Mirror(m), (Dense{{1}}));

  // With 2 rows and 4 columns only (1,1) and (2,2) can exist, so columns 3 and 4 stay empty.
  SparseMatrix_DiagonalPattern(m, 2, 4);
  EXPECT_EQ(m->nonzeros, 2);
  EXPECT_EQ(m->len->data[2], 0);
  EXPECT_EQ(m->len->data[3], 0);
  EXPECT_EQ(m->flags, 5);
  ExpectConsistent(m);

  // 3 rows, 2 columns: append a diagonal pattern of 2 -> columns 3 (row 3)
  // and 4 (nothing, no row 4).
  SparseMatrix_DiagonalPattern(m, 3, 2);
  SparseMatrix_AppendDiagonalPattern(m, 2);
  EXPECT_EQ(m->cols, 4);
  EXPECT_EQ(m->nonzeros, 3);
  EXPECT_EQ(m->len->data[3], 0);
  // The bit is expected to be clear although columns 1 to 3 do hold their diagonals. A clear bit
  // promises nothing, so ExpectConsistent accepts it.
  EXPECT_EQ(m->flags & SPARSEMATRIX_DIAGONAL, 0);
  ExpectConsistent(m);

  // Extend a 2 x 2 by 1 row and 2 columns: column 3 gets (3, 0), column 4
  // nothing.
  SparseMatrix_Identity(m, 2);
  SparseMatrix_Extend(m, 1, 2);
  EXPECT_EQ(m->rows, 3);
  EXPECT_EQ(m->cols, 4);
  EXPECT_EQ(m->len->data[2], 1);
  EXPECT_EQ(m->row->data[m->col->data[2] - 1], 3);
  EXPECT_EQ(m->len->data[3], 0);
  EXPECT_EQ(m->flags & SPARSEMATRIX_DIAGONAL, 0);
  ExpectConsistent(m);
  // Extending a 2 x 3 by one row: the new column 4 would need a row 4 that
  // does not exist, so it stays empty.
  SparseMatrix *wide = Make(2, {{{1, 1.0}}, {{2, 1.0}}, {{1, 1.0}}});
  SparseMatrix_Extend(wide, 1, 1);
  EXPECT_EQ(wide->len->data[3], 0);
  ExpectConsistent(wide);

  SparseMatrix_Identity(m, 2);
  SparseMatrix_AugmentNegIdentity(m, 2);
  EXPECT_EQ(Mirror(m), (Dense{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1}}));
  EXPECT_EQ(m->flags, 5);
  ExpectConsistent(m);
  SparseMatrix_AugmentIdentity(wide, 1);  // 3 x 4 -> 4 x 5 with (4, 5) = 1
  EXPECT_EQ(SparseMatrix_Value(wide, 4, 5), 1.0);
  ExpectConsistent(wide);

  // Append columns: src's zero values are dropped.
  SparseMatrix *src = Make(2, {{{2, 0.0}, {1, 3.0}}, {{2, 0.0}}});
  SparseMatrix_Identity(m, 2);
  // Of the three stored entries of src only 3.0 is carried over. That makes 2 + 1 = 3 nonzeros and
  // leaves column 4 empty.
  SparseMatrix_AppendColumns(m, src);
  EXPECT_EQ(Mirror(m), (Dense{{1, 0, 3, 0}, {0, 1, 0, 0}}));
  EXPECT_EQ(m->nonzeros, 3);
  EXPECT_EQ(m->len->data[3], 0);
  EXPECT_EQ(m->flags & SPARSEMATRIX_DIAGONAL, 0);
  ExpectConsistent(m);

  // Block diagonal of a 2 x 2 zero matrix: two explicit zero diagonals.
  SparseMatrix *zero = Make(2, {{{2, 0.0}}, {}});
  SparseMatrix_Identity(m, 1);
  // The stored zero at (2, 1) of the block is dropped and its two missing diagonals are added as
  // explicit zeros, so the count is 1 + 2 = 3.
  SparseMatrix_AppendBlockDiagonal(m, zero);
  EXPECT_EQ(m->rows, 3);
  EXPECT_EQ(m->cols, 3);
  EXPECT_EQ(m->nonzeros, 3);
  EXPECT_EQ(Mirror(m), (Dense{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(m->flags, 5);
  ExpectConsistent(m);
  // A block with off-diagonal values keeps them and adds missing diagonals
  // after them.
  SparseMatrix *block = Make(2, {{{2, 5.0}}, {{1, 0.0}, {2, 6.0}}});
  SparseMatrix_AppendBlockDiagonal(m, block);
  EXPECT_EQ(m->rows, 5);
  EXPECT_EQ(SparseMatrix_Value(m, 5, 4), 5.0);
  EXPECT_EQ(SparseMatrix_Value(m, 5, 5), 6.0);
  EXPECT_EQ(m->len->data[3], 2);  // (5, 5.0) then the explicit (4, 0.0)
  // The column start is 1-based, so using it without the usual - 1 reads the second entry of
  // column 4.
  EXPECT_EQ(m->row->data[m->col->data[3]], 4);
  EXPECT_EQ(m->len->data[4], 1);  // the zero off-diagonal value is dropped
  ExpectConsistent(m);

  // A later diagonal-adding clone of a builder's result holds every
  // diagonal, because the builders never leave a stale diagonal bit.
  SparseMatrix_Identity(m, 2);
  SparseMatrix_AppendColumns(m, src);
  // The extra rows raise min(rows, cols) from 2 to 4. A diagonal bit that was true for 2 rows
  // would now be false, and a clone that trusted it would skip adding (3,3) and (4,4).
  SparseMatrix_AddRows(m, 2);  // now 4 x 4 with columns 3 and 4 lacking (3,3), (4,4)
  SparseMatrix *clone = SparseMatrix_Create(1, 1, 1);
  SparseMatrix_Clone(clone, m, nullptr, nullptr, 1);
  EXPECT_TRUE(HoldsDiagonal(clone));
  ExpectConsistent(clone);
  for (SparseMatrix *p : {m, wide, src, zero, block, clone}) SparseMatrix_Destroy(p);
}

TEST(SparseMatrixOperations, ClonesGrowTheirDestination) {
  tolmir_test::CountingMemory memory;
  {
    SparseMatrix *A = Fixture();
    SparseMatrix *dst = SparseMatrix_Create(1, 1, 1);
    SparseMatrix_Clone(dst, A, nullptr, nullptr, 1);
    // The added diagonal (2,2) is an explicit zero, so the mirror is the same as before and only
    // HoldsDiagonal can see it.
    EXPECT_EQ(Mirror(dst), Mirror(A));
    EXPECT_TRUE(HoldsDiagonal(dst));
    IDenseVector *rows = MakeIntVector({1, 0, 2});
    // Both maps lead from old to new positions. Row 2 is dropped and row 3 becomes row 2; columns
    // 1, 2 and 3 move to 3, 1 and 2. Column 3 of A, with 5 and 4, therefore appears as column 2 of
    // part.
    IDenseVector *cols = MakeIntVector({3, 1, 2, 4});
    SparseMatrix *part = SparseMatrix_Create(1, 1, 1);
    SparseMatrix_Clone(part, A, rows, cols, 1);
    EXPECT_EQ(part->rows, 2);
    EXPECT_EQ(part->cols, 4);
    EXPECT_EQ(Mirror(part), (Dense{{0, 5, -1, 0}, {0, 4, 2, 0}}));
    ExpectConsistent(part);
    IDenseVector_Destroy(rows);
    IDenseVector_Destroy(cols);
    for (SparseMatrix *p : {A, dst, part}) SparseMatrix_Destroy(p);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
}

TEST(SparseMatrixOperations, ScalingAndDiagonalPerturbation) {
  SparseMatrix *A = Fixture();
  const Dense d = Mirror(A);
  // The factor 3 meets only the empty column 2 and the others are powers of two up to sign.
  // Scaling and unscaling are therefore exact, which the comparison without tolerance needs.
  DenseVector *dc = MakeVector({2, 3, -1, 0.5}), *dr = MakeVector({4, 2, -2});
  SparseMatrix_ScaleCols(A, dc);
  SparseMatrix_ScaleRows(A, dr);
  const Dense s = Mirror(A);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(s[i][j], d[i][j] * dc->data[j] * dr->data[i]);
  }
  SparseMatrix_UnscaleCols(A, dc);
  SparseMatrix_UnscaleRows(A, dr);
  EXPECT_EQ(Mirror(A), d);
  // Column 3 has no row 3 and so no diagonal to change; its 7 must survive all the calls below.
  // The diagonals are stored second in their columns, so they have to be searched for.
  SparseMatrix *S = Make(2, {{{2, 1.0}, {1, 3.0}}, {{1, 9.0}, {2, 4.0}}, {{1, 7.0}}});
  SparseMatrix_PerturbDiagonalVal(S, 0.5);
  EXPECT_EQ(Mirror(S), (Dense{{3.5, 9, 7}, {1, 4.5, 0}}));
  DenseVector *p = MakeVector({1.0, -1.0});
  // Unperturbing subtracts: 3.5 - 1 = 2.5 and 4.5 + 1 = 5.5. Taking away -0.5 afterwards gives 3
  // and 6.
  SparseMatrix_UnperturbDiagonal(S, p);
  EXPECT_EQ(Mirror(S), (Dense{{2.5, 9, 7}, {1, 5.5, 0}}));
  SparseMatrix_UnperturbDiagonalVal(S, -0.5);
  EXPECT_EQ(Mirror(S), (Dense{{3, 9, 7}, {1, 6, 0}}));
  for (DenseVector *v : {dc, dr, p}) DenseVector_Destroy(v);
  SparseMatrix_Destroy(A);
  SparseMatrix_Destroy(S);
}

TEST(SparseMatrixOperations, DisplayFormattedWithMapAndColumnList) {
  tolmir_test::CaptureOutput out;
  SparseMatrix *A = Fixture();
  const int rowMap[] = {2, 0, 1};  // row 2 hidden, rows 1 and 3 renamed
  IDenseVector *list = MakeIntVector({3, 1});
  // The last argument picks the output: the 4 here arrives in the listing, the 1 further down in
  // the log.
  SparseMatrix_DisplayFormatted(A, rowMap, list, "(%d,%d) %g\n", 4);
  // Position 1 is column 3: (1, 5) -> r 2, (3, 4) -> r 1, the zero at row 2
  // is skipped; position 2 is column 1: (3, 2) -> r 1, (1, -1) -> r 2.
  EXPECT_EQ(out.listing(), "(1,1) 4\n(2,1) 5\n(1,2) 2\n(2,2) -1\n");
  out.clear();
  // Without a map and a list, the original indices appear in column order, and within a column in
  // stored order: row 3 of column 1 comes before row 1.
  SparseMatrix_DisplayFormatted(A, nullptr, nullptr, "%d %d %g;", 1);
  EXPECT_EQ(out.log(), "3 1 2;1 1 -1;3 3 4;1 3 5;2 4 -3;");
  IDenseVector_Destroy(list);
  SparseMatrix_Destroy(A);
}

TEST(SparseMatrixOperations, FatalPathsDieWithTheirMessages) {
  struct Case {
    std::function<void(SparseMatrix *)> call;
    std::string message;
  };
  // The element calls aim at places the fixture does not store: (2,1), (1,2), (3,4) and (3,2). The
  // diagonal calls fail because (2,2) is absent. SubElement is expected to fail with the message
  // of AddElement.
  const std::vector<Case> cases = {
      {[](SparseMatrix *m) { SparseMatrix_ReplaceElement(m, 2, 1, 1.0); },
       "SparseMatrix(1690): ReplaceElement: element not found\n"},
      {[](SparseMatrix *m) { SparseMatrix_AddElement(m, 1, 2, 1.0); },
       "SparseMatrix(2320): AddElement: element not found\n"},
      {[](SparseMatrix *m) { SparseMatrix_SubElement(m, 3, 4, 1.0); },
       "SparseMatrix(2320): AddElement: element not found\n"},
      {[](SparseMatrix *m) { SparseMatrix_SMulElement(m, 3, 2, 1.0); },
       "SparseMatrix(2358): SMulElement: element not found\n"},
      {[](SparseMatrix *m) { SparseMatrix_PerturbDiagonalVal(m, 1.0); },
       "SparseMatrix(2507): PerturbDiagonalVal: could not perform perturbation\n"},
      {[](SparseMatrix *m) {
         DenseVector *d = MakeVector({1, 1, 1});
         SparseMatrix_UnperturbDiagonal(m, d);
       },
       "SparseMatrix(2637): UnperturbDiagonal: could not perform perturbation\n"},
      {[](SparseMatrix *m) { SparseMatrix_UnperturbDiagonalVal(m, 1.0); },
       "SparseMatrix(2675): UnperturbDiagonalVal: could not perform perturbation\n"},
  };
  for (const Case &c : cases) {
    // The fixture is built inside the child process, which exits before it could be destroyed, so
    // the parent has nothing to release.
    EXPECT_EXIT(
        {
          tolmir_test::RouteErrorsToStderr();
          c.call(Fixture());
        },
        ::testing::ExitedWithCode(255), tolmir_test::ExactRegex(c.message))
        << c.message;
  }
  // Source and destination are the same matrix, which must be refused. The pattern leaves the
  // number in parentheses open but fixes the rest of the message from start to end.
  EXPECT_EXIT(
      {
        tolmir_test::RouteErrorsToStderr();
        SparseMatrix *m = Fixture();
        SparseMatrix_Transpose(m, m);
      },
      ::testing::ExitedWithCode(255),
      "^SparseMatrix\\([0-9]+\\): Transpose: cannot transpose in place\n$");
}

}  // namespace
