// Evaluation record: creation, growth that keeps what need not grow,
// dimensioning, release.
#include "core/evaluation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "tolmir_error.h"

namespace {

using tolmir_test::RouteErrorsToStderr;

// The record keeps the limits as requested, here 0, while the vector and matrix behind it get room
// for at least one element. The caller starts with one reference.
TEST(Evaluation, CreateKeepsTheArgumentsAndSizesTheMembers) {
  Evaluation *e = Evaluation_Create(0, 0);
  EXPECT_EQ(e->maxN, 0);
  EXPECT_EQ(e->maxNonzeros, 0);
  EXPECT_EQ(e->n, 0);
  EXPECT_EQ(e->nonzeros, 0);
  EXPECT_EQ(e->refcount, 1);
  EXPECT_EQ(Evaluation_GetF(e)->capacity, 1);
  SparseMatrix *J = Evaluation_GetJ(e);
  EXPECT_EQ(J->maxRows, 1);
  EXPECT_EQ(J->maxCols, 1);
  EXPECT_EQ(J->maxNonzeros, 1);
  Evaluation_Destroy(e);
}

TEST(Evaluation, SizeGrowsOnlyWhatMustGrow) {
  Evaluation *e = Evaluation_Create(10, 40);
  DenseVector *F = Evaluation_GetF(e);
  SparseMatrix *J = Evaluation_GetJ(e);
  // The saved addresses tell an array that was kept from one that was replaced.
  double *fData = F->data;
  int *rowData = J->row->data;
  F->data[0] = 3.5;
  J->row->data[0] = 9;

  Evaluation_Size(e, 5, 3);  // smaller: nothing
  EXPECT_EQ(e->maxN, 10);
  EXPECT_EQ(e->maxNonzeros, 40);
  EXPECT_EQ(F->data, fData);
  EXPECT_EQ(F->data[0], 3.5);

  Evaluation_Size(e, 12, 20);  // more columns, fewer entries
  EXPECT_EQ(e->maxN, 12);
  EXPECT_EQ(e->maxNonzeros, 40);
  EXPECT_EQ(F->capacity, 12);
  EXPECT_EQ(J->maxCols, 12);
  EXPECT_EQ(J->maxRows, 12);
  EXPECT_EQ(J->maxNonzeros, 40);
  EXPECT_EQ(J->row->data, rowData);  // the entry arrays did not grow
  EXPECT_EQ(J->row->data[0], 9);

  // The two limits grow independently: the request for 1 leaves maxN at 12, while the entry arrays
  // grow from 40 to exactly 100.
  Evaluation_Size(e, 1, 100);
  EXPECT_EQ(e->maxN, 12);
  EXPECT_EQ(J->maxNonzeros, 100);
  EXPECT_EQ(J->data->capacity, 100);
  Evaluation_Destroy(e);
}

// The dimension is set on both sides of the entry count, so the second call, from 5 to 3, would
// expose any reset of the 7 entries.
TEST(Evaluation, DimensionAndEntryCountAreSetSeparately) {
  Evaluation *e = Evaluation_Create(8, 10);
  Evaluation_SetDimension(e, 5);
  Evaluation_SetNonzeros(e, 7);
  Evaluation_SetDimension(e, 3);
  SparseMatrix *J = Evaluation_GetJ(e);
  EXPECT_EQ(e->n, 3);
  EXPECT_EQ(Evaluation_GetF(e)->size, 3);
  EXPECT_EQ(J->rows, 3);
  EXPECT_EQ(J->cols, 3);
  EXPECT_EQ(J->col->size, 3);
  EXPECT_EQ(J->len->size, 3);
  EXPECT_EQ(J->nonzeros, 7);  // not touched by the dimension
  EXPECT_EQ(e->nonzeros, 7);
  EXPECT_EQ(J->row->size, 7);
  EXPECT_EQ(J->data->size, 7);
  Evaluation_Destroy(e);
}

// The first resize grows both limits, the second only the dimension, since 9 is below 90.
TEST(Evaluation, EveryAllocationIsReleased) {
  tolmir_test::CountingMemory memory;
  {
    Evaluation *e = Evaluation_Create(4, 9);
    Evaluation_Size(e, 40, 90);
    Evaluation_Size(e, 400, 9);
    // With a second reference the first Destroy only gives one up, so blocks must still be live;
    // the next one frees them. Destroying null does nothing.
    e->refcount += 1;
    Evaluation_Destroy(e);
    EXPECT_GT(memory.blocksLive(), 0);
    Evaluation_Destroy(e);
    Evaluation_Destroy(nullptr);
  }
  EXPECT_EQ(memory.allocations(), memory.frees());
  EXPECT_EQ(memory.bytesLive(), 0);
}

// INT_MAX row indices of four bytes need 8589934588 bytes, which a 32-bit count cannot hold. The
// request must fail as an allocation and not wrap to another size.
TEST(Evaluation, ByteCountsAreComputedIn64Bits) {
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        Evaluation *e = Evaluation_Create(1, 1);
        Evaluation_Size(e, 1, INT_MAX);
      },
      ::testing::ExitedWithCode(255), "allocation failed");
}

}  // namespace
