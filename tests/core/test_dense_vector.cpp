// Dense vectors: lifetime, clones through maps, reductions, elementwise
// operations and their special scalars, checked against values computed here.
#include "core/dense_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"
#include "tolmir_error.h"

namespace {

// Both constants go into the case tables. NaN compares unequal to itself, so an expectation that
// may hold kNaN has to go through SameBits or ExpectBits; EXPECT_EQ would fail even on a correct
// result.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using tolmir_test::RouteErrorsToStderr;
using tolmir_test::MakeIntVector;
using tolmir_test::MakeVector;
using tolmir_test::Values;

// Bitwise equality: tells -0.0 from 0.0 and matches NaN with NaN.
bool SameBits(double a, double b) {
  // NaNs can differ in sign and payload bits, so they are matched as a class before the bytes are
  // compared.
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The ASSERT stops this helper on a size mismatch, which keeps the loop from indexing past
// expected; the calling test still carries on. Failures number elements from 1, like the element
// functions of the vector itself.
void ExpectBits(const std::vector<double> &expected, const DenseVector *v) {
  ASSERT_EQ((int)expected.size(), v->size);
  for (int i = 0; i < v->size; ++i) {
    EXPECT_TRUE(SameBits(expected[i], v->data[i]))
        << "element " << i + 1 << ": expected " << expected[i] << " got " << v->data[i];
  }
}

TEST(DenseVector, CreateAndSizeFollowTheCapacityRules) {
  DenseVector *v = DenseVector_Create(0);
  EXPECT_EQ(v->capacity, 1);
  EXPECT_EQ(v->size, 0);
  EXPECT_EQ(v->refcount, 1);
  // The array address is the witness for "no reallocation": an unchanged pointer after a Size call
  // means the array was left in place.
  double *before = v->data;
  DenseVector_Size(v, 0);  // counts as 1: nothing to do
  EXPECT_EQ(v->data, before);

  DenseVector_Fill(v, 1, 7.0);
  DenseVector_Size(v, 1);  // equal: nothing changes, element kept
  EXPECT_EQ(v->data, before);
  EXPECT_EQ(v->data[0], 7.0);

  // Only capacity, size and refcount are checked after growth. data[0] is not, so don't read this
  // as a promise that elements survive a growing call.
  DenseVector_Size(v, 5);  // grows: size and reference count kept
  EXPECT_EQ(v->capacity, 5);
  EXPECT_EQ(v->size, 1);
  EXPECT_EQ(v->refcount, 1);
  DenseVector_Size(v, 3);  // never shrinks
  EXPECT_EQ(v->capacity, 5);
  DenseVector_Destroy(v);
}

TEST(DenseVector, ReferencesAndEveryAllocationAreReleased) {
  // The counter must exist before the first vector is created; otherwise the frees would not pair
  // up with the allocations it saw.
  tolmir_test::CountingMemory memory;
  {
    DenseVector *v = DenseVector_Create(3);
    EXPECT_EQ(memory.blocksLive(), 2);  // record and array
    DenseVector_Size(v, 10);
    DenseVector_Size(v, 1000);
    EXPECT_EQ(memory.blocksLive(), 2);  // the old array went before the new one
    v->refcount += 1;                    // a second holder
    // The count goes from 2 to 1 here, so both blocks stay; the next Destroy takes it to 0 and
    // releases them. Code that adds a holder raises refcount itself, and each holder then owes one
    // Destroy.
    DenseVector_Destroy(v);
    EXPECT_EQ(memory.blocksLive(), 2);  // still referenced
    DenseVector_Destroy(v);
    DenseVector_Destroy(nullptr);
  }
  EXPECT_EQ(memory.allocations(), memory.frees());
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.bytesLive(), 0);
}

// EXPECT_EXIT runs its block in a child process, so the fatal error ends only the child. Errors
// are routed to stderr inside the block because the pattern is matched against the child's stderr.
TEST(DenseVector, ByteCountsAreComputedIn64Bits) {
  // INT_MAX doubles are 16 GiB: more than the memory service can represent,
  // so the request must fail instead of wrapping to a short block.
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        DenseVector_Create(INT_MAX);
      },
      ::testing::ExitedWithCode(255), "allocation failed");
  // 0x20000001 elements times 8 bytes is 4294967304. Cut to 32 bits that becomes 8, room for one
  // double, and the allocation would wrongly succeed.
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        DenseVector *v = DenseVector_Create(1);
        DenseVector_Size(v, 0x20000001);  // 2^32 + 8 bytes
      },
      ::testing::ExitedWithCode(255), "allocation failed");
}

// map[i] is the 1-based destination of src[i], and an entry of 0 or less drops the element. With
// {7, 8, 9} and {2, 0, 1}, 7 goes to position 2, 8 is dropped and 9 goes to position 1, giving {9,
// 7}. For a nonempty source the expected size is the number of positive entries in the whole map,
// even past the end of the source: {5} with {2, 1, 3} gives three elements.
struct CloneCase {
  const char *name;
  std::vector<double> src;
  std::vector<int> map;
  std::vector<double> expected;
};

TEST(DenseVector, CloneThroughAMap) {
  const CloneCase cases[] = {
      {"drops the element mapped to 0", {7, 8, 9}, {2, 0, 1}, {9, 7}},
      {"negative entries drop too", {1, 2, 3, 4}, {-1, 1, -5, 2}, {2, 4}},
      {"all dropped", {1, 2}, {0, -1}, {}},
      {"identity", {1, -0.0, 3}, {1, 2, 3}, {1, -0.0, 3}},
      {"reversal", {1, 2, 3}, {3, 2, 1}, {3, 2, 1}},
      {"positions no element reaches stay zero", {5}, {2, 1, 3}, {0, 5, 0}},
      {"empty source", {}, {1, 2}, {}},
  };
  for (const CloneCase &c : cases) {
    SCOPED_TRACE(c.name);
    DenseVector *src = MakeVector(c.src);
    // Five elements of -1 go in beforehand, so a stale size or a position that was never cleared
    // shows up in the comparison.
    DenseVector *dst = MakeVector({-1, -1, -1, -1, -1}, 8);
    IDenseVector *map = MakeIntVector(c.map);
    DenseVector_Clone(dst, src, map);
    ExpectBits(c.expected, dst);
    DenseVector_Destroy(src);
    DenseVector_Destroy(dst);
    IDenseVector_Destroy(map);
  }
}

TEST(DenseVector, CloneWithoutAMap) {
  DenseVector *src = MakeVector({1, kNaN, -0.0});
  DenseVector *dst = DenseVector_Create(4);
  DenseVector_Clone(dst, src, nullptr);
  ExpectBits({1, kNaN, -0.0}, dst);
  DenseVector_Clone(src, src, nullptr);  // onto itself: unchanged
  ExpectBits({1, kNaN, -0.0}, src);
  DenseVector *empty = DenseVector_Create(1);
  DenseVector_Clone(dst, empty, nullptr);
  EXPECT_EQ(dst->size, 0);
  // Onto itself with a map is fine while the source is empty.
  IDenseVector *map = MakeIntVector({1});
  // The test for an empty source has to come before the in-place error, which the next test
  // expects for a nonempty vector cloned onto itself through a map.
  DenseVector_Clone(empty, empty, map);
  EXPECT_EQ(empty->size, 0);
  DenseVector_Destroy(src);
  DenseVector_Destroy(dst);
  DenseVector_Destroy(empty);
  IDenseVector_Destroy(map);
}

// The pattern is a regular expression, hence the escaped parentheses. The number between them is
// part of the expected message, so changing it in the library means changing it here too.
TEST(DenseVectorDeathTest, PartialCloneInPlaceIsAnInternalError) {
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        DenseVector *v = MakeVector({1, 2});
        IDenseVector *map = MakeIntVector({2, 1});
        DenseVector_Clone(v, v, map);
      },
      ::testing::ExitedWithCode(255),
      "DenseVector\\(188\\): Clone: cannot partial clone in place\n");
}

// index is 1-based, and 0 is reserved for the empty vector. An all-zero vector is not empty and
// reports index 1 with value 0.
struct ExtremeCase {
  const char *name;
  std::vector<double> x;
  double value;
  int index;
};

// Zeros are skipped as long as some element is nonzero. In {0, -3, 0, 2, -2} the candidates are 3,
// 2 and 2; the later 2 does not replace the earlier one, so the result is value 2 at index 4.
TEST(DenseVector, MinAbsTiesAndZeros) {
  const ExtremeCase cases[] = {
      {"smallest nonzero, first of equals", {0, -3, 0, 2, -2}, 2, 4},
      {"all zero", {0, 0}, 0, 1},
      {"signed zeros only", {-0.0, 0.0, -0.0}, 0, 1},
      {"empty", {}, 0, 0},
      {"leading zeros skipped", {0, 0, 5}, 5, 3},
      {"single negative", {-4}, 4, 1},
      {"zero after the minimum is ignored", {3, 1, 0}, 1, 2},
      {"infinity counts as nonzero", {0, kInf, 7}, 7, 3},
  };
  for (const ExtremeCase &c : cases) {
    SCOPED_TRACE(c.name);
    DenseVector *x = MakeVector(c.x);
    // Neither -1 is a possible result, so the empty case passes only if the function really writes
    // both outputs.
    double value = -1;
    int index = -1;
    DenseVector_MinAbs(&value, &index, x);
    EXPECT_EQ(value, c.value);
    // EXPECT_EQ treats -0.0 and 0.0 as equal; the sign check catches a zero passed through without
    // taking its absolute value.
    EXPECT_FALSE(std::signbit(value));
    EXPECT_EQ(index, c.index);
    DenseVector_Destroy(x);
  }
}

// A plain "greater than" scan would lose a NaN, since comparisons with it are false: {1, NaN, 5,
// NaN} would yield 5 at index 3. The table demands NaN at index 2, so NaN needs its own test in
// the scan.
TEST(DenseVector, InfNormTiesAndZeros) {
  const ExtremeCase cases[] = {
      {"first of equal absolute values", {1, -4, 4}, 4, 2},
      {"all zero", {0, -0.0}, 0, 1},
      {"empty", {}, 0, 0},
      {"infinity", {1, -kInf, 2}, kInf, 2},
      {"a NaN is reported, first one wins", {1, kNaN, 5, kNaN}, kNaN, 2},
      {"a leading NaN is reported", {kNaN, 3}, kNaN, 1},
  };
  for (const ExtremeCase &c : cases) {
    SCOPED_TRACE(c.name);
    DenseVector *x = MakeVector(c.x);
    double value = -1;
    int index = -1;
    DenseVector_InfNorm(&value, &index, x);
    EXPECT_TRUE(SameBits(value, c.value)) << value;
    EXPECT_EQ(index, c.index);
    DenseVector_Destroy(x);
  }
}

TEST(DenseVector, ReductionsMatchAnAccurateReference) {
  // The fixed seed makes the inputs the same on every run, so a failure can be reproduced.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  for (int n : {0, 1, 3, 4, 5, 17, 1000}) {
    SCOPED_TRACE(n);
    std::vector<double> a(n), b(n);
    long double sq = 0, dot = 0, dist = 0, absDot = 0;
    for (int i = 0; i < n; ++i) {
      a[i] = u(gen);
      b[i] = u(gen);
      sq += (long double)a[i] * a[i];
      dot += (long double)a[i] * b[i];
      // Terms of a dot product can cancel, leaving a small sum whose rounding error still scales
      // with the size of the terms. The tolerance for Dot therefore uses the sum of absolute
      // products, not the result.
      absDot += std::fabs((long double)a[i] * b[i]);
      dist += ((long double)a[i] - b[i]) * ((long double)a[i] - b[i]);
    }
    DenseVector *x = MakeVector(a), *y = MakeVector(b);
    // Standard forward error bounds of a recursive sum of n terms.
    const double eps = std::numeric_limits<double>::epsilon();
    // For n = 1000 this is 1002 * 2.2e-16, about 2.2e-13 relative. For n = 0 the references are 0,
    // so the tolerances are 0 and the results must be exactly 0.
    const double bound = (n + 2) * eps;
    EXPECT_NEAR(DenseVector_TwoNorm(x), (double)std::sqrt(sq), bound * (double)std::sqrt(sq));
    EXPECT_NEAR(DenseVector_Dot(x, y), (double)dot, bound * (double)absDot);
    EXPECT_NEAR(DenseVector_Distance(x, y), (double)std::sqrt(dist),
                bound * (double)std::sqrt(dist));
    DenseVector_Destroy(x);
    DenseVector_Destroy(y);
  }
  // The two-norm is a plain sum of squares: it overflows without scaling.
  DenseVector *big = MakeVector({1e200, 1e200});
  // Each square is 1e400, beyond the double range of about 1.8e308, although the true norm, about
  // 1.4e200, would fit.
  EXPECT_EQ(DenseVector_TwoNorm(big), kInf);
  DenseVector_Destroy(big);
}

TEST(DenseVector, FillsAndAppends) {
  // The appends below reach 3 + 2 + 0 + 1 = 6 elements, exactly the capacity, so no call needs
  // more room.
  DenseVector *v = DenseVector_Create(6);
  DenseVector_Fill(v, 3, 2.5);
  EXPECT_EQ(Values(v), (std::vector<double>{2.5, 2.5, 2.5}));
  DenseVector_AppendZeros(v, 2);
  EXPECT_EQ(Values(v), (std::vector<double>{2.5, 2.5, 2.5, 0, 0}));
  // A count of 0 leaves the size at 5, and the 9.0 must not appear in the later comparison.
  DenseVector_AppendValue(v, 0, 9.0);
  EXPECT_EQ(v->size, 5);
  DenseVector_AppendValue(v, 1, -1.0);
  EXPECT_EQ(Values(v), (std::vector<double>{2.5, 2.5, 2.5, 0, 0, -1}));
  DenseVector_Ones(v, 2);
  EXPECT_EQ(Values(v), (std::vector<double>{1, 1}));
  EXPECT_EQ(v->data[2], 2.5);  // beyond the size: untouched
  DenseVector_Zero(v, 0);
  EXPECT_EQ(v->size, 0);
  EXPECT_EQ(v->data[0], 1.0);  // n = 0 writes nothing
  DenseVector_Zero(v, 6);
  EXPECT_EQ(Values(v), std::vector<double>(6, 0.0));
  DenseVector_Destroy(v);
}

TEST(DenseVector, ElementAccessIsOneBased) {
  DenseVector *v = MakeVector({1, 2, 3});
  EXPECT_EQ(DenseVector_Array(v), v->data);
  EXPECT_EQ(DenseVector_Value(v, 1), 1.0);
  DenseVector_SetValue(v, 3, 10.0);
  DenseVector_AddValue(v, 3, 2.0);
  DenseVector_SubValue(v, 1, 0.5);
  DenseVector_MulValue(v, 2, -3.0);
  // Element 1 is 1 - 0.5, element 2 is 2 * -3, and element 3 was set to 10 before 2 was added.
  EXPECT_EQ(Values(v), (std::vector<double>{0.5, -6, 12}));
  DenseVector_SetDimension(v, 2);
  EXPECT_EQ(DenseVector_GetDimension(v), 2);
  DenseVector_SetSize(v, 3);
  EXPECT_EQ(DenseVector_GetSize(v), 3);
  DenseVector_Destroy(v);
}

struct ScaleCase {
  const char *name;
  double a;
  std::vector<double> x;
  std::vector<double> expected;
};

// Multiplying by zero would turn infinities and NaN into NaN, and -1 into -0.0, so a zero scalar
// must store +0.0 outright. Since -0.0 == 0.0, both zero scalars are expected to behave alike.
TEST(DenseVector, ScalingSpecialCases) {
  const ScaleCase cases[] = {
      {"zero wipes infinities and NaN", 0.0, {kInf, kNaN, -kInf, 2}, {0, 0, 0, 0}},
      {"negative zero scalar is zero too", -0.0, {kInf, -1}, {0, 0}},
      {"one copies signed zeros and NaN", 1.0, {-0.0, kNaN, 3}, {-0.0, kNaN, 3}},
      {"minus one flips zeros", -1.0, {0.0, -0.0, 2}, {-0.0, 0.0, -2}},
      {"general scalar", 2.0, {1.5, -kInf, -0.0}, {3, -kInf, -0.0}},
      {"general scalar on NaN", 3.0, {kNaN}, {kNaN}},
      {"empty source", 5.0, {}, {}},
  };
  for (const ScaleCase &c : cases) {
    SCOPED_TRACE(c.name);
    DenseVector *x = MakeVector(c.x);
    DenseVector *dst = MakeVector({9, 9, 9, 9, 9}, 8);
    DenseVector_SMul(dst, x, c.a);
    ExpectBits(c.expected, dst);
    // The in-place call comes last because it overwrites the input that the call into dst still
    // needs.
    DenseVector_SMul(x, x, c.a);  // in place gives the same
    ExpectBits(c.expected, x);
    DenseVector_Destroy(x);
    DenseVector_Destroy(dst);
  }
}

// Computing 0 - x would give +0.0 for the first element; only a true sign change gives -0.0.
TEST(DenseVector, NegateFlipsTheSignBit) {
  DenseVector *v = MakeVector({0.0, -0.0, 1.5, -kInf});
  DenseVector_Negate(v);
  ExpectBits({-0.0, 0.0, -1.5, kInf}, v);
  DenseVector_Destroy(v);
}

// The expected value is x + a * y: the scalar belongs to y, not x. With a = 0.5, {1, 2} and {3,
// -2} give {1 + 1.5, 2 - 1} = {2.5, 1}.
struct AxpyCase {
  const char *name;
  std::vector<double> x, y;
  double a;
  std::vector<double> expected;
};

// With a = 0, y must stay out of the sum altogether: 0 * NaN is NaN, and even adding +0.0 would
// turn the -0.0 in x into +0.0.
TEST(DenseVector, AxpySpecialCases) {
  const AxpyCase cases[] = {
      {"a = 0 copies x even where y is NaN", {1, -0.0}, {kNaN, kInf}, 0.0, {1, -0.0}},
      {"a = 1 adds", {1, 2}, {3, -2}, 1.0, {4, 0}},
      {"a = -1 subtracts", {1, 2}, {3, -2}, -1.0, {-2, 4}},
      {"general a", {1, 2}, {3, -2}, 0.5, {2.5, 1}},
      {"empty x", {}, {1}, 2.0, {}},
  };
  for (const AxpyCase &c : cases) {
    SCOPED_TRACE(c.name);
    DenseVector *x = MakeVector(c.x), *y = MakeVector(c.y);
    DenseVector *dst = DenseVector_Create(4);
    DenseVector_Axpy(dst, x, y, c.a);
    ExpectBits(c.expected, dst);
    DenseVector_Axpy(y, x, y, c.a);  // destination aliases y
    // For an empty x the aliased call is made, but nothing is claimed about y afterwards.
    if (!c.x.empty()) ExpectBits(c.expected, y);
    DenseVector_Destroy(x);
    DenseVector_Destroy(y);
    DenseVector_Destroy(dst);
  }
}

// The expected value is a * x + b * y, with a zero scalar removing its vector from the computation
// instead of multiplying by it.
struct CombinationCase {
  const char *name;
  std::vector<double> x;
  double a;
  std::vector<double> y;
  double b;
  std::vector<double> expected;
};

// The order of the special cases matters. An empty x wins over a = 0 and gives an empty result,
// while a nonempty x with a = 0 takes its size from y: {1} and {2, 3, 4} with b = 2 give three
// elements. Testing a = 0 first would break the second row.
TEST(DenseVector, LinearCombinationCases) {
  const CombinationCase cases[] = {
      {"a = 0 takes the size from y", {1}, 0.0, {2, 3, 4}, 2.0, {4, 6, 8}},
      {"empty x gives empty whatever a", {}, 0.0, {2, 3}, 2.0, {}},
      {"b = 0 ignores NaN in y", {1, 2}, 3.0, {kNaN, kNaN}, 0.0, {3, 6}},
      {"a = 1", {1, 2}, 1.0, {1, 1}, 4.0, {5, 6}},
      {"b = 1", {1, 2}, 2.0, {1, 1}, 1.0, {3, 5}},
      {"general", {1, 2}, 2.0, {1, -1}, 3.0, {5, 1}},
      {"a = 0 and b = 0 zero-fills y's size", {1, 2}, 0.0, {kInf, 1, 1}, 0.0, {0, 0, 0}},
  };
  for (const CombinationCase &c : cases) {
    SCOPED_TRACE(c.name);
    DenseVector *x = MakeVector(c.x), *y = MakeVector(c.y);
    DenseVector *dst = MakeVector({7, 7, 7, 7}, 4);
    DenseVector_LinearCombination(dst, x, c.a, y, c.b);
    ExpectBits(c.expected, dst);
    DenseVector_Destroy(x);
    DenseVector_Destroy(y);
    DenseVector_Destroy(dst);
  }
}

TEST(DenseVector, ElementwiseOperationsAgainstScalarFormulas) {
  const std::vector<double> xs = {1, -2, 0.0, kNaN, 5, -0.0, kInf};
  const std::vector<double> ys = {3, -2, -0.0, 1, kNaN, 0.0, 2};
  DenseVector *x = MakeVector(xs), *y = MakeVector(ys), *dst = DenseVector_Create(8);
  const int n = (int)xs.size();

  DenseVector_Add(dst, x, y);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(SameBits(dst->data[i], xs[i] + ys[i])) << i;
  DenseVector_Sub(dst, x, y);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(SameBits(dst->data[i], xs[i] - ys[i])) << i;
  // Bitwise comparison matters here: 0.0 * -0.0 is -0.0, which == would not tell from +0.0.
  DenseVector_ElementProduct(dst, x, y);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(SameBits(dst->data[i], xs[i] * ys[i])) << i;
  DenseVector_ElementQuotient(dst, x, y);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(SameBits(dst->data[i], xs[i] / ys[i])) << i;
  // The loops above read data directly and would not notice a wrong size, so it is checked
  // separately.
  EXPECT_EQ(dst->size, n);

  // Min and max keep x unless y is strictly on the right side: a NaN on
  // either side, and equal signed zeros, give x.
  DenseVector_ElementMin(dst, x, y);
  ExpectBits({1, -2, 0.0, kNaN, 5, -0.0, 2}, dst);
  DenseVector_ElementMax(dst, x, y);
  ExpectBits({3, -2, 0.0, kNaN, 5, -0.0, kInf}, dst);
  // This overwrites x, so it has to follow every other use of xs through x.
  DenseVector_ElementMin(x, x, y);  // in place
  ExpectBits({1, -2, 0.0, kNaN, 5, -0.0, 2}, x);
  DenseVector_Destroy(x);
  DenseVector_Destroy(y);
  DenseVector_Destroy(dst);
}

// Clamping x between l and u is not enough once l > u. For x = -1, l = 2, u = 0, max(l, min(x, u))
// gives 2, but the median is 0. The loops produce 27 triples, including such reversed bounds.
TEST(DenseVector, MidIsTheMedianForEveryOrdering) {
  // Every ordering of three values, ties included, against a sort.
  const double values[] = {-1.0, 0.0, 2.0};
  std::vector<double> xs, ls, us, medians;
  for (double a : values)
    for (double b : values)
      for (double c : values) {
        xs.push_back(a);
        ls.push_back(b);
        us.push_back(c);
        double t[3] = {a, b, c};
        std::sort(t, t + 3);
        medians.push_back(t[1]);
      }
  xs.push_back(5);  // the documented case with l > u
  ls.push_back(3);
  us.push_back(1);
  medians.push_back(3);
  DenseVector *x = MakeVector(xs), *l = MakeVector(ls), *u = MakeVector(us);
  DenseVector *dst = DenseVector_Create((int)xs.size());
  DenseVector_Mid(dst, x, l, u);
  EXPECT_EQ(Values(dst), medians);
  DenseVector_Mid(x, x, l, u);  // in place
  EXPECT_EQ(Values(x), medians);
  DenseVector_Destroy(x);
  DenseVector_Destroy(l);
  DenseVector_Destroy(u);
  DenseVector_Destroy(dst);
}

TEST(DenseVector, DisplayPrintsOneLinePerElement) {
  tolmir_test::CaptureOutput out;
  DenseVector *v = MakeVector({1.5, -2});
  DenseVector_Display(v, 1);
  char expected[256];
  // -2.0 is written as a double because a variadic call does not convert an int to match %e.
  snprintf(expected, sizeof expected, "%5d   %20.19e\n%5d   %20.19e\n", 1, 1.5, 2, -2.0);
  EXPECT_EQ(out.log(), expected);
  EXPECT_EQ(out.status(), "");
  out.clear();
  // Setting size directly empties the vector without touching its array. Display must then make no
  // output call at all, not even one with an empty string.
  v->size = 0;
  DenseVector_Display(v, 7);
  EXPECT_TRUE(out.calls().empty());
  DenseVector_Destroy(v);
}

}  // namespace
