// DenseMatrix operations: builders, access, scaling, products against a
// product the test forms itself, transposes, clones with maps, display and
// the fatal reports of the operations that are not provided.
#include "extra/dense_matrix_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"

namespace {

using tolmir_test::MakeIntVector;
using tolmir_test::MakeVector;
using tolmir_test::Values;
using Rows = std::vector<std::vector<double>>;

// A matrix of capacity (cap, cap) holding the given rows.
DenseMatrix *Make(const Rows &rows, int cap = 6) {
  // The capacity is larger than the data so that tests can append rows and columns in place; with
  // the default of 6, the matrices below grow to 3 x 5 and 4 x 4.
  DenseMatrix *m = DenseMatrix_Create(cap, cap);
  // Sets the active size as well as the zeros. Without rows the column count is 0, and rows[0] is
  // not touched.
  DenseMatrix_Zero(m, (int)rows.size(), rows.empty() ? 0 : (int)rows[0].size());
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows[i].size(); ++j) m->rowPointers[i][j] = rows[i][j];
  }
  return m;
}

// Copies only the active rows and columns, so comparing the result checks the dimensions together
// with the values, and whatever lies in the spare capacity stays out of view.
Rows Read(const DenseMatrix *m) {
  Rows out(m->rows, std::vector<double>(m->cols));
  for (int i = 0; i < m->rows; ++i) {
    for (int j = 0; j < m->cols; ++j) out[i][j] = m->rowPointers[i][j];
  }
  return out;
}

TEST(DenseMatrixOperations, BuildersAndAccess) {
  DenseMatrix *m = Make({}, 6);
  // The builders set the size themselves: the empty matrix becomes 3 x 3, and the next call
  // shrinks it to 2 x 2.
  DenseMatrix_Identity(m, 3);
  EXPECT_EQ(Read(m), (Rows{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  DenseMatrix_NegIdentity(m, 2);
  EXPECT_EQ(Read(m), (Rows{{-1, 0}, {0, -1}}));
  DenseMatrix_Negate(m);
  // A comparison with 0 cannot show this, as -0 equals 0, so the sign bit is read directly.
  // DenseMatrix_Value counts rows and columns from 1, unlike rowPointers.
  EXPECT_TRUE(std::signbit(DenseMatrix_Value(m, 1, 2)));  // 0 became -0
  EXPECT_EQ(DenseMatrix_Value(m, 1, 1), 1.0);

  // Three rows, one new column of identity: the extra rows stay zero.
  DenseMatrix *a = Make({{1, 2}, {3, 4}, {5, 6}});
  DenseMatrix_AppendIdentity(a, 1);
  // Appends two more columns after the one just added, with -1 in rows 1 and 2. The result is 3 x
  // 5.
  DenseMatrix_AppendNegIdentity(a, 2);
  EXPECT_EQ(Read(a), (Rows{{1, 2, 1, -1, 0}, {3, 4, 0, 0, -1}, {5, 6, 0, 0, 0}}));
  DenseMatrix *z = Make({{1, 2}, {3, 4}});
  z->rowPointers[0][2] = 99;  // garbage where the new column goes
  z->rowPointers[2][0] = 99;  // and in the new row
  // One row and one column are added to a 2 x 2 matrix, so the returned 3 matches both new
  // dimensions. The planted 99s must be overwritten, because growing the active size alone would
  // expose them.
  EXPECT_EQ(DenseMatrix_AppendZeros(z, 1, 1), 3);
  EXPECT_EQ(Read(z), (Rows{{1, 2, 0}, {3, 4, 0}, {0, 0, 0}}));
  const double row[] = {7, 8, 9}, col[] = {-1, -2, -3, -4};
  // The row goes first, while there are three columns to fill; it makes the matrix four rows high,
  // so the column that follows needs four values.
  DenseMatrix_AppendRow(z, row);
  DenseMatrix_AppendColumn(z, col);
  EXPECT_EQ(Read(z), (Rows{{1, 2, 0, -1}, {3, 4, 0, -2}, {0, 0, 0, -3}, {7, 8, 9, -4}}));
  const double r2[] = {5, 5, 5, 5}, c3[] = {6, 6, 6, 6};
  DenseMatrix_SetRow(z, 2, r2);
  // Runs after SetRow and overwrites the crossing entry (2,3), so row 2 ends as 5, 5, 6, 5.
  DenseMatrix_SetCol(z, 3, c3);
  DenseMatrix_SetValue(z, 1, 1, 10);
  DenseMatrix_AddValue(z, 1, 1, 2);
  DenseMatrix_SubValue(z, 1, 2, 1);
  DenseMatrix_Increment(z, 4, 4);
  DenseMatrix_Decrement(z, 4, 1);
  // The single-entry edits give 10 + 2 = 12 at (1,1), 2 - 1 = 1 at (1,2), -4 + 1 = -3 at (4,4) and
  // 7 - 1 = 6 at (4,1).
  EXPECT_EQ(Read(z), (Rows{{12, 1, 6, -1}, {5, 5, 6, 5}, {0, 0, 6, -3}, {6, 8, 6, -3}}));
  EXPECT_EQ(DenseMatrix_GetRows(z), 4);
  EXPECT_EQ(DenseMatrix_GetCols(z), 4);
  // Shrinking changes only the active size; the upper left block keeps its values.
  DenseMatrix_SetRows(z, 2);
  DenseMatrix_SetCols(z, 3);
  EXPECT_EQ(Read(z), (Rows{{12, 1, 6}, {5, 5, 6}}));
  // Reference returns the new count. The Destroy after it gives that reference back, so z stays
  // valid for the row and column reads below and is freed at the end of the test.
  EXPECT_EQ(DenseMatrix_Reference(z), 2);
  DenseMatrix_Destroy(z);

  DenseVector *v = DenseVector_Create(6);
  // A null map asks for the whole row; the call with a map is one of the fatal cases further down.
  // The row and column reads each set the size of v, first 3 and then 2.
  DenseMatrix_Row(v, z, 2, nullptr);
  EXPECT_EQ(Values(v), (std::vector<double>{5, 5, 6}));
  DenseMatrix_Col(v, z, 3, nullptr);
  EXPECT_EQ(Values(v), (std::vector<double>{6, 6}));
  DenseVector_Destroy(v);
  for (DenseMatrix *p : {m, a, z}) DenseMatrix_Destroy(p);
}

TEST(DenseMatrixOperations, ScalingPerturbationAndProducts) {
  const Rows base = {{1, 2, 3}, {4, 5, 6}};
  DenseMatrix *m = Make(base);
  DenseVector *dr = MakeVector({2, -1}), *dc = MakeVector({1, 10, 100});
  DenseMatrix_ScaleRows(m, dr);
  DenseMatrix_ScaleCols(m, dc);
  // Entry (2,3) shows both factors at work: 6 * -1 * 100 = -600.
  EXPECT_EQ(Read(m), (Rows{{2, 40, 600}, {-4, -50, -600}}));
  DenseMatrix_UnscaleCols(m, dc);
  DenseMatrix_UnscaleRows(m, dr);
  // Exact equality is possible because the scaled values are small whole numbers that divide back
  // without rounding.
  EXPECT_EQ(Read(m), base);
  DenseMatrix_PerturbDiagonal(m, dr);
  // Adds dr to the diagonal: 1 + 2 = 3 and 5 - 1 = 4. The matrix is 2 x 3, so there are only two
  // diagonal entries.
  EXPECT_EQ(Read(m), (Rows{{3, 2, 3}, {4, 4, 6}}));
  DenseMatrix_UnperturbDiagonal(m, dr);
  EXPECT_EQ(Read(m), base);

  DenseVector *x = MakeVector({1, -1, 2}), *y0 = MakeVector({10, 20}), *dst = DenseVector_Create(4);
  // A x = (1 - 2 + 6, 4 - 5 + 12) = (5, 11), formed here by hand.
  DenseMatrix_MultVector(dst, m, x, nullptr);
  EXPECT_EQ(Values(dst), (std::vector<double>{5, 11}));
  DenseMatrix_MultVector(dst, m, x, y0);
  // The offset is added to the product: 10 + 5 = 15 and 20 + 11 = 31.
  EXPECT_EQ(Values(dst), (std::vector<double>{15, 31}));
  DenseMatrix_MultVectorMinus(dst, m, x, y0);
  // The offset is subtracted from the product, not the other way round: 5 - 10 = -5 and 11 - 20 =
  // -9. With a null offset the plain product comes out, with its sign unchanged.
  EXPECT_EQ(Values(dst), (std::vector<double>{-5, -9}));
  DenseMatrix_MultVectorMinus(dst, m, x, nullptr);
  EXPECT_EQ(Values(dst), (std::vector<double>{5, 11}));
  // y0 may be the destination.
  DenseMatrix_MultVector(y0, m, x, y0);
  EXPECT_EQ(Values(y0), (std::vector<double>{15, 31}));
  // A column with x_j == 0 is skipped: its infinite and NaN entries never
  // reach dst.
  m->rowPointers[0][1] = HUGE_VAL;
  m->rowPointers[1][1] = std::nan("");
  DenseVector *x0 = MakeVector({1, 0, 2});
  DenseMatrix_MultVector(dst, m, x0, nullptr);
  // Only columns 1 and 3 take part: 1 + 2 * 3 = 7 and 4 + 2 * 6 = 16.
  EXPECT_EQ(Values(dst), (std::vector<double>{7, 16}));
  // Adds the product to what dst already holds, so the values double to 14 and 32. The infinite
  // and NaN entries are still in column 2, so the skip has to hold here too.
  DenseMatrix_AddProduct(dst, m, x0);
  EXPECT_EQ(Values(dst), (std::vector<double>{14, 32}));
  for (DenseVector *p : {dr, dc, x, y0, dst, x0}) DenseVector_Destroy(p);
  DenseMatrix_Destroy(m);
}

TEST(DenseMatrixOperations, TransposeAndClonesGrowTheirDestination) {
  // Declared ahead of the matrices so that it sees their allocations, and still alive after the
  // inner block, where the count of live blocks is read.
  tolmir_test::CountingMemory memory;
  {
    DenseMatrix *src = Make({{1, 2, 3}, {4, 5, 6}});
    // Starts at 1 x 1, so the transpose has to enlarge it to hold 3 x 2.
    DenseMatrix *small = DenseMatrix_Create(1, 1);
    DenseMatrix_Transpose(small, src);
    EXPECT_EQ(Read(small), (Rows{{1, 4}, {2, 5}, {3, 6}}));
    DenseMatrix *copy = DenseMatrix_Create(1, 1);
    // Two null maps mean a full copy, which again has to outgrow a 1 x 1 destination.
    DenseMatrix_Clone(copy, src, nullptr, nullptr);
    EXPECT_EQ(Read(copy), Read(src));
    src->rowPointers[0][0] = -7;  // deep copy
    EXPECT_EQ(DenseMatrix_Value(copy, 1, 1), 1.0);
    DenseMatrix_CloneFull(src, src);  // onto itself: nothing
    EXPECT_EQ(DenseMatrix_Value(src, 1, 1), -7.0);

    // The column map drops column 2 and swaps the other two; the row map
    // keeps both rows in reverse order.
    IDenseVector *colMap = MakeIntVector({2, 0, 1});
    IDenseVector *rowMap = MakeIntVector({2, 1});
    DenseMatrix *part = DenseMatrix_Create(1, 1);
    DenseMatrix_Clone(part, src, nullptr, colMap);
    // The map is indexed by source column and gives the 1-based destination, with 0 meaning
    // dropped. Source column 1 goes to 2 and column 3 goes to 1, so the row (-7, 2, 3) becomes (3,
    // -7).
    EXPECT_EQ(Read(part), (Rows{{3, -7}, {6, 4}}));
    DenseMatrix_ClonePartial(part, src, rowMap, colMap);
    // The row map works the same way: source row 1 goes to 2 and row 2 goes to 1, which swaps the
    // two rows of the previous result.
    EXPECT_EQ(Read(part), (Rows{{6, 4}, {3, -7}}));
    EXPECT_EQ(colMap->refcount, 1);  // the maps' references are given back
    IDenseVector *dropAll = MakeIntVector({0, 0});
    DenseMatrix_ClonePartial(part, src, dropAll, nullptr);
    EXPECT_EQ(part->rows, 0);
    // Dropping each row leaves a 0 x 3 matrix. The column count comes from the source, not from
    // the two columns part had before.
    EXPECT_EQ(part->cols, 3);
    for (IDenseVector *p : {colMap, rowMap, dropAll}) IDenseVector_Destroy(p);
    for (DenseMatrix *p : {src, small, copy, part}) DenseMatrix_Destroy(p);
  }
  // Zero live blocks shows that the storage replaced during growth was released along with the
  // final matrices and maps.
  EXPECT_EQ(memory.blocksLive(), 0);
}

TEST(DenseMatrixOperations, DisplayPrintsEachRowToTheLog) {
  tolmir_test::CaptureOutput out;
  DenseMatrix *m = Make({{1, -2.5}, {0, 10.125}});
  DenseMatrix_Display(m);
  // Each entry takes six characters with two decimals, and zeros are printed too. 10.125 is exact
  // in binary, so the tie rounds to the even digit and prints 10.12.
  EXPECT_EQ(out.log(), "  1.00 -2.50\n  0.00 10.12\n");
  EXPECT_EQ(out.status(), "");
  DenseMatrix_Destroy(m);
}

TEST(DenseMatrixOperations, OperationsNotProvidedDieWithTheirMessage) {
  struct Case {
    // All cases share one signature, and each lambda uses just the arguments its operation needs.
    std::function<void(DenseMatrix *, IDenseVector *, DenseVector *)> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_Augment(m, m, m); },
       "DenseMatrix: Augment: augment matrix not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *map, DenseVector *v) { DenseMatrix_Row(v, m, 1, map); },
       "DenseMatrix: Row: partial row not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *map, DenseVector *v) { DenseMatrix_Col(v, m, 1, map); },
       "DenseMatrix: Col: partial col not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_Add(m, m, m); },
       "DenseMatrix: Add: add not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_Sub(m, m, m); },
       "DenseMatrix: Sub: sub not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_Mul(m, m, m); },
       "DenseMatrix: Mul: mul not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_SMul(m, m, 2.0); },
       "DenseMatrix: SMul: scalar mul not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_DisplaySparse(m); },
       "DenseMatrix: DisplaySparse: Not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_OneNorm(m); },
       "DenseMatrix: OneNorm: one norm not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_TwoNorm(m); },
       "DenseMatrix: TwoNorm: two norm not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_InfNorm(m); },
       "DenseMatrix: InfNorm: inf norm not implemented yet.\n"},
      {[](DenseMatrix *m, IDenseVector *, DenseVector *) { DenseMatrix_Transpose(m, m); },
       "DenseMatrix: Transpose: in place transpose not implemented.\n"},
      {[](DenseMatrix *m, IDenseVector *map, DenseVector *) { DenseMatrix_ClonePartial(m, m, map, nullptr); },
       "DenseMatrix: ClonePartial: cannot clone partial in place.\n"},
      {[](DenseMatrix *m, IDenseVector *map, DenseVector *) { DenseMatrix_Clone(m, m, nullptr, map); },
       "DenseMatrix: ClonePartial: cannot clone partial in place.\n"},
  };
  // The map passed in is the identity {1, 2}, so a non-null map is refused even when it would
  // change nothing. The last case goes through Clone but expects the ClonePartial message, because
  // Clone with a map ends up there.
  for (const Case &c : cases) {
    // The block runs in a child process that must end with code 255 and print exactly the expected
    // message. The error routing and the objects exist only in that child, so nothing has to be
    // destroyed or restored here.
    EXPECT_EXIT(
        {
          tolmir_test::RouteErrorsToStderr();
          DenseMatrix *m = Make({{1, 2}, {3, 4}});
          IDenseVector *map = MakeIntVector({1, 2});
          DenseVector *v = DenseVector_Create(2);
          c.call(m, map, v);
        },
        ::testing::ExitedWithCode(255), tolmir_test::ExactRegex(c.message))
        << c.message;
  }
}

}  // namespace
