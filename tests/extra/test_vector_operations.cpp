// Further vector operations: tables per family with NaN, -0.0, empty
// vectors, shared data and aliasing, integer division signs, MinAbs ties,
// the special cases in their order and the three-term accurate sum.
#include "extra/vector_operations.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/capture_output.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"

namespace {

using tolmir_test::MakeIntVector;
using tolmir_test::MakeVector;
using tolmir_test::Values;

// NaN compares unequal to everything, itself included, so lists that may hold it go through
// SameBits or std::isnan. A plain EXPECT_EQ on such a list would fail even when the operation is
// right.
const double kNaN = std::nan("");
const double kInf = HUGE_VAL;

// Bitwise equality of two double lists (tells -0.0 from 0.0, NaN equals NaN).
::testing::AssertionResult SameBits(const std::vector<double> &got,
                                    const std::vector<double> &want) {
  // The sizes must agree before the loop starts, because the loop runs over got and reads want at
  // the same positions.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
  }
  for (size_t i = 0; i < got.size(); ++i) {
    // Two NaNs match whatever their sign or payload. For other values == alone would accept 0.0
    // for -0.0, so the sign bits are compared as well.
    const bool same = (std::isnan(got[i]) && std::isnan(want[i])) ||
                      (got[i] == want[i] && std::signbit(got[i]) == std::signbit(want[i]));
    if (!same) {
      return ::testing::AssertionFailure() << "entry " << i + 1 << ": " << got[i] << " != "
                                           << want[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// RAII holder for the vectors a case builds.
struct D {
  // The capacity is larger than the lists used here, which leaves room for destinations that start
  // empty and for vectors that grow by appending.
  explicit D(std::vector<double> v, int capacity = 16) : p(MakeVector(v, capacity)) {}
  // Drops the one reference this holder owns. A test that takes a further reference has to give it
  // back itself, as AppendsAndDisplay does.
  ~D() { DenseVector_Destroy(p); }
  DenseVector *p;
};
// The integer counterpart of D, with the same ownership: one holder, one reference, released at
// the end of the scope.
struct I {
  explicit I(std::vector<int> v, int capacity = 16) : p(MakeIntVector(v, capacity)) {}
  ~I() { IDenseVector_Destroy(p); }
  IDenseVector *p;
};

// ---- Double elementwise operations -----------------------------------------

struct UnaryCase {
  const char *name;
  // The loop also calls op with dst and v being the same vector, so a row has to hold under
  // aliasing. Rows that build a vector from nothing ignore v.
  std::function<void(DenseVector *dst, const DenseVector *v)> op;
  std::vector<double> in, want;
};

TEST(DenseVectorOperations, ElementwiseTable) {
  // Several rows pin special cases that plain arithmetic would get wrong. Adding 0.0 to -0.0 gives
  // +0.0, so the AddScalar 0 row passes only if the entries are copied. Likewise 0/0 and 0/NaN are
  // NaN, so SQuotient with numerator 0 has to write zeros without dividing. The MinScalar and
  // MaxScalar rows fix that a NaN on either side leaves the source entry in place.
  const std::vector<UnaryCase> cases = {
      {"Invert", [](DenseVector *d, const DenseVector *v) { DenseVector_Clone(d, v, nullptr); DenseVector_Invert(d); },
       {2.0, -0.0, 0.0, kInf, kNaN}, {0.5, -kInf, kInf, 0.0, kNaN}},
      {"AddScalar 0 copies -0.0", [](DenseVector *d, const DenseVector *v) { DenseVector_AddScalar(d, v, 0.0); },
       {-0.0, 1.0, kNaN}, {-0.0, 1.0, kNaN}},
      {"AddScalar 2", [](DenseVector *d, const DenseVector *v) { DenseVector_AddScalar(d, v, 2.0); },
       {-2.0, 1.0}, {0.0, 3.0}},
      {"SubScalar 0.5", [](DenseVector *d, const DenseVector *v) { DenseVector_SubScalar(d, v, 0.5); },
       {0.5, -1.0}, {0.0, -1.5}},
      {"SDiv 1 copies", [](DenseVector *d, const DenseVector *v) { DenseVector_SDiv(d, v, 1.0); },
       {-0.0, kNaN, 3.0}, {-0.0, kNaN, 3.0}},
      {"SDiv -1 negates", [](DenseVector *d, const DenseVector *v) { DenseVector_SDiv(d, v, -1.0); },
       {0.0, -2.0}, {-0.0, 2.0}},
      {"SDiv 4", [](DenseVector *d, const DenseVector *v) { DenseVector_SDiv(d, v, 4.0); },
       {1.0, -8.0}, {0.25, -2.0}},
      {"SQuotient 0 gives zeros", [](DenseVector *d, const DenseVector *v) { DenseVector_SQuotient(d, 0.0, v); },
       {0.0, kNaN, -3.0}, {0.0, 0.0, 0.0}},
      {"SQuotient 3", [](DenseVector *d, const DenseVector *v) { DenseVector_SQuotient(d, 3.0, v); },
       {2.0, -0.0}, {1.5, -kInf}},
      {"MinScalar NaN keeps entry", [](DenseVector *d, const DenseVector *v) { DenseVector_MinScalar(d, v, 1.0); },
       {2.0, kNaN, -1.0}, {1.0, kNaN, -1.0}},
      {"MaxScalar NaN scalar keeps entry", [](DenseVector *d, const DenseVector *v) { DenseVector_MaxScalar(d, v, kNaN); },
       {2.0, -1.0}, {2.0, -1.0}},
      {"MinusOnes", [](DenseVector *d, const DenseVector *) { DenseVector_MinusOnes(d, 3); },
       {}, {-1.0, -1.0, -1.0}},
      {"Sequence", [](DenseVector *d, const DenseVector *) { DenseVector_Sequence(d, 4, 1.0, 0.5); },
       {}, {1.0, 1.5, 2.0, 2.5}},
      {"Sequence step 0 fills", [](DenseVector *d, const DenseVector *) { DenseVector_Sequence(d, 2, -0.0, 0.0); },
       {}, {-0.0, -0.0}},
      {"empty source empties dst", [](DenseVector *d, const DenseVector *v) { DenseVector_AddScalar(d, v, 5.0); },
       {}, {}},
  };
  for (const UnaryCase &c : cases) {
    SCOPED_TRACE(c.name);
    // dst starts with six entries of 9.0, more than any row produces, so an operation that fails
    // to set the size or leaves an old entry behind is caught.
    D v(c.in), dst({9.0, 9.0, 9.0, 9.0, 9.0, 9.0});
    c.op(dst.p, v.p);
    EXPECT_TRUE(SameBits(Values(dst.p), c.want));
    // In place (dst is the source) gives the same.
    D w(c.in);
    c.op(w.p, w.p);
    // Rows with an empty input are still run in place, but their result is not compared here.
    if (!c.in.empty()) EXPECT_TRUE(SameBits(Values(w.p), c.want));
  }
}

struct TernaryCase {
  const char *name;
  // Functions with three sources are stored directly. Those with two are wrapped in a lambda that
  // ignores the last operand, so one loop can drive both kinds.
  std::function<void(DenseVector *, const DenseVector *, const DenseVector *, const DenseVector *)> op;
  std::vector<double> x, p, q, want;
};

TEST(DenseVectorOperations, ThreeOperandTable) {
  // The rows compute x combined with p and q. AddProduct gives 1 + 3 * 2 = 7 and 2 + (-1) * 4 =
  // -2. In SubQuotient, 1 / -0.0 is -Inf, so 1 - (-Inf) = Inf. Three -0.0 entries must add up to
  // -0.0, which a sum started from +0.0 would miss.
  const std::vector<TernaryCase> cases = {
      {"AddProduct", DenseVector_AddProduct, {1, 2}, {3, -1}, {2, 4}, {7, -2}},
      {"SubProduct", DenseVector_SubProduct, {1, 2}, {3, -1}, {2, 4}, {-5, 6}},
      {"AddQuotient", DenseVector_AddQuotient, {1, 2}, {3, -1}, {2, 4}, {2.5, 1.75}},
      {"SubQuotient by -0", DenseVector_SubQuotient, {1, 2}, {1, -1}, {-0.0, 4}, {kInf, 2.25}},
      {"Add3", DenseVector_Add3, {1, -0.0}, {2, -0.0}, {3, -0.0}, {6, -0.0}},
      {"ElementMinAbs (y, x)", [](DenseVector *d, const DenseVector *y, const DenseVector *x, const DenseVector *) {
         // The row's first list is passed as y and its second as x. The result is a magnitude
         // without its sign: |-3| against |2| gives 2, and |1| against |-5| gives 1.
         DenseVector_ElementMinAbs(d, y, x); }, {-3, 1}, {2, -5}, {0, 0}, {2, 1}},
      {"ElementMaxAbs (y, x)", [](DenseVector *d, const DenseVector *y, const DenseVector *x, const DenseVector *) {
         DenseVector_ElementMaxAbs(d, y, x); }, {-3, 1}, {2, -5}, {0, 0}, {3, 5}},
  };
  for (const TernaryCase &c : cases) {
    SCOPED_TRACE(c.name);
    // dst starts empty, so the operation itself has to give it the size of its sources.
    D x(c.x), p(c.p), q(c.q), dst({});
    c.op(dst.p, x.p, p.p, q.p);
    EXPECT_TRUE(SameBits(Values(dst.p), c.want));
    // This overwrites x, so it has to come after the call that still needs the original operand.
    c.op(x.p, x.p, p.p, q.p);  // dst aliasing the first source
    EXPECT_TRUE(SameBits(Values(x.p), c.want));
  }
  // Each of the first four operands fills its own decimal digit, so a skipped or repeated one
  // shows in the sum: 1 + 10 + 100 + 1000 = 1111. The fifth adds 5 to give 1116.
  D x({1, 2, 3}), y({10, 20, 30}), z({100, 200, 300}), w({1000, 2000, 3000}), t({5, 5, 5}), dst({});
  DenseVector_Add4(dst.p, x.p, y.p, z.p, w.p);
  EXPECT_EQ(Values(dst.p), (std::vector<double>{1111, 2222, 3333}));
  DenseVector_Add5(dst.p, x.p, y.p, z.p, w.p, t.p);
  EXPECT_EQ(Values(dst.p), (std::vector<double>{1116, 2227, 3338}));
  // The scale applies to the second source: 1 - 0.5 * 10 = -4. The old contents of dst, left from
  // the Add5 call, play no part.
  DenseVector_SubScaled(dst.p, x.p, y.p, 0.5);
  EXPECT_EQ(Values(dst.p), (std::vector<double>{-4, -8, -12}));
}

TEST(DenseVectorOperations, SumOfReadsTheListInGroupsOfFour) {
  // 1 to 9 vectors after v: every group size and the group continuation.
  for (int k = 0; k <= 9; ++k) {
    SCOPED_TRACE(k);
    std::vector<D *> list;
    // Vector i holds 2^i and its negative. Each subset of powers of two has its own sum, so a
    // vector that is dropped, or read twice, changes the result.
    for (int i = 0; i < 9; ++i) list.push_back(new D({double(1 << i), -double(1 << i)}));
    // Slots from k on stay null, and the first null ends the list. Slot 9 is null even for k = 9,
    // since only nine vectors are built. These pointers are borrowed from list, which owns the
    // holders until the delete below.
    std::vector<const DenseVector *> a(10, nullptr);
    for (int i = 0; i < k; ++i) a[i] = list[i]->p;
    D v({0.5, -0.5}), dst({});
    DenseVector_SumOf(dst.p, v.p, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                      (const DenseVector *)nullptr);
    // The first k powers of two add up to 2^k - 1. For k = 3 that is 0.5 + 7 = 7.5. All these
    // values are exact in double, so EXPECT_EQ is enough.
    const double want = 0.5 + ((1 << k) - 1);
    EXPECT_EQ(Values(dst.p), (std::vector<double>{want, -want}));
    for (D *d : list) delete d;
  }
  D empty({}), dst({1.0});
  D one({1.0});
  // An empty first vector makes the result empty, although the list still holds a vector with one
  // entry.
  DenseVector_SumOf(dst.p, empty.p, one.p, (const DenseVector *)nullptr);
  EXPECT_EQ(dst.p->size, 0);
  // The previous call left dst empty. The size is put back to 1 by hand, as otherwise the next
  // check would pass even if the call did nothing.
  dst.p->size = 1;
  // A null in first place ends the list at once, so the vector after it is not added and dst
  // becomes empty.
  DenseVector_SumOf(dst.p, (const DenseVector *)nullptr, one.p, (const DenseVector *)nullptr);
  EXPECT_EQ(dst.p->size, 0);
}

TEST(DenseVectorOperations, ProjectedStepAndFreeDirection) {
  // Entries: interior, at lower moving down, at lower moving up, at upper
  // moving up, overshooting the upper bound, overshooting the lower bound,
  // at upper moving down.
  D x({0.5, 0.0, 0.0, 1.0, 0.8, 0.2, 1.0}), l({0, 0, 0, 0, 0, 0, 0}), u({1, 1, 1, 1, 1, 1, 1});
  D d({0.25, -1.0, 0.5, 2.0, 0.5, -0.5, -0.25}), dst({});
  // The step is what remains of d after x + d is clipped to the bounds. Entry 5 reaches 0.8 + 0.5
  // = 1.3, is clipped to 1 and leaves 0.2. Entry 6 reaches -0.3, is clipped to 0 and leaves -0.2.
  DenseVector_ProjectedStep(dst.p, d.p, x.p, l.p, u.p);
  const std::vector<double> step = {0.25, 0.0, 0.5, 0.0, 0.2, -0.2, -0.25};
  ASSERT_EQ(dst.p->size, 7);
  // The clipped steps carry rounding, since 1 - 0.8 is not exactly the double nearest to 0.2. They
  // are therefore compared within a few units in the last place.
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(dst.p->data[i], step[i]) << i + 1;
  // Unlike the projected step, this only zeroes entries that sit at a bound and point out of the
  // box. Entries 5 and 6 overshoot from the interior and keep their full 0.5 and -0.5.
  DenseVector_FreeDirection(dst.p, d.p, x.p, l.p, u.p);
  EXPECT_EQ(Values(dst.p), (std::vector<double>{0.25, 0.0, 0.5, 0.0, 0.5, -0.5, -0.25}));
}

TEST(DenseVectorOperations, CountsReplaceAndComparisons) {
  // The NaN entry fails every ordered comparison. CountLess and CountGreaterEqual for 1.0
  // therefore give 2 + 3 = 5, not the 6 entries of the vector. The counts have to run before the
  // replacements, which change v.
  D v({1.0, kNaN, -0.0, 0.0, 2.0, 1.0});
  EXPECT_EQ(DenseVector_CountEqual(v.p, 0.0), 2);  // -0.0 == 0.0
  EXPECT_EQ(DenseVector_CountNotEqual(v.p, 1.0), 4);  // NaN counts as not equal
  EXPECT_EQ(DenseVector_CountLess(v.p, 1.0), 2);
  EXPECT_EQ(DenseVector_CountLessEqual(v.p, 1.0), 4);
  EXPECT_EQ(DenseVector_CountGreaterEqual(v.p, 1.0), 3);
  EXPECT_EQ(DenseVector_CountGreater(v.p, 1.0), 1);
  EXPECT_EQ(DenseVector_Replace(v.p, kNaN, 7.0), 0);  // NaN never matches
  EXPECT_EQ(DenseVector_Replace(v.p, 0.0, 5.0), 2);
  EXPECT_TRUE(SameBits(Values(v.p), {1.0, kNaN, 5.0, 5.0, 2.0, 1.0}));

  // An order holds between two vectors only if it holds at every position. For {1, 3} and {2, 3},
  // Less fails on 3 < 3 while LessEqual holds and Equal does not, so le can't be derived from lt
  // and eq. An empty first vector counts as equal to {1}, and so as not less than it.
  struct Cmp {
    std::vector<double> v, w;
    int eq, lt, gt, le, ge;
  };
  const std::vector<Cmp> cases = {
      {{1, 2}, {1, 2}, 1, 0, 0, 1, 1},   {{1, 2}, {2, 3}, 0, 1, 0, 1, 0},
      {{1, 3}, {2, 3}, 0, 0, 0, 1, 0},   {{3, 4}, {1, 2}, 0, 0, 1, 0, 1},
      {{kNaN}, {kNaN}, 0, 0, 0, 0, 0},   {{-0.0}, {0.0}, 1, 0, 0, 1, 1},
      {{}, {1}, 1, 0, 0, 1, 1},
  };
  for (const Cmp &c : cases) {
    D a(c.v), b(c.w);
    EXPECT_EQ(DenseVector_Equal(a.p, b.p), c.eq);
    // NotEqual is the exact complement of Equal, so two separate NaN vectors are reported as not
    // equal.
    EXPECT_EQ(DenseVector_NotEqual(a.p, b.p), 1 - c.eq);
    EXPECT_EQ(DenseVector_Less(a.p, b.p), c.lt);
    EXPECT_EQ(DenseVector_Greater(a.p, b.p), c.gt);
    EXPECT_EQ(DenseVector_LessEqual(a.p, b.p), c.le);
    EXPECT_EQ(DenseVector_GreaterEqual(a.p, b.p), c.ge);
  }
  // A NaN vector equals itself through shared data, not a copy.
  D n({1.0, kNaN}), copy({1.0, kNaN});
  EXPECT_EQ(DenseVector_Equal(n.p, n.p), 1);
  EXPECT_EQ(DenseVector_Equal(n.p, copy.p), 0);
  EXPECT_EQ(DenseVector_Less(n.p, n.p), 0);
  EXPECT_EQ(DenseVector_GreaterEqual(n.p, n.p), 1);
}

TEST(DenseVectorOperations, ReductionsAndExtremes) {
  D v({3.0, -5.0, 1.0, -5.0, 5.0});
  double value;
  int index;
  // Indices count from 1, and the first of equal extremes is reported. Here -5 stands at positions
  // 2 and 4.
  DenseVector_Min(&value, &index, v.p);
  EXPECT_EQ(value, -5.0);
  EXPECT_EQ(index, 2);  // first of equals
  DenseVector_Max(&value, &index, v.p);
  EXPECT_EQ(value, 5.0);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(DenseVector_Sum(v.p), -1.0);
  EXPECT_EQ(DenseVector_SumAbs(v.p), 19.0);
  EXPECT_EQ(DenseVector_OneNorm(v.p), 19.0);
  EXPECT_EQ(DenseVector_InfNormValue(v.p), 5.0);
  // The second argument is the length of a leading part, not a position: the smallest of 3, -5, 1
  // is -5. A length of zero, or a negative one for PartialSum, gives 0.
  EXPECT_EQ(DenseVector_MinValue(v.p, 3), -5.0);
  EXPECT_EQ(DenseVector_MaxValue(v.p, 1), 3.0);
  EXPECT_EQ(DenseVector_MaxValue(v.p, 0), 0.0);
  EXPECT_EQ(DenseVector_PartialSum(v.p, 3), -1.0);
  EXPECT_EQ(DenseVector_PartialSum(v.p, -2), 0.0);
  D w({1.0, 6.0, -1.0, 0.0, 0.0});
  // These work on the entrywise sums v + w = {4, 1, 0, -5, 5}. The smallest of all five is -5, and
  // the largest of the first three is 4.
  EXPECT_EQ(DenseVector_MinSum(v.p, w.p, 5), -5.0);
  EXPECT_EQ(DenseVector_MaxSum(v.p, w.p, 3), 4.0);
  EXPECT_EQ(DenseVector_MinSum(v.p, w.p, 0), 0.0);
  D empty({});
  DenseVector_Min(&value, &index, empty.p);
  EXPECT_EQ(value, 0.0);
  // Positions start at 1, so index 0 tells an empty vector apart from one whose minimum really is
  // 0.
  EXPECT_EQ(index, 0);
  EXPECT_EQ(DenseVector_Sum(empty.p), 0.0);
  // A NaN first entry stays; a later NaN is never taken.
  D nanFirst({kNaN, -1.0}), nanLater({2.0, kNaN, 1.0});
  DenseVector_Min(&value, &index, nanFirst.p);
  EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(index, 1);
  DenseVector_Min(&value, &index, nanLater.p);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(index, 3);
  // DotCombination and its special cases.
  D x({1, 2}), y({3, 4}), a({2, -1});
  // The value is 2 * (a.x) + 1 * (a.y), with a.x = 2 - 2 = 0 and a.y = 6 - 4 = 2.
  EXPECT_EQ(DenseVector_DotCombination(a.p, x.p, 2.0, y.p, 1.0), 2 * 0 + (6 - 4));
  EXPECT_EQ(DenseVector_DotCombination(a.p, x.p, 0.0, y.p, 3.0), 3 * (6 - 4));
  EXPECT_EQ(DenseVector_DotCombination(a.p, x.p, -1.0, y.p, 0.0), 0.0);
  D inf({kInf});
  // a = b = 0 gives 0 without touching the vectors (no Inf * 0).
  EXPECT_EQ(DenseVector_DotCombination(a.p, inf.p, 0.0, inf.p, 0.0), 0.0);
}

TEST(DenseVectorOperations, AppendsAndDisplay) {
  D v({1.0}, 20);
  DenseVector_AppendOnes(v.p, 2);
  DenseVector_AppendMinusOnes(v.p, 1);
  // The return value is the one that would come next: after 1, 1.5 and 2 it is 2.5. With step 0
  // the entries are still appended but 0 is returned, and with length 0 nothing is appended.
  EXPECT_EQ(DenseVector_AppendSequence(v.p, 3, 1.0, 0.5), 2.5);
  EXPECT_EQ(DenseVector_AppendSequence(v.p, 2, 4.0, 0.0), 0.0);
  EXPECT_EQ(DenseVector_AppendSequence(v.p, 0, 4.0, 1.0), 0.0);
  EXPECT_EQ(Values(v.p), (std::vector<double>{1, 1, 1, -1, 1, 1.5, 2, 4, 4}));
  D w({7.0, 8.0});
  // The new length is returned: nine entries so far plus two from w.
  EXPECT_EQ(DenseVector_AppendVector(v.p, w.p), 11);
  EXPECT_EQ(DenseVector_AppendVector(w.p, w.p), 4);  // appending itself
  EXPECT_EQ(Values(w.p), (std::vector<double>{7, 8, 7, 8}));
  // Positions count from 1 here too: 7 + 1 = 8, 8 - 1 = 7 and 7 / 2 = 3.5, while the fourth entry
  // stays 8.
  DenseVector_Increment(w.p, 1);
  DenseVector_Decrement(w.p, 2);
  DenseVector_DivValue(w.p, 3, 2.0);
  EXPECT_EQ(Values(w.p), (std::vector<double>{8, 7, 3.5, 8}));
  EXPECT_EQ(DenseVector_Reference(w.p), 2);
  DenseVector_Destroy(w.p);  // back to one reference
  // The vector can still be read after the Destroy above, because that call gave back only the
  // second reference and the holder keeps its own.
  EXPECT_EQ(DenseVector_GetCapacity(w.p), 16);

  tolmir_test::CaptureOutput out;
  D d({0.0, 2.5, -0.0, kNaN});
  // With 1 as the second argument the text arrives in the log, and with 2, as below, in the status
  // output. Both zeros are left out, while NaN is shown because it differs from 0.
  DenseVector_DisplayNonzeros(d.p, 1);
  char line[64];
  // The expected text is built with snprintf because the spelling of NaN depends on the C library.
  std::snprintf(line, sizeof line, "%5d   %20.19e\n", 2, 2.5);
  std::string want = line;
  std::snprintf(line, sizeof line, "%5d   %20.19e\n", 4, kNaN);
  want += line;
  EXPECT_EQ(out.log(), want);
  out.clear();
  I iv({0, -3, 0, 4});
  IDenseVector_DisplayNonzeros(iv.p, 2);
  EXPECT_EQ(out.status(), "    2      -3\n    4       4\n");
}

// ---- Integer operations -------------------------------------------------------

struct IntCase {
  const char *name;
  std::function<void(IDenseVector *dst, const IDenseVector *v)> op;
  std::vector<int> in, want;
};

TEST(IDenseVectorOperations, ElementwiseTableWithDivisionSigns) {
  // C++ division rounds toward zero and the remainder takes the sign of the dividend: -7 / 2 = -3
  // and -7 % 3 = -1. INT_MIN / -1 overflows, which is undefined in C++, so the rows with -1 fix
  // the results as INT_MIN for the quotient and 0 for the remainder. A zero numerator gives zeros
  // even over a zero divisor, whereas a nonzero one is an error, as DivisionByZeroIsAnError shows.
  const std::vector<IntCase> cases = {
      {"SDiv 2 truncates", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SDiv(d, v, 2); },
       {7, -7, 1, -1}, {3, -3, 0, 0}},
      {"SDiv -2", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SDiv(d, v, -2); },
       {7, -7}, {-3, 3}},
      {"SDiv -1 negates, INT_MIN stays", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SDiv(d, v, -1); },
       {5, INT_MIN, INT_MAX}, {-5, INT_MIN, -INT_MAX}},
      {"SMod 3 follows the dividend", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SMod(d, v, 3); },
       {7, -7, 6}, {1, -1, 0}},
      {"SMod -3", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SMod(d, v, -3); },
       {7, -7}, {1, -1}},
      {"SMod 1 zeros", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SMod(d, v, 1); },
       {7, -7, INT_MIN}, {0, 0, 0}},
      {"SMod -1 of INT_MIN", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SMod(d, v, -1); },
       {INT_MIN}, {0}},
      {"SQuotient 7", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SQuotient(d, 7, v); },
       {2, -2, 8}, {3, -3, 0}},
      {"SQuotient 0 over a zero", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SQuotient(d, 0, v); },
       {0, 5}, {0, 0}},
      {"SRemainder -7", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SRemainder(d, -7, v); },
       {2, -2, 7}, {-1, -1, 0}},
      {"SRemainder 0 over a zero", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SRemainder(d, 0, v); },
       {0}, {0}},
      {"Negate INT_MIN", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_Clone(d, v, nullptr); IDenseVector_Negate(d); },
       {3, INT_MIN, 0}, {-3, INT_MIN, 0}},
      {"SMul 0, 1, -1 and 3", [](IDenseVector *d, const IDenseVector *v) {
         // The second and third calls work in place on d: {2, -4} becomes {-2, 4}, then {-6, 12},
         // and the factor 1 leaves it unchanged.
         IDenseVector_SMul(d, v, -1); IDenseVector_SMul(d, d, 3); IDenseVector_SMul(d, d, 1); },
       {2, -4}, {-6, 12}},
      {"AddScalar wraps", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_AddScalar(d, v, 1); },
       {INT_MAX, -1}, {INT_MIN, 0}},
      {"SubScalar", [](IDenseVector *d, const IDenseVector *v) { IDenseVector_SubScalar(d, v, 4); },
       {1, 10}, {-3, 6}},
      {"MinusOnes", [](IDenseVector *d, const IDenseVector *) { IDenseVector_MinusOnes(d, 2); },
       {}, {-1, -1}},
  };
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.name);
    I v(c.in), dst({9, 9, 9, 9, 9});
    c.op(dst.p, v.p);
    // Integers have no NaN and no signed zero, so plain equality is enough here.
    EXPECT_EQ(Values(dst.p), c.want);
    I w(c.in);
    c.op(w.p, w.p);
    if (!c.in.empty()) EXPECT_EQ(Values(w.p), c.want);
  }
}

struct IntTernaryCase {
  const char *name;
  std::function<void(IDenseVector *, const IDenseVector *, const IDenseVector *, const IDenseVector *)> op;
  std::vector<int> x, p, q, want;
};

TEST(IDenseVectorOperations, TwoAndThreeOperandTable) {
  using V = const IDenseVector *;
  // Overflow wraps around: INT_MAX + 1 gives INT_MIN, and so does 0 - 1 * INT_MIN. Quotients are
  // truncated before they are added, so AddQuotient gives 1 + (-7 / 2) = 1 - 3 = -2. Mid takes the
  // median of its three operands and does not need the bounds in order: 2 between 3 and 0 stays 2.
  const std::vector<IntTernaryCase> cases = {
      {"Add", [](IDenseVector *d, V x, V p, V) { IDenseVector_Add(d, x, p); }, {1, INT_MAX}, {2, 1}, {}, {3, INT_MIN}},
      {"Sub", [](IDenseVector *d, V x, V p, V) { IDenseVector_Sub(d, x, p); }, {1, 5}, {2, -1}, {}, {-1, 6}},
      {"ElementProduct", [](IDenseVector *d, V x, V p, V) { IDenseVector_ElementProduct(d, x, p); }, {3, -4}, {5, 6}, {}, {15, -24}},
      {"ElementQuotient", [](IDenseVector *d, V x, V p, V) { IDenseVector_ElementQuotient(d, x, p); }, {-9, 9, INT_MIN}, {2, -4, -1}, {}, {-4, -2, INT_MIN}},
      {"ElementRemainder", [](IDenseVector *d, V x, V p, V) { IDenseVector_ElementRemainder(d, x, p); }, {-9, 9}, {2, -4}, {}, {-1, 1}},
      {"Axpy 0 copies", [](IDenseVector *d, V x, V p, V) { IDenseVector_Axpy(d, x, p, 0); }, {1, 2}, {7, 7}, {}, {1, 2}},
      {"Axpy 3", [](IDenseVector *d, V x, V p, V) { IDenseVector_Axpy(d, x, p, 3); }, {1, 2}, {7, -1}, {}, {22, -1}},
      {"SubScaled 2", [](IDenseVector *d, V x, V p, V) { IDenseVector_SubScaled(d, x, p, 2); }, {1, 2}, {7, -1}, {}, {-13, 4}},
      {"SubScaled INT_MIN", [](IDenseVector *d, V x, V p, V) { IDenseVector_SubScaled(d, x, p, INT_MIN); }, {0}, {1}, {}, {INT_MIN}},
      {"LinearCombination general", [](IDenseVector *d, V x, V p, V) { IDenseVector_LinearCombination(d, x, 2, p, 3); }, {1, 2}, {1, -1}, {}, {5, 1}},
      {"LinearCombination a=0", [](IDenseVector *d, V x, V p, V) { IDenseVector_LinearCombination(d, x, 0, p, 3); }, {1, 2}, {1, -1}, {}, {3, -3}},
      {"LinearCombination b=1", [](IDenseVector *d, V x, V p, V) { IDenseVector_LinearCombination(d, x, 2, p, 1); }, {1, 2}, {1, -1}, {}, {3, 3}},
      {"AddProduct", IDenseVector_AddProduct, {1, 2}, {3, -4}, {5, 6}, {16, -22}},
      {"SubProduct", IDenseVector_SubProduct, {1, 2}, {3, -4}, {5, 6}, {-14, 26}},
      {"AddQuotient", IDenseVector_AddQuotient, {1, 2}, {-7, 7}, {2, 2}, {-2, 5}},
      {"SubQuotient", IDenseVector_SubQuotient, {1, 2}, {-7, 7}, {2, -2}, {4, 5}},
      {"AddRemainder", IDenseVector_AddRemainder, {1, 2}, {-7, 7}, {2, -2}, {0, 3}},
      {"SubRemainder", IDenseVector_SubRemainder, {1, 2}, {-7, 7}, {2, -2}, {2, 1}},
      {"Mid", IDenseVector_Mid, {5, -1, 2, 3}, {0, 0, 3, 3}, {3, 3, 0, 3}, {3, 0, 2, 3}},
      {"Add3", IDenseVector_Add3, {1, 2}, {10, 20}, {100, 200}, {111, 222}},
  };
  for (const IntTernaryCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Rows for two operands leave q empty. The x list then fills that slot, which their lambdas
    // ignore.
    I x(c.x), p(c.p), q(c.q.empty() ? c.x : c.q), dst({});
    c.op(dst.p, x.p, p.p, q.p);
    EXPECT_EQ(Values(dst.p), c.want);
    c.op(x.p, x.p, p.p, q.p);
    EXPECT_EQ(Values(x.p), c.want);
  }
  I e({}), one({1}), dst({4});
  // With a = 0 and b = 1 the result would otherwise be a copy of the second vector. dst starts
  // with one entry, so size 0 shows that it was emptied.
  IDenseVector_LinearCombination(dst.p, e.p, 0, one.p, 1);
  EXPECT_EQ(dst.p->size, 0);  // an empty x wins over a = 0
}

TEST(IDenseVectorOperations, ReductionsNormsAndMinAbsTies) {
  I v({0, -3, 2, 3, -2});
  int value, index;
  // Zeros are passed over, so the result is the smallest nonzero magnitude: 2 at position 3, not
  // the 0 at position 1. Only a vector made up of zeros reports 0, at position 1.
  IDenseVector_MinAbs(&value, &index, v.p);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(index, 3);  // first of |2| = |-2|
  I example({0, -3, 2});
  IDenseVector_MinAbs(&value, &index, example.p);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(index, 3);
  I zeros({0, 0});
  IDenseVector_MinAbs(&value, &index, zeros.p);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(index, 1);
  I empty({});
  IDenseVector_MinAbs(&value, &index, empty.p);
  EXPECT_EQ(index, 0);
  // The value is the magnitude. -3 at position 2 and 3 at position 4 tie, and the first one wins.
  IDenseVector_InfNorm(&value, &index, v.p);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(index, 2);
  IDenseVector_InfNorm(&value, &index, empty.p);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(index, 0);
  IDenseVector_Min(&value, &index, v.p);
  EXPECT_EQ(value, -3);
  IDenseVector_Max(&value, &index, v.p);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(IDenseVector_InfNormValue(v.p), 3);
  EXPECT_EQ(IDenseVector_SumAbs(v.p), 10.0);
  EXPECT_EQ(IDenseVector_OneNorm(v.p), 10.0);
  EXPECT_EQ(IDenseVector_SumSquares(v.p), 26.0);
  EXPECT_DOUBLE_EQ(IDenseVector_TwoNorm(v.p), std::sqrt(26.0));
  EXPECT_EQ(IDenseVector_MinValue(v.p, 2), -3);
  EXPECT_EQ(IDenseVector_MaxValue(v.p, 3), 2);
  EXPECT_EQ(IDenseVector_PartialSum(v.p, 4), 2.0);
  I w({1, 1, 1, 1, 1});
  EXPECT_EQ(IDenseVector_MinSum(v.p, w.p, 5), -2);
  EXPECT_EQ(IDenseVector_MaxSum(v.p, w.p, 5), 4);
  EXPECT_EQ(IDenseVector_Dot(v.p, w.p), 0.0);
  // The differences are -1, -4, 1, 2 and -3, whose squares add up to 31.
  EXPECT_DOUBLE_EQ(IDenseVector_Distance(v.p, w.p), std::sqrt(1 + 16 + 1 + 4 + 9.0));
  EXPECT_EQ(IDenseVector_DotCombination(v.p, w.p, 2, v.p, 1), 2 * 0 + 26.0);
  EXPECT_EQ(IDenseVector_DotCombination(v.p, w.p, 0, v.p, -1), -26.0);
  EXPECT_EQ(IDenseVector_DotCombination(empty.p, w.p, 1, v.p, 1), 0.0);

  // At the extremes the sums are exact 64-bit integers.
  I big({INT_MIN, INT_MIN, INT_MAX});
  EXPECT_EQ(IDenseVector_SumAbs(big.p), 2.0 * 2147483648.0 + 2147483647.0);
  // The two squares of INT_MIN are 2^62 each, so together they already pass the largest signed
  // 64-bit value. The full sum, about 1.38e19, still fits an unsigned one.
  EXPECT_EQ(IDenseVector_SumSquares(big.p),
            2.0 * 4611686018427387904.0 + 4611686014132420609.0);
  EXPECT_EQ(IDenseVector_Dot(big.p, big.p), IDenseVector_SumSquares(big.p));
  // The sum is -2^31 - 1, one below the smallest 32-bit integer, so adding in int would wrap.
  EXPECT_EQ(IDenseVector_PartialSum(big.p, 3), -2147483649.0);
  IDenseVector_InfNorm(&value, &index, big.p);
  EXPECT_EQ(value, INT_MIN);  // |INT_MIN| wraps, compared as the largest
  EXPECT_EQ(index, 1);
}

TEST(IDenseVectorOperations, ElementAccessCountsAppendsAndComparisons) {
  I v({7, -7, 3}, 20);
  // Each of these changes the entry at a position counted from 1 and returns its new value. Entry
  // 1 goes 7, 5, 2 (5 % -3 = 2) and entry 2 goes -7, 14, -3, -1.
  EXPECT_EQ(IDenseVector_SubValue(v.p, 1, 2), 5);
  EXPECT_EQ(IDenseVector_MulValue(v.p, 2, -2), 14);
  EXPECT_EQ(IDenseVector_DivValue(v.p, 2, -4), -3);
  EXPECT_EQ(IDenseVector_ModValue(v.p, 1, -3), 2);
  EXPECT_EQ(IDenseVector_ModValue(v.p, 2, 2), -1);
  EXPECT_EQ(Values(v.p), (std::vector<int>{2, -1, 3}));
  IDenseVector_AppendOnes(v.p, 1);
  IDenseVector_AppendMinusOnes(v.p, 2);
  IDenseVector_AppendSequence(v.p, 3, 10, -5);
  IDenseVector_AppendSequence(v.p, 2, 4, 0);
  EXPECT_EQ(Values(v.p), (std::vector<int>{2, -1, 3, 1, -1, -1, 10, 5, 0, 4, 4}));
  EXPECT_EQ(IDenseVector_CountEqual(v.p, -1), 3);
  EXPECT_EQ(IDenseVector_CountNotEqual(v.p, -1), 8);
  EXPECT_EQ(IDenseVector_CountLess(v.p, 1), 4);
  EXPECT_EQ(IDenseVector_CountLessEqual(v.p, 1), 5);
  EXPECT_EQ(IDenseVector_CountGreaterEqual(v.p, 4), 4);
  // Replace returns how many entries it changed. It has to follow the counts above, which still
  // rely on the three entries of -1.
  EXPECT_EQ(IDenseVector_Replace(v.p, -1, 0), 3);
  I w({8, 9});
  EXPECT_EQ(IDenseVector_AppendVector(v.p, w.p), 13);
  EXPECT_EQ(IDenseVector_Reference(w.p), 2);
  IDenseVector_Destroy(w.p);
  EXPECT_EQ(IDenseVector_GetCapacity(w.p), 16);

  I a({1, 2}), b({1, 3}), c({2, 3});
  EXPECT_EQ(IDenseVector_Equal(a.p, a.p), 1);
  EXPECT_EQ(IDenseVector_Equal(a.p, b.p), 0);
  EXPECT_EQ(IDenseVector_NotEqual(a.p, b.p), 1);
  EXPECT_EQ(IDenseVector_Less(a.p, c.p), 1);
  // The first entries are equal, so Less fails although 2 < 3 holds at the second position.
  // LessEqual accepts the same pair.
  EXPECT_EQ(IDenseVector_Less(a.p, b.p), 0);
  EXPECT_EQ(IDenseVector_LessEqual(a.p, b.p), 1);
  EXPECT_EQ(IDenseVector_Greater(c.p, a.p), 1);
  EXPECT_EQ(IDenseVector_GreaterEqual(a.p, c.p), 0);
  EXPECT_EQ(IDenseVector_Less(a.p, a.p), 0);  // shared data
  EXPECT_EQ(IDenseVector_GreaterEqual(a.p, a.p), 1);

  I x({1, 2}), s1({10, 20}), s2({100, 200}), s3({1000, 2000}), s4({5, 5}), s5({7, 7}), dst({});
  IDenseVector_Add4(dst.p, x.p, s1.p, s2.p, s3.p);
  EXPECT_EQ(Values(dst.p), (std::vector<int>{1111, 2222}));
  IDenseVector_Add5(dst.p, x.p, s1.p, s2.p, s3.p, s4.p);
  EXPECT_EQ(Values(dst.p), (std::vector<int>{1116, 2227}));
  // Five vectors follow x before the null that ends the list: 1111 + 5 + 7 = 1123.
  IDenseVector_SumOf(dst.p, x.p, s1.p, s2.p, s3.p, s4.p, s5.p, (const IDenseVector *)nullptr);
  EXPECT_EQ(Values(dst.p), (std::vector<int>{1123, 2234}));
}

TEST(IDenseVectorOperations, DivisionByZeroIsAnError) {
  struct Case {
    const char *operation;
    // Each call builds its own vectors, so the operation and its operands live entirely in the
    // child process that the exit test starts.
    std::function<void()> call;
  };
  // SMod on an empty vector must fail too, so a zero divisor is an error even when there is
  // nothing to divide. SQuotient fails on {1, 0}, where only the second divisor is zero.
  const std::vector<Case> cases = {
      {"DivValue", [] { I v({1}); IDenseVector_DivValue(v.p, 1, 0); }},
      {"ModValue", [] { I v({1}); IDenseVector_ModValue(v.p, 1, 0); }},
      {"SDiv", [] { I v({1}); IDenseVector_SDiv(v.p, v.p, 0); }},
      {"SMod", [] { I v({}); IDenseVector_SMod(v.p, v.p, 0); }},
      {"SQuotient", [] { I v({1, 0}); IDenseVector_SQuotient(v.p, 3, v.p); }},
      {"SRemainder", [] { I v({0}); IDenseVector_SRemainder(v.p, 3, v.p); }},
      {"ElementQuotient", [] { I v({1}), z({0}); IDenseVector_ElementQuotient(v.p, v.p, z.p); }},
      {"ElementRemainder", [] { I v({1}), z({0}); IDenseVector_ElementRemainder(v.p, v.p, z.p); }},
      {"AddQuotient", [] { I v({1}), z({0}); IDenseVector_AddQuotient(v.p, v.p, v.p, z.p); }},
      {"SubQuotient", [] { I v({1}), z({0}); IDenseVector_SubQuotient(v.p, v.p, v.p, z.p); }},
      {"AddRemainder", [] { I v({1}), z({0}); IDenseVector_AddRemainder(v.p, v.p, v.p, z.p); }},
      {"SubRemainder", [] { I v({1}), z({0}); IDenseVector_SubRemainder(v.p, v.p, v.p, z.p); }},
  };
  for (const Case &c : cases) {
    // The statement runs in a child process, which has to end with the expected code. The pattern
    // is matched against stderr alone, which is why errors are routed there first. It accepts any
    // number in the parentheses but needs the exact operation name.
    EXPECT_EXIT(
        {
          tolmir_test::RouteErrorsToStderr();
          c.call();
        },
        ::testing::ExitedWithCode(255),
        std::string("IDenseVector\\([0-9]+\\): ") + c.operation + ": division by zero")
        << c.operation;
  }
}

// ---- AccurateSum3 ---------------------------------------------------------------

TEST(AccurateSum3, CasesInTheOrderOfTheRules) {
  struct Case {
    double a, b, c, want;
  };
  // Near 1e16 neighbouring doubles are 2 apart, so 1e16 + 1 rounds back to 1e16 and adding from
  // left to right would give 0 in the first row. Cancelling 1e16 with -1e16 first keeps the 1.
  const std::vector<Case> cases = {
      {1e16, 1.0, -1e16, 1.0},          // mixed, b > 0
      {-1e16, 1e16, 1.0, 1.0},          // the same values in another order
      {1.0, -1.0, 0.0, 0.0},            // mixed, b = 0: a + c
      {1e16, -1.0, -1e16, -1.0},        // mixed, b < 0
      {0.5, 0.25, 0.25, 1.0},           // all non-negative
      {-0.5, -0.25, -0.25, -1.0},       // all non-positive
      {1.0, DBL_EPSILON / 4, DBL_EPSILON / 4, 1.0 + DBL_EPSILON / 2 + 0.0},  // small ones first
      {0.0, 0.0, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(AccurateSum3(c.a, c.b, c.c), c.want) << c.a << " " << c.b << " " << c.c;
  }
  // Small ones first: (eps/4 + eps/4) + 1 rounds to 1 + eps/2, which ties to
  // even at 1; the reference below is exact, computed in long double.
  const long double exact = 1.0L + (long double)DBL_EPSILON / 2;
  EXPECT_EQ(AccurateSum3(1.0, DBL_EPSILON / 4, DBL_EPSILON / 4), (double)exact);
}

TEST(AccurateSum3, ExactOnCancellingPairsAndBoundedOtherwise) {
  // x, s, -x in every order: the rules pair x with -x first, so the result
  // is s exactly, where the naive order loses s to rounding.  On general
  // triples the error stays within the bound of any summation order,
  // 2 eps (|a| + |b| + |c|), against the exact long double sum (exponents
  // within 2^40 of each other, so it is exact).
  std::mt19937_64 rng(27);
  // The fixed seed makes the engine's sequence repeatable. The values drawn from it can still
  // differ between standard libraries, because the distributions are not specified exactly.
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-20, 20);
  int naiveLost = 0;
  for (int k = 0; k < 500; ++k) {
    // x is scaled by 2^40 and s by at most 2^20, so the low bits of s often fall below the spacing
    // of doubles around x and are lost when the two are added directly.
    const double x = std::ldexp(mant(rng), 40), s = std::ldexp(mant(rng), expo(rng));
    const double orders[6][3] = {{x, s, -x}, {x, -x, s}, {s, x, -x},
                                 {s, -x, x}, {-x, x, s}, {-x, s, x}};
    for (const auto &o : orders) EXPECT_EQ(AccurateSum3(o[0], o[1], o[2]), s) << x << " " << s;
    if ((x + s) - x != s) ++naiveLost;
    const double a = std::ldexp(mant(rng), expo(rng)), b = std::ldexp(mant(rng), expo(rng));
    const double c = std::ldexp(mant(rng), expo(rng));
    const long double exact = (long double)a + (long double)b + (long double)c;
    const double err = std::fabs((double)((long double)AccurateSum3(a, b, c) - exact));
    // Each of the two additions rounds by at most about half an epsilon of the summed magnitudes,
    // so the bound leaves room to spare whatever order is chosen.
    EXPECT_LE(err, 2 * DBL_EPSILON * (std::fabs(a) + std::fabs(b) + std::fabs(c)));
  }
  // Guards the test itself: if the naive order had never lost s, the exact matches above would not
  // show any advantage of the pairing.
  EXPECT_GT(naiveLost, 0);
}

}  // namespace
