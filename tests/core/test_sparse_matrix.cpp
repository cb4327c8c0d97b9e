// Sparse matrices: record and growth, full / partial / add-diagonal clones,
// column extraction, appends, removals, row renaming, printing and errors.
#include "core/sparse_matrix.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"
#include "tolmir_error.h"

namespace {

using tolmir_test::RouteErrorsToStderr;
using tolmir_test::MakeIntVector;
using tolmir_test::MakeVector;

// Equality is bitwise on the value, so 0.0 and -0.0 count as different and a NaN equals another
// NaN with the same bytes. The clone tests rely on this to notice a stored -0.0 being replaced by
// a fresh 0.0.
struct Entry {
  int row;
  double value;
  bool operator==(const Entry &o) const {
    return row == o.row && std::memcmp(&value, &o.value, sizeof value) == 0;
  }
};
using Column = std::vector<Entry>;
using Columns = std::vector<Column>;

// Lets gtest print entries as (row, value) when a comparison of columns fails.
std::ostream &operator<<(std::ostream &os, const Entry &e) {
  return os << "(" << e.row << ", " << e.value << ")";
}

// Builds a rows x cols matrix from its columns.  With `scattered` the
// columns are stored in reverse order with a gap of two unused positions
// before each one (so the storage is not compact); else compactly in order.
SparseMatrix *Build(int rows, const Columns &columns, int flags, bool scattered = false,
                    int spareCols = 4, int spareNonzeros = 8) {
  // Column starts are 1-based while the C arrays are 0-based, hence pos + 1 below. Scattered
  // example with column lengths 2, 1, 0: positions is 3 + 6 = 9; column 3 starts at 3, column 2 at
  // 5 and column 1 at 8, whose two entries end the storage at position 9.
  const int cols = (int)columns.size();
  int stored = 0;
  for (const Column &c : columns) stored += (int)c.size();
  const int positions = scattered ? stored + 2 * cols : stored;
  // With both spares at 0 the capacities equal what is stored, which lets a test probe growth
  // exactly at the limit.
  SparseMatrix *m = SparseMatrix_Create(rows, cols + spareCols, positions + spareNonzeros);
  int *col = SparseMatrix_GetColArray(m)->data;
  int *len = SparseMatrix_GetLenArray(m)->data;
  int *row = SparseMatrix_GetRowArray(m)->data;
  double *val = SparseMatrix_GetDataArray(m)->data;
  for (int p = 0; p < positions; ++p) {
    // -7 lies outside 1 .. rows, so a clone that copied a gap along with the entries would fail
    // the row range check in ExpectCompactAndConsistent.
    row[p] = -7;  // garbage in the gaps
    val[p] = 1e300;
  }
  int pos = 0;
  for (int t = 0; t < cols; ++t) {
    const int j = scattered ? cols - 1 - t : t;
    if (scattered) pos += 2;
    col[j] = pos + 1;
    len[j] = (int)columns[j].size();
    for (const Entry &e : columns[j]) {
      row[pos] = e.row;
      val[pos] = e.value;
      ++pos;
    }
  }
  SparseMatrix_SetRows(m, rows);
  SparseMatrix_SetCols(m, cols);
  // The count set here includes the gaps: for scattered storage it is the extent of the arrays,
  // not the number of entries. A clone therefore has to add up the column lengths to learn how
  // many entries there really are.
  SparseMatrix_SetNonzeros(m, positions);
  SparseMatrix_SetFlags(m, flags);
  return m;
}

// The columns of m as stored (entries in storage order).
Columns Read(const SparseMatrix *m) {
  // Goes through the column starts and lengths alone, so gaps and the order of the columns in
  // storage do not show in the result. Two matrices with different layouts compare equal if their
  // columns hold the same entries in the same order.
  Columns out(m->cols);
  for (int j = 0; j < m->cols; ++j) {
    const int start = m->col->data[j] - 1;
    for (int t = 0; t < m->len->data[j]; ++t) {
      out[j].push_back({m->row->data[start + t], m->data->data[start + t]});
    }
  }
  return out;
}

// Checks the structural invariants every clone promises: member sizes
// follow the counts, the columns cover positions 1 .. nonzeros exactly once
// (in any column order), and every row index lies in 1 .. rows.
void ExpectCompactAndConsistent(const SparseMatrix *m) {
  EXPECT_EQ(m->col->size, m->cols);
  EXPECT_EQ(m->len->size, m->cols);
  EXPECT_EQ(m->row->size, m->nonzeros);
  EXPECT_EQ(m->data->size, m->nonzeros);
  // One counter per position; a negative count gives an empty vector instead of a huge size.
  std::vector<int> uses(m->nonzeros > 0 ? m->nonzeros : 0, 0);
  for (int j = 0; j < m->cols; ++j) {
    for (int t = 0; t < m->len->data[j]; ++t) {
      const int p = m->col->data[j] - 1 + t;
      // These have to be ASSERTs: they leave the helper before uses[p] is touched with an index
      // outside the vector. The calling test still carries on after that.
      ASSERT_GE(p, 0);
      ASSERT_LT(p, m->nonzeros) << "column " << j + 1;
      uses[p] += 1;
    }
  }
  // A count of 0 means a gap and 2 or more means overlapping columns.
  for (int p = 0; p < m->nonzeros; ++p) EXPECT_EQ(uses[p], 1) << "position " << p + 1;
  for (int p = 0; p < m->nonzeros; ++p) {
    EXPECT_GE(m->row->data[p], 1);
    EXPECT_LE(m->row->data[p], m->rows);
  }
}

TEST(SparseMatrix, CreateAndSizeKeepWhatDoesNotGrow) {
  // Requested capacities below 1 are raised to 1, while the counts still start at 0.
  SparseMatrix *m = SparseMatrix_Create(0, -1, 0);
  EXPECT_EQ(m->maxRows, 1);
  EXPECT_EQ(m->maxCols, 1);
  EXPECT_EQ(m->maxNonzeros, 1);
  EXPECT_EQ(m->col->capacity, 1);
  EXPECT_EQ(m->row->capacity, 1);
  EXPECT_EQ(m->rows + m->cols + m->nonzeros + m->flags, 0);
  EXPECT_EQ(m->refcount, 1);
  SparseMatrix_Destroy(m);

  m = Build(3, {{{1, 1.0}}, {{2, 2.0}}}, 0, false, 0, 0);  // capacities 2 columns, 2 entries
  int *rowArray = m->row->data;
  // 10 rows exceed the 3 there are, but 2 columns and 1 entry fit into the existing capacities of
  // 2 and 2. The row index array must then stay at the same address, since the row capacity does
  // not determine its length.
  SparseMatrix_Size(m, 10, 2, 1);  // only the row capacity changes
  EXPECT_EQ(m->maxRows, 10);
  EXPECT_EQ(m->row->data, rowArray);
  EXPECT_EQ(Read(m), (Columns{{{1, 1.0}}, {{2, 2.0}}}));
  // 5 rows is below the present 10 and must not shrink it; 9 entries exceed 2, so the row and
  // value arrays grow together.
  SparseMatrix_Size(m, 5, 2, 9);  // entries grow, columns kept
  EXPECT_EQ(m->maxRows, 10);
  EXPECT_EQ(m->maxNonzeros, 9);
  EXPECT_EQ(m->row->capacity, 9);
  EXPECT_EQ(m->data->capacity, 9);
  EXPECT_EQ(m->col->data[1], 2);  // column starts kept
  // Growing the column capacity raises the limits and leaves the counts of columns and entries in
  // use as they were.
  SparseMatrix_Size(m, 1, 7, 1);
  EXPECT_EQ(m->maxCols, 7);
  EXPECT_EQ(m->len->capacity, 7);
  EXPECT_EQ(m->cols, 2);
  EXPECT_EQ(m->nonzeros, 2);
  SparseMatrix_Destroy(m);
}

TEST(SparseMatrix, EveryAllocationIsReleased) {
  // Constructed before the first matrix so that the allocations made below are counted; the totals
  // are compared after all the matrices are gone.
  tolmir_test::CountingMemory memory;
  {
    SparseMatrix *m = SparseMatrix_Create(4, 4, 10);
    // Each of the three limits exceeds what Create reserved, so the arrays replaced by growth must
    // be released as well.
    SparseMatrix_Size(m, 8, 8, 20);
    SparseMatrix *copy = SparseMatrix_Create(8, 8, 40);
    SparseMatrix_Clone(copy, m, nullptr, nullptr, 1);
    // With a second reference the first Destroy just drops the count, and the next one frees the
    // matrix. Without this line the second Destroy would act on freed memory. Destroying a null
    // matrix is accepted too.
    m->refcount += 1;
    SparseMatrix_Destroy(m);
    SparseMatrix_Destroy(m);
    SparseMatrix_Destroy(copy);
    SparseMatrix_Destroy(nullptr);
  }
  EXPECT_EQ(memory.allocations(), memory.frees());
  EXPECT_EQ(memory.bytesLive(), 0);
}

TEST(SparseMatrix, ByteCountsAreComputedIn64Bits) {
  // INT_MAX doubles take 17179869176 bytes, which does not fit in 32 bits: there the product would
  // wrap to -8. EXPECT_EXIT runs the block in a child process and matches the message against its
  // stderr, which is why errors are routed there first.
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        SparseMatrix_Create(1, 1, INT_MAX);
      },
      ::testing::ExitedWithCode(255), "allocation failed");
}

// One full clone, made without maps. In the flags, bit 1 says that the diagonal is present and bit
// 4 that the storage is compact, so 5 means both. The expected columns list entries in storage
// order, with an added diagonal entry last in its column.
struct FullCloneCase {
  const char *name;
  int rows;
  Columns columns;
  int flags;
  bool scattered;
  int addDiagonal;
  Columns expected;
  int expectedFlags;
};

TEST(SparseMatrix, FullClone) {
  // The third case shows the main path: column 1 already holds (1, -0.0) and keeps it, column 2
  // gains (2, 0.0) after its entry, and the empty column 3 becomes (3, 0.0). In the second case
  // source bit 1 is taken at its word, so nothing is added although both the flag and the entries
  // disagree for column 1.
  const FullCloneCase cases[] = {
      {"add diagonal where it is missing",
       2, {{{2, 5.0}}, {{2, 6.0}}}, 0, false, 1,
       {{{2, 5.0}, {1, 0.0}}, {{2, 6.0}}}, 5},
      {"a source flagged with its diagonal is copied without adding",
       2, {{{2, 5.0}}, {{2, 6.0}}}, 1, true, 1,
       {{{2, 5.0}}, {{2, 6.0}}}, 5},
      {"add diagonal keeps other flag bits, rebuilds scattered storage",
       3, {{{3, 1.0}, {1, -0.0}}, {{1, 2.0}}, {}}, 4, true, 1,
       {{{3, 1.0}, {1, -0.0}}, {{1, 2.0}, {2, 0.0}}, {{3, 0.0}}}, 5},
      {"columns beyond min(rows, cols) are not given a diagonal",
       2, {{{1, 1.0}}, {{1, 2.0}}, {{1, 3.0}}}, 0, false, 1,
       {{{1, 1.0}}, {{1, 2.0}, {2, 0.0}}, {{1, 3.0}}}, 5},
      {"compact source: arrays copied, flags kept",
       2, {{{2, 1.0}, {1, 2.0}}, {{2, 3.0}}}, 4, false, 0,
       {{{2, 1.0}, {1, 2.0}}, {{2, 3.0}}}, 4},
      {"scattered source: compacted, compact bit added",
       3, {{{2, 1.0}}, {}, {{3, NAN}, {1, 2.0}}}, 1, true, 0,
       {{{2, 1.0}}, {}, {{3, NAN}, {1, 2.0}}}, 5},
      {"empty source with add diagonal: unit diagonal of zeros",
       3, {{}, {}}, 0, false, 1,
       {{{1, 0.0}}, {{2, 0.0}}}, 5},
      {"empty source without: empty columns",
       3, {{}, {}}, 1, false, 0,
       {{}, {}}, 4},
  };
  for (const FullCloneCase &c : cases) {
    SCOPED_TRACE(c.name);
    SparseMatrix *src = Build(c.rows, c.columns, c.flags, c.scattered);
    if (c.columns.size() == 2 && c.columns[0].empty()) SparseMatrix_SetNonzeros(src, 0);
    // One row is fewer than any case needs, so the clone has to raise the row count itself; 8
    // columns and 16 entries are ample.
    SparseMatrix *dst = SparseMatrix_Create(1, 8, 16);
    SparseMatrix_Clone(dst, src, nullptr, nullptr, c.addDiagonal);
    EXPECT_EQ(dst->rows, c.rows);
    EXPECT_EQ(dst->cols, (int)c.columns.size());
    EXPECT_EQ(dst->flags, c.expectedFlags);
    Columns got = Read(dst);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t j = 0; j < got.size(); ++j) {
      ASSERT_EQ(got[j].size(), c.expected[j].size()) << "column " << j + 1;
      for (size_t t = 0; t < got[j].size(); ++t) {
        EXPECT_EQ(got[j][t].row, c.expected[j][t].row);
        // A NaN is accepted by kind instead of by its bytes; other values must match bit for bit,
        // including the sign of zero.
        if (std::isnan(c.expected[j][t].value)) {
          EXPECT_TRUE(std::isnan(got[j][t].value));
        } else {
          EXPECT_TRUE(got[j][t] == c.expected[j][t]) << got[j][t];
        }
      }
    }
    if (!c.scattered || c.expectedFlags & 4) ExpectCompactAndConsistent(dst);
    // Empty columns of the empty results start at 1 (or after the diagonal).
    if (c.columns.size() == 2 && c.columns[0].empty() && !c.addDiagonal) {
      EXPECT_EQ(dst->col->data[0], 1);
      EXPECT_EQ(dst->col->data[1], 1);
    }
    SparseMatrix_Destroy(src);
    SparseMatrix_Destroy(dst);
  }
}

// A destination with room for exactly the entries plus the diagonal entries
// the clone adds keeps its arrays: callers hold them (a problem record hands
// its Jacobian arrays to a callback that clones into them).
TEST(SparseMatrix, FullCloneIntoARecordWithExactRoomKeepsItsArrays) {
  // 3 x 3, diagonal missing in column 2 only: 4 entries + 1 added.
  SparseMatrix *src = Build(3, {{{1, 1.0}, {3, 2.0}}, {{1, 3.0}}, {{3, 4.0}}}, 0);
  SparseMatrix *dst = SparseMatrix_Create(3, 3, 5);
  // The addresses are taken before the clone, because equal contents alone would not reveal a
  // reallocation.
  const int *col = dst->col->data;
  const int *row = dst->row->data;
  const double *val = dst->data->data;
  SparseMatrix_Clone(dst, src, nullptr, nullptr, 1);
  EXPECT_EQ(dst->col->data, col);
  EXPECT_EQ(dst->row->data, row);
  EXPECT_EQ(dst->data->data, val);
  EXPECT_EQ(Read(dst), (Columns{{{1, 1.0}, {3, 2.0}}, {{1, 3.0}, {2, 0.0}}, {{3, 4.0}}}));
  SparseMatrix_Destroy(src);
  SparseMatrix_Destroy(dst);
}

TEST(SparseMatrix, CompactCloneCopiesColumnStartsAsStored) {
  // Columns stored out of order but without gaps: the flag says compact, so
  // the clone copies the starts unchanged.
  SparseMatrix *src = Build(2, {{{1, 1.0}}, {{2, 2.0}, {1, 3.0}}}, 4, false);
  std::swap(src->col->data[0], src->col->data[1]);  // pretend reverse storage
  // Column 1 now occupies position 3 and column 2 positions 1 and 2. The entries are moved to
  // match, so the columns read as before although their starts, 3 and 1, no longer ascend.
  src->col->data[0] = 3;
  src->col->data[1] = 1;
  src->row->data[0] = 2, src->data->data[0] = 2.0;
  src->row->data[1] = 1, src->data->data[1] = 3.0;
  src->row->data[2] = 1, src->data->data[2] = 1.0;
  SparseMatrix *dst = SparseMatrix_Create(2, 2, 3);
  SparseMatrix_Clone(dst, src, nullptr, nullptr, 0);
  EXPECT_EQ(dst->col->data[0], 3);
  EXPECT_EQ(dst->col->data[1], 1);
  EXPECT_EQ(Read(dst), Read(src));
  // Without a diagonal to add, cloning a matrix onto itself is accepted and leaves it alone; with
  // one it is an error, as the death tests check.
  SparseMatrix_Clone(src, src, nullptr, nullptr, 0);  // in place without diagonal: nothing
  EXPECT_EQ(src->col->data[0], 3);
  SparseMatrix_Destroy(src);
  SparseMatrix_Destroy(dst);
}

// Maps are indexed by the old number and hold the new one; 0 or a negative value drops the row or
// column. For example, row map {1, 0, 2} keeps row 1, drops row 2 and turns row 3 into row 2,
// giving 2 rows.
struct PartialCloneCase {
  const char *name;
  int rows;
  Columns columns;
  std::vector<int> rowMap, colMap;  // empty: no map
  int addDiagonal;
  int expectedRows;
  Columns expected;
};

TEST(SparseMatrix, PartialClone) {
  // Values spell out their origin as 10 * row + column, so 31 comes from row 3, column 1 wherever
  // it ends up.
  const Columns full3 = {{{1, 11}, {2, 21}, {3, 31}},
                         {{1, 12}, {2, 22}, {3, 32}},
                         {{3, 33}, {1, 13}, {2, 23}}};
  // The diagonal is judged in the new numbering. In the dropped-row case, old row 1 vanishes and
  // old row 2 becomes row 1: column 1 loses its entry and gets (1, 0.0), while column 2 becomes
  // (1, 6) and gets no diagonal, since the result has just one row.
  const PartialCloneCase cases[] = {
      {"keep rows and columns 1 and 3", 3, full3, {1, 0, 2}, {1, 0, 2}, 0, 2,
       {{{1, 11}, {2, 31}}, {{2, 33}, {1, 13}}}},
      {"row map only: columns stay, rows renumbered", 3, full3, {0, 2, 1}, {}, 0, 2,
       {{{2, 21}, {1, 31}}, {{2, 22}, {1, 32}}, {{1, 33}, {2, 23}}}},
      {"column map reorders", 3, full3, {}, {2, 0, 1}, 0, 3,
       {{{3, 33}, {1, 13}, {2, 23}}, {{1, 11}, {2, 21}, {3, 31}}}},
      {"new column 1 gets its diagonal", 2, {{{1, 1}}, {{2, 2}}}, {}, {0, 1}, 1, 2,
       {{{2, 2}, {1, 0.0}}}},
      {"row map with diagonal: only columns up to min(r, cols)", 3,
       {{{3, 1}}, {{3, 2}}, {{3, 3}}}, {2, 0, 1}, {}, 1, 2,
       {{{1, 1}}, {{1, 2}, {2, 0.0}}, {{1, 3}}}},
      {"a dropped row takes the diagonal with it", 2, {{{1, 5}}, {{2, 6}}}, {0, 1}, {1, 2}, 1, 1,
       {{{1, 0.0}}, {{1, 6}}}},
      {"no rows kept: empty columns", 2, {{{1, 5}}}, {0, 0}, {}, 0, 0, {{}}},
      {"no rows kept with diagonal: nothing to place", 2, {{{1, 5}}}, {0, 0}, {}, 1, 0, {{}}},
      {"no columns kept", 2, {{{1, 5}}}, {}, {-1}, 1, 2, {}},
  };
  for (const PartialCloneCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The source is marked 5 although it is stored with gaps and some cases lack diagonal entries.
    // The expected results thus require a partial clone to go by the entries, not by these flags.
    SparseMatrix *src = Build(c.rows, c.columns, 5, true);
    // A null map keeps the numbering in that direction. Every case supplies at least one map,
    // which is what selects the partial clone.
    IDenseVector *rowMap = c.rowMap.empty() ? nullptr : MakeIntVector(c.rowMap);
    IDenseVector *colMap = c.colMap.empty() ? nullptr : MakeIntVector(c.colMap);
    SparseMatrix *dst = SparseMatrix_Create(1, 8, 32);
    SparseMatrix_Clone(dst, src, rowMap, colMap, c.addDiagonal);
    EXPECT_EQ(dst->rows, c.expectedRows);
    EXPECT_EQ(dst->cols, (int)c.expected.size());
    EXPECT_EQ(dst->flags, c.addDiagonal ? 5 : 4);  // the source's flags are not carried
    EXPECT_EQ(Read(dst), c.expected);
    ExpectCompactAndConsistent(dst);
    SparseMatrix_Destroy(src);
    SparseMatrix_Destroy(dst);
    IDenseVector_Destroy(rowMap);
    IDenseVector_Destroy(colMap);
  }
}

TEST(SparseMatrix, CloneIntoAnExactlyLargeEnoughDestinationKeepsItsArrays) {
  // Callers hold pointers into a destination they sized themselves (the CNS
  // adapter into the MCP's Jacobian): a clone that fits must not reallocate.
  struct Case {
    const char *name;
    int rows;
    Columns columns;
    bool compact;
    std::vector<int> rowMap, colMap;  // empty: no map
    int addDiagonal;
  };
  // No column holds its diagonal entry, so the full clone with diagonal grows from 3 entries to 6.
  const Columns gaps = {{{2, 1}}, {{1, 2}, {3, 3}}, {}};
  const Case cases[] = {
      {"full, no diagonal", 3, gaps, false, {}, {}, 0},
      {"full, diagonal added where missing", 3, gaps, false, {}, {}, 1},
      {"full compact copy", 3, gaps, true, {}, {}, 0},
      {"partial with both maps and diagonal", 3, gaps, false, {2, 0, 1}, {1, 2, 0}, 1},
      {"partial, row map only", 3, gaps, false, {1, 2, 0}, {}, 1},
      {"empty source with diagonal", 3, {{}, {}, {}}, true, {}, {}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SparseMatrix *src = Build(c.rows, c.columns, c.compact ? SPARSEMATRIX_COMPACT : 0, !c.compact);
    IDenseVector *rowMap = c.rowMap.empty() ? nullptr : MakeIntVector(c.rowMap);
    IDenseVector *colMap = c.colMap.empty() ? nullptr : MakeIntVector(c.colMap);
    // A first clone into ample room reveals the exact counts of the result, which then size the
    // destination under test.
    SparseMatrix *big = SparseMatrix_Create(8, 8, 64);
    SparseMatrix_Clone(big, src, rowMap, colMap, c.addDiagonal);
    // For the scattered source without diagonal this reserves 3 entries while the source's own
    // count is 9 with its gaps. Sizing by the source's count would force a reallocation here.
    SparseMatrix *dst = SparseMatrix_Create(big->rows, big->cols, big->nonzeros);
    const int *col = dst->col->data, *row = dst->row->data;
    const double *val = dst->data->data;
    SparseMatrix_Clone(dst, src, rowMap, colMap, c.addDiagonal);
    EXPECT_EQ(dst->col->data, col);
    EXPECT_EQ(dst->row->data, row);
    EXPECT_EQ(dst->data->data, val);
    EXPECT_EQ(Read(dst), Read(big));
    SparseMatrix_Destroy(src);
    SparseMatrix_Destroy(big);
    SparseMatrix_Destroy(dst);
    IDenseVector_Destroy(rowMap);
    IDenseVector_Destroy(colMap);
  }
}

TEST(SparseMatrix, PartialCloneNeverAddsARowBeyondTheResult) {
  // Three kept columns but one kept row: only column 1 can hold a diagonal
  // entry; the other kept columns stay as they are.
  SparseMatrix *src = Build(3, {{{1, 1}}, {{1, 2}}, {{1, 3}}}, 0);
  IDenseVector *rowMap = MakeIntVector({1, 0, 0});
  // Reverses the column order, so new column 1 is old column 3. Its entry (1, 3) already is the
  // diagonal, and nothing is added anywhere.
  IDenseVector *colMap = MakeIntVector({3, 2, 1});
  SparseMatrix *dst = SparseMatrix_Create(1, 4, 8);
  SparseMatrix_Clone(dst, src, rowMap, colMap, 1);
  EXPECT_EQ(dst->rows, 1);
  EXPECT_EQ(Read(dst), (Columns{{{1, 3}}, {{1, 2}}, {{1, 1}}}));
  ExpectCompactAndConsistent(dst);
  SparseMatrix_Destroy(src);
  SparseMatrix_Destroy(dst);
  IDenseVector_Destroy(rowMap);
  IDenseVector_Destroy(colMap);
}

TEST(SparseMatrix, EmptySourcePartialCloneGivesTheUnitDiagonal) {
  SparseMatrix *src = Build(3, {{}, {}, {}}, 0);
  // Serves as both row and column map: the first two are swapped and the third is dropped, leaving
  // a 2 x 2 result.
  IDenseVector *map = MakeIntVector({2, 1, 0});
  SparseMatrix *dst = SparseMatrix_Create(1, 4, 8);
  SparseMatrix_Clone(dst, src, map, map, 1);
  EXPECT_EQ(Read(dst), (Columns{{{1, 0.0}}, {{2, 0.0}}}));
  EXPECT_EQ(dst->flags, 5);
  // Cloning again into the same destination must replace the earlier result: the zeros disappear,
  // bit 1 is cleared and the empty columns start at 1.
  SparseMatrix_Clone(dst, src, map, map, 0);
  EXPECT_EQ(Read(dst), (Columns{{}, {}}));
  EXPECT_EQ(dst->col->data[1], 1);
  EXPECT_EQ(dst->flags, 4);
  SparseMatrix_Destroy(src);
  SparseMatrix_Destroy(dst);
  IDenseVector_Destroy(map);
}

TEST(SparseMatrix, ColumnAndDiagonalExtraction) {
  SparseMatrix *m = Build(4, {{{3, 1.0}, {1, 2.0}, {3, 7.0}}, {{2, -0.0}, {2, 9.0}}, {}}, 0, true);
  // Longer than the column and filled with 5s, so a missing resize or an element left uncleared
  // would show.
  DenseVector *d = MakeVector({5, 5, 5, 5, 5, 5});
  SparseMatrix_Col(d, m, 1, nullptr);
  EXPECT_EQ(std::vector<double>(d->data, d->data + d->size),
            (std::vector<double>{2, 0, 7, 0}));  // the later duplicate wins
  // Old row 1 goes to 2 and old row 3 to 1, while 0 and -1 both drop their rows. The result has
  // the size of the kept rows, and the later duplicate, 7, again wins in new row 1.
  IDenseVector *rowMap = MakeIntVector({2, 0, 1, -1});
  SparseMatrix_Col(d, m, 1, rowMap);
  EXPECT_EQ(std::vector<double>(d->data, d->data + d->size), (std::vector<double>{7, 2}));
  IDenseVector *none = MakeIntVector({0, 0, 0, 0});
  SparseMatrix_Col(d, m, 1, none);
  EXPECT_EQ(d->size, 0);
  // The vector was just cut to size 0; an empty column must bring it back to 4 elements, all zero.
  SparseMatrix_Col(d, m, 3, nullptr);
  EXPECT_EQ(std::vector<double>(d->data, d->data + d->size), std::vector<double>(4, 0.0));

  // Diagonal: size min(rows, cols), first diagonal entry in storage order.
  SparseMatrix_Diagonal(d, m);
  ASSERT_EQ(d->size, 3);
  EXPECT_EQ(d->data[0], 2.0);
  EXPECT_TRUE(std::signbit(d->data[1]));  // the stored -0.0 comes first
  EXPECT_EQ(d->data[2], 0.0);
  DenseVector_Destroy(d);
  IDenseVector_Destroy(rowMap);
  IDenseVector_Destroy(none);
  SparseMatrix_Destroy(m);
}

TEST(SparseMatrix, AppendsAndTrailingRemoval) {
  SparseMatrix *m = Build(5, {{{2, 1.0}}}, 4, false, 6, 8);
  // An appended identity starts at row 1 whatever column it lands in, so new columns 2 and 3 get
  // rows 1 and 2. Appending an identity of size 0 adds no column.
  SparseMatrix_AppendIdentity(m, 2);
  SparseMatrix_AppendNegIdentity(m, 1);
  SparseMatrix_AppendIdentity(m, 0);
  DenseVector *v = MakeVector({0, 2.5, -0.0, -1, NAN});
  SparseMatrix_AppendColumn(m, v);
  EXPECT_EQ(m->rows, 5);  // appends never change the row count
  ASSERT_EQ(m->cols, 5);
  Columns got = Read(m);
  EXPECT_EQ(got[0], (Column{{2, 1.0}}));
  EXPECT_EQ(got[1], (Column{{1, 1.0}}));
  EXPECT_EQ(got[2], (Column{{2, 1.0}}));
  EXPECT_EQ(got[3], (Column{{1, -1.0}}));
  ASSERT_EQ(got[4].size(), 3u);  // zeros of both signs skipped, NaN kept
  EXPECT_EQ(got[4][0], (Entry{2, 2.5}));
  EXPECT_EQ(got[4][1], (Entry{4, -1.0}));
  EXPECT_EQ(got[4][2].row, 5);
  EXPECT_TRUE(std::isnan(got[4][2].value));
  ExpectCompactAndConsistent(m);

  // Columns 4 and 5 hold 1 + 3 of the 7 entries, so 3 remain. The array sizes have to follow the
  // counts down.
  SparseMatrix_RemoveCols(m, 4, 5);
  EXPECT_EQ(m->cols, 3);
  EXPECT_EQ(m->nonzeros, 3);
  EXPECT_EQ(m->len->size, 3);
  EXPECT_EQ(m->data->size, 3);
  SparseMatrix_RemoveCols(m, 2, 3);
  EXPECT_EQ(Read(m), (Columns{{{2, 1.0}}}));
  DenseVector_Destroy(v);
  SparseMatrix_Destroy(m);
}

TEST(SparseMatrix, RowRenaming) {
  SparseMatrix *m = Build(4, {{{1, 1.0}, {3, 2.0}}, {}}, 0);
  // The arguments are old row, column, new row: the entry of column 1 in row 3 moves to row 4 and
  // keeps its value and place.
  SparseMatrix_RPermElement(m, 3, 1, 4);
  EXPECT_EQ(Read(m)[0], (Column{{1, 1.0}, {4, 2.0}}));
  SparseMatrix_RPermElement(m, 2, 2, 2);  // same rows: nothing, even on an empty column
  SparseMatrix_RPermElement(m, 2, 1, 4);  // newRow already there alone: accepted
  EXPECT_EQ(Read(m)[0], (Column{{1, 1.0}, {4, 2.0}}));
  SparseMatrix_Destroy(m);
}

// Each case runs in a child process that must exit with code 255, so the matrices built here need
// no cleanup. The messages are regular expressions, hence the escaped parentheses, and the number
// inside them is part of the expected text.
TEST(SparseMatrixDeathTest, FailuresAreInternalErrors) {
  struct Case {
    const char *name;
    void (*run)();
    const char *message;
  };
  const Case cases[] = {
      {"full clone in place with diagonal",
       [] {
         SparseMatrix *m = Build(2, {{{1, 1.0}}}, 0);
         SparseMatrix_Clone(m, m, nullptr, nullptr, 1);
       },
       "SparseMatrix\\(359\\): CloneFull: cannot clone adding diagonal in place\n"},
      {"partial clone in place",
       [] {
         SparseMatrix *m = Build(2, {{{1, 1.0}}}, 0);
         // Even a map that changes nothing selects the partial clone, which refuses to work in
         // place.
         IDenseVector *map = MakeIntVector({1, 2});
         SparseMatrix_Clone(m, m, map, nullptr, 0);
       },
       "SparseMatrix\\(1034\\): ClonePartial: cannot partial clone in place\n"},
      {"removal of inner columns",
       [] {
         SparseMatrix *m = Build(2, {{}, {}, {}, {}}, 0);
         // Columns 3 and 4 are the last of four, so this removal is allowed. Two columns are left,
         // which makes column 1 an inner one and the next call an error.
         SparseMatrix_RemoveCols(m, 3, 4);
         SparseMatrix_RemoveCols(m, 1, 1);
       },
       "SparseMatrix\\(2232\\): RemoveCols: not done in general\n"},
      {"renaming a row that is not there",
       [] {
         SparseMatrix *m = Build(3, {{{1, 1.0}}}, 0);
         SparseMatrix_RPermElement(m, 2, 1, 3);
       },
       "SparseMatrix\\(3987\\): RPermElement: permutation not done\n"},
      {"renaming in an empty column",
       [] {
         SparseMatrix *m = Build(3, {{}}, 0);
         SparseMatrix_RPermElement(m, 2, 1, 3);
       },
       "SparseMatrix\\(3987\\): RPermElement: permutation not done\n"},
      {"renaming onto a row already present",
       [] {
         // Both the old row 1 and the new row 3 are present, so renaming would leave two entries
         // in row 3. The row renaming test covers the accepted variant, where just the new row is
         // there.
         SparseMatrix *m = Build(3, {{{1, 1.0}, {3, 2.0}}}, 0);
         SparseMatrix_RPermElement(m, 1, 1, 3);
       },
       "SparseMatrix\\(3991\\): RPermElement: column contains two entries\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          RouteErrorsToStderr();
          c.run();
        },
        ::testing::ExitedWithCode(255), c.message);
  }
}

TEST(SparseMatrix, DisplayFormat) {
  // Must exist before the first Display so that its output is captured.
  tolmir_test::CaptureOutput out;
  SparseMatrix *m = Build(3, {{{2, 1.5}, {0, 9.0}}, {{1, -2.0}}}, 0, true);
  SparseMatrix_Display(m, 1);
  char expected[256];
  // Entries come out as (row, column) in column order, although scattered storage holds column 2
  // first. The leading 2 is not the matrix's nonzeros count, which is 7 here because Build
  // includes the gaps.
  snprintf(expected, sizeof expected, "2\n(%5d,%5d)   % .10e\n(%5d,%5d)   % .10e\n", 2, 1, 1.5, 1, 2,
           -2.0);
  EXPECT_EQ(out.log(), expected);  // the entry with row 0 is skipped
  out.clear();
  SparseMatrix *empty = SparseMatrix_Create(1, 1, 1);
  SparseMatrix_Display(empty, 4);
  EXPECT_EQ(out.listing(), "0\n");
  SparseMatrix_Destroy(m);
  SparseMatrix_Destroy(empty);
}

}  // namespace
