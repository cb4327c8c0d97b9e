// Integer vectors: lifetime, sequences, counts, sums past the int range,
// clamping and clones through maps.
#include "core/idense_vector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"
#include "tolmir_error.h"

namespace {

using tolmir_test::RouteErrorsToStderr;
using tolmir_test::MakeIntVector;
using tolmir_test::Values;

// A negative capacity is raised to 1, and the new vector is empty. The counting memory is set up
// before the first allocation so that every block of the test is counted.
TEST(IDenseVector, CreateSizeAndReferencesReleaseEverything) {
  tolmir_test::CountingMemory memory;
  {
    IDenseVector *v = IDenseVector_Create(-3);
    EXPECT_EQ(v->capacity, 1);
    EXPECT_EQ(v->size, 0);
    EXPECT_EQ(v->refcount, 1);
    IDenseVector_Fill(v, 1, 4);
    IDenseVector_Size(v, 1);
    EXPECT_EQ(v->data[0], 4);  // no growth: element kept
    IDenseVector_Size(v, 40);
    EXPECT_EQ(v->capacity, 40);
    EXPECT_EQ(v->size, 1);  // size kept, contents lost
    // Three references now exist, so two calls to Destroy leave the vector alive with its two
    // blocks, the record and the element array. The third call releases both.
    v->refcount += 2;
    IDenseVector_Destroy(v);
    IDenseVector_Destroy(v);
    EXPECT_EQ(memory.blocksLive(), 2);
    IDenseVector_Destroy(v);
  }
  EXPECT_EQ(memory.allocations(), memory.frees());
  EXPECT_EQ(memory.bytesLive(), 0);
}

// In 32 bits the count would wrap to 4 bytes, and the allocation could succeed with room for a
// single element.
TEST(IDenseVector, ByteCountsAreComputedIn64Bits) {
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        IDenseVector *v = IDenseVector_Create(1);
        IDenseVector_Size(v, 0x40000001);  // 2^32 + 4 bytes
      },
      ::testing::ExitedWithCode(255), "allocation failed");
}

struct SequenceCase {
  int n, start, step;
  std::vector<int> expected;
};

// The first case runs 3, 1, -1, -3. The last one ends exactly at INT_MAX, so computing one more
// step after the final element would overflow. A count of zero gives an empty vector.
TEST(IDenseVector, Sequences) {
  const SequenceCase cases[] = {
      {4, 3, -2, {3, 1, -1, -3}},
      {4, 3, 0, {3, 3, 3, 3}},
      {3, 1, 1, {1, 2, 3}},
      {0, 5, 1, {}},
      {2, INT_MAX - 1, 1, {INT_MAX - 1, INT_MAX}},
  };
  for (const SequenceCase &c : cases) {
    // Capacity 5 covers the longest sequence here, which has 4 elements.
    IDenseVector *v = IDenseVector_Create(5);
    IDenseVector_Sequence(v, c.n, c.start, c.step);
    EXPECT_EQ(Values(v), c.expected) << c.start << " " << c.step;
    IDenseVector_Destroy(v);
  }
}

// Appending zero copies changes nothing. The later appends build five elements within the capacity
// of 6.
TEST(IDenseVector, FillsAndAppends) {
  IDenseVector *v = IDenseVector_Create(6);
  IDenseVector_Ones(v, 2);
  IDenseVector_AppendValue(v, 0, 9);
  EXPECT_EQ(Values(v), (std::vector<int>{1, 1}));
  IDenseVector_AppendValue(v, 2, 9);
  IDenseVector_AppendZeros(v, 1);
  EXPECT_EQ(Values(v), (std::vector<int>{1, 1, 9, 9, 0}));
  IDenseVector_Zero(v, 3);
  EXPECT_EQ(Values(v), (std::vector<int>{0, 0, 0}));
  // Zero(v, 3) shortens the vector to three elements and writes no further, so the old 9 is still
  // in the fourth slot.
  EXPECT_EQ(v->data[3], 9);
  IDenseVector_Fill(v, 2, -7);
  // Positions count from 1. From -7, -7 the first element goes to -6 and then to 4, and the second
  // goes to -8.
  IDenseVector_Increment(v, 1);
  IDenseVector_Decrement(v, 2);
  IDenseVector_AddValue(v, 1, 10);
  EXPECT_EQ(IDenseVector_Value(v, 1), 4);
  EXPECT_EQ(IDenseVector_Value(v, 2), -8);
  IDenseVector_SetValue(v, 2, 5);
  // The raw array counts from 0, so index 1 is the element set above as position 2.
  EXPECT_EQ(IDenseVector_Array(v)[1], 5);
  IDenseVector_SetDimension(v, 1);
  EXPECT_EQ(IDenseVector_GetDimension(v), 1);
  IDenseVector_SetSize(v, 2);
  EXPECT_EQ(IDenseVector_GetDimension(v), 2);
  IDenseVector_Destroy(v);
}

// The count is strict: three elements equal to 3 give 0 for a bound of 3. Sums are formed as
// doubles, so INT_MAX plus 1 gives 2147483648 and does not wrap.
TEST(IDenseVector, CountsAndSums) {
  struct Case {
    std::vector<int> v;
    int a;
    int count;
    double sum;
  };
  const Case cases[] = {
      {{0, 2, -1, 5}, 0, 2, 6.0},
      {{}, 0, 0, 0.0},
      {{INT_MAX, 1}, 0, 2, 2147483648.0},
      {{INT_MIN, -1}, -2, 1, -2147483649.0},
      {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MAX - 1, 5, 5.0 * INT_MAX},
      {{3, 3, 3}, 3, 0, 9.0},
  };
  for (const Case &c : cases) {
    IDenseVector *v = MakeIntVector(c.v);
    EXPECT_EQ(IDenseVector_CountGreater(v, c.a), c.count);
    EXPECT_EQ(IDenseVector_Sum(v), c.sum);
    IDenseVector_Destroy(v);
  }
}

TEST(IDenseVector, ClampingAgainstAScalar) {
  IDenseVector *src = MakeIntVector({5, -2, 7, 4});
  IDenseVector *dst = IDenseVector_Create(4);
  IDenseVector_MinScalar(dst, src, 4);
  EXPECT_EQ(Values(dst), (std::vector<int>{4, -2, 4, 4}));
  IDenseVector_MaxScalar(dst, src, 4);
  EXPECT_EQ(Values(dst), (std::vector<int>{5, 4, 7, 4}));
  IDenseVector_MaxScalar(src, src, 0);  // in place
  EXPECT_EQ(Values(src), (std::vector<int>{5, 0, 7, 4}));
  // The target takes the size of the source, so an empty source shrinks dst from 4 elements to 0.
  src->size = 0;
  IDenseVector_MinScalar(dst, src, 1);
  EXPECT_EQ(dst->size, 0);
  IDenseVector_Destroy(src);
  IDenseVector_Destroy(dst);
}

// Each map entry is the target position, counted from 1, of the source element at the same index;
// zero or negative entries drop it. With 7, 8, 9 and map 2, 0, 1, the 7 goes to position 2, the 8
// is dropped and the 9 goes to position 1, giving 9, 7.
TEST(IDenseVector, CloneThroughAMap) {
  struct Case {
    const char *name;
    std::vector<int> src, map, expected;
  };
  const Case cases[] = {
      {"drop and reorder", {7, 8, 9}, {2, 0, 1}, {9, 7}},
      {"negative and zero entries drop", {1, 2, 3}, {0, -4, 1}, {3}},
      {"all dropped", {1, 2}, {-1, 0}, {}},
      {"more positive entries than the source: the rest stay 0", {4, 5}, {3, 1, 2, 4}, {5, 0, 4, 0}},
      {"empty source", {}, {1}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IDenseVector *src = MakeIntVector(c.src), *map = MakeIntVector(c.map);
    // The target starts longer than each result and filled with -9, so a stale element or an
    // unchanged size would show.
    IDenseVector *dst = MakeIntVector({-9, -9, -9, -9, -9});
    IDenseVector_Clone(dst, src, map);
    EXPECT_EQ(Values(dst), c.expected);
    IDenseVector_Destroy(src);
    IDenseVector_Destroy(map);
    IDenseVector_Destroy(dst);
  }
  IDenseVector *v = MakeIntVector({1, 2, 3}), *w = IDenseVector_Create(3);
  // A null map copies the whole vector, and in that form source and target may be the same.
  IDenseVector_Clone(w, v, nullptr);
  EXPECT_EQ(Values(w), (std::vector<int>{1, 2, 3}));
  IDenseVector_Clone(v, v, nullptr);
  EXPECT_EQ(Values(v), (std::vector<int>{1, 2, 3}));
  IDenseVector_Destroy(v);
  IDenseVector_Destroy(w);
}

// With a map, writing to target positions could overwrite source elements not yet read, so the
// same vector as source and target is refused.
TEST(IDenseVectorDeathTest, PartialCloneInPlaceIsAnInternalError) {
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        IDenseVector *v = MakeIntVector({1, 2});
        IDenseVector_Clone(v, v, v);
      },
      ::testing::ExitedWithCode(255),
      "IDenseVector\\(188\\): Clone: cannot partial clone in place\n");
}

// Each line holds the position, counted from 1, in five columns and the value in the next eight.
// With 2 as the second argument the text reaches the status and not the log.
TEST(IDenseVector, DisplayPrintsOneLinePerElement) {
  tolmir_test::CaptureOutput out;
  IDenseVector *v = MakeIntVector({3, -12});
  IDenseVector_Display(v, 2);
  EXPECT_EQ(out.status(), "    1       3\n    2     -12\n");
  EXPECT_EQ(out.log(), "");
  IDenseVector_Destroy(v);
}

}  // namespace
