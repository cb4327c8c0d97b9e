// Dense matrices: row pointers into one block, growth, zeroing, release.
#include "core/dense_matrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "tolmir_error.h"

namespace {

using tolmir_test::RouteErrorsToStderr;

void ExpectRowsApart(const DenseMatrix *m, int stride) {
  for (int i = 0; i < m->maxRows; ++i) EXPECT_EQ(m->rowPointers[i] - m->rowPointers[0], i * stride);
}

TEST(DenseMatrix, RowPointersIntoOneBlock) {
  DenseMatrix *m = DenseMatrix_Create(3, 4);
  EXPECT_EQ(m->maxRows, 3);
  EXPECT_EQ(m->maxCols, 4);
  EXPECT_EQ(m->rows, 0);
  EXPECT_EQ(m->cols, 0);
  EXPECT_EQ(m->refcount, 1);
  EXPECT_EQ(m->rowPointers[2] - m->rowPointers[0], 8);

  double *block = m->rowPointers[0];
  DenseMatrix_Size(m, 2, 2);  // both suffice: nothing
  EXPECT_EQ(m->rowPointers[0], block);
  DenseMatrix_Size(m, 2, 5);
  EXPECT_EQ(m->maxRows, 3);
  EXPECT_EQ(m->maxCols, 5);
  ExpectRowsApart(m, 5);
  DenseMatrix_Size(m, 6, 1);
  EXPECT_EQ(m->maxRows, 6);
  EXPECT_EQ(m->maxCols, 5);
  ExpectRowsApart(m, 5);
  DenseMatrix_Destroy(m);

  m = DenseMatrix_Create(0, -2);  // capacities below 1 count as 1
  EXPECT_EQ(m->maxRows, 1);
  EXPECT_EQ(m->maxCols, 1);
  DenseMatrix_Destroy(m);
}

TEST(DenseMatrix, ZeroTouchesOnlyTheLeadingBlock) {
  DenseMatrix *m = DenseMatrix_Create(3, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) m->rowPointers[i][j] = 7.0;
  m->rows = 1;
  m->cols = 1;
  DenseMatrix_Size(m, 3, 4);  // no growth: dimensions and contents kept
  EXPECT_EQ(m->rows, 1);
  DenseMatrix_Zero(m, 2, 3);
  EXPECT_EQ(m->rows, 2);
  EXPECT_EQ(m->cols, 3);
  int zeros = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      const bool inside = i < 2 && j < 3;
      EXPECT_EQ(m->rowPointers[i][j], inside ? 0.0 : 7.0) << i << "," << j;
      zeros += m->rowPointers[i][j] == 0.0;
    }
  EXPECT_EQ(zeros, 6);
  DenseMatrix_Destroy(m);
}

TEST(DenseMatrix, SwappedRowsAndEveryCycleReleaseAllMemory) {
  tolmir_test::CountingMemory memory;
  {
    DenseMatrix *m = DenseMatrix_Create(4, 3);
    // The dense method swaps rows by exchanging pointers: pointer 0 then no
    // longer points at the block start.
    std::swap(m->rowPointers[0], m->rowPointers[3]);
    std::swap(m->rowPointers[1], m->rowPointers[2]);
    DenseMatrix_Size(m, 5, 3);
    std::swap(m->rowPointers[0], m->rowPointers[4]);
    m->refcount += 1;
    DenseMatrix_Destroy(m);
    EXPECT_EQ(memory.blocksLive(), 3);  // still referenced
    DenseMatrix_Destroy(m);
    DenseMatrix_Destroy(nullptr);
  }
  EXPECT_EQ(memory.mismatches(), 0);
  EXPECT_EQ(memory.allocations(), memory.frees());
  EXPECT_EQ(memory.bytesLive(), 0);
}

TEST(DenseMatrix, ElementCountIsComputedIn64Bits) {
  // 70000 x 70000 elements overflow a 32-bit product; the request must fail
  // instead of allocating a short block.
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        DenseMatrix_Create(70000, 70000);
      },
      ::testing::ExitedWithCode(255), "allocation failed");
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        DenseMatrix *m = DenseMatrix_Create(2, 2);
        DenseMatrix_Size(m, 65536, 65537);
      },
      ::testing::ExitedWithCode(255), "allocation failed");
}

}  // namespace
