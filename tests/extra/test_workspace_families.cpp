// Workspace families of the iterative solvers, preconditioners and scaling:
// created whole by the first getter, grown with the pool, released with it.
#include "extra/workspace_families.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "tolmir_error.h"

namespace {

// One row describes one family, and the tests loop over the rows, so a family added to the table
// is covered by the creation, growth and release tests without new test code.
struct Family {
  const char *name;
  // Mostly not the family's first vector (iterative uses vector 7, scale uses vector 4), so the
  // tests show that a getter for a later member also creates the members before it.
  std::function<void()> firstGetter;       // the getter called first
  // Expected to be 0 until the family is created and 1 afterwards.
  std::function<int(Workspace *)> flag;    // the family's created flag
  // Every vector of the family with the capacity it must have after
  // creation with dimension n (the fixed-capacity ones say so).
  std::function<std::vector<std::pair<DenseVector *, int>>(Workspace *, int)> members;
  bool growsAll;  // false: one member keeps its fixed capacity
};

// Pairs each of the count vectors with one expected capacity: the iterative family with n = 7
// gives twelve pairs with capacity 7. The vector pointers are read when this is called, so call it
// after the family has been created.
std::vector<std::pair<DenseVector *, int>> Array(DenseVector **v, int count, int capacity) {
  std::vector<std::pair<DenseVector *, int>> out;
  for (int i = 0; i < count; ++i) out.push_back({v[i], capacity});
  return out;
}

// The lambdas capture nothing and take the workspace as an argument, so the table can be built
// before a pool exists and used again after the pool has been replaced.
std::vector<Family> Families() {
  return {
      {"iterative", [] { Workspace_GetIterVector7(); },
       [](Workspace *w) { return w->iterativeFamily; },
       [](Workspace *w, int n) { return Array(w->iterative, 12, n); }, true},
      {"ortho", [] { Workspace_GetOrthoCoefficients(); },
       [](Workspace *w) { return w->orthoFamily; },
       [](Workspace *w, int n) {
         auto m = Array(w->orthoVectors1, 10, n);
         auto b = Array(w->orthoVectors2, 10, n);
         m.insert(m.end(), b.begin(), b.end());
         // This one does not depend on n: the expected capacity is 10 for n = 7 and still 10 after
         // growth to 300, so resizing it along with the other vectors would fail the growth test.
         m.push_back({w->orthoCoefficients, 10});
         return m;
       },
       false},
      {"gmres", [] { Workspace_GetGMRESSmall3(); },
       [](Workspace *w) { return w->gmresFamily; },
       [](Workspace *w, int n) {
         auto m = Array(w->gmresBasis, 200, n);
         m.push_back({w->gmresVector1, n});
         m.push_back({w->gmresVector2, n});
         // The small vectors start at 200 and grow with n beyond that.
         auto s = Array(w->gmresSmall, 4, n > 200 ? n : 200);
         // With n = 7 the four small vectors are expected at 200, with n = 300 at 300. The whole
         // list then holds 200 + 2 + 4 = 206 entries.
         m.insert(m.end(), s.begin(), s.end());
         return m;
       },
       true},
      {"band", [] { Workspace_GetBandVectors2(); },
       [](Workspace *w) { return w->bandFamily; },
       [](Workspace *w, int n) {
         auto m = Array(w->bandVectors1, 10, n);
         auto b = Array(w->bandVectors2, 10, n);
         m.insert(m.end(), b.begin(), b.end());
         return m;
       },
       true},
      {"scale", [] { Workspace_GetScaleVector4(); },
       [](Workspace *w) { return w->scaleFamily; },
       [](Workspace *w, int n) { return Array(w->scale, 4, n); }, true},
  };
}

// The pool is a global that outlives a single test, so the fixture empties it on both sides of
// each one.
class WorkspaceFamiliesTest : public ::testing::Test {
 protected:
  // One destroy drops one reference, so the loop repeats until the last release sets the pool
  // pointer to null.
  void SetUp() override {
    while (Workspace_Pool != nullptr) Workspace_Destroy();
  }
  // Needed when a failed ASSERT leaves a test before its own destroy; otherwise the next test
  // would inherit the references and the grown capacities.
  void TearDown() override {
    while (Workspace_Pool != nullptr) Workspace_Destroy();
  }
};

TEST_F(WorkspaceFamiliesTest, FirstGetterCreatesTheWholeFamilyAndOnlyIt) {
  for (const Family &f : Families()) {
    SCOPED_TRACE(f.name);
    Workspace_Create(7, 3);
    Workspace *w = Workspace_Pool;
    // Creating the pool alone must not create a family.
    for (const Family &g : Families()) EXPECT_EQ(g.flag(w), 0) << g.name;
    f.firstGetter();
    for (const Family &g : Families()) EXPECT_EQ(g.flag(w), g.name == f.name ? 1 : 0) << g.name;
    for (auto &m : f.members(w, 7)) {
      // ASSERT rather than EXPECT, because the next line dereferences the pointer.
      ASSERT_NE(m.first, nullptr);
      EXPECT_EQ(m.first->capacity, m.second);
    }
    // Drops the only reference, so the next row starts with a new workspace whose flags are all 0
    // again.
    Workspace_Destroy();
  }
}

TEST_F(WorkspaceFamiliesTest, GettersReturnTheSameMembersAndAllocatorsReturnThePool) {
  Workspace_Create(5, 1);
  Workspace *w = Workspace_Pool;
  EXPECT_EQ(Workspace_AllocIterative(), w);
  EXPECT_EQ(Workspace_AllocOrtho(), w);
  EXPECT_EQ(Workspace_AllocGMRES(), w);
  EXPECT_EQ(Workspace_AllocBand(), w);
  EXPECT_EQ(Workspace_AllocScale(), w);
  // Fetched before the repeated allocation, so the pointer comparison below would notice if the
  // vectors had been created anew.
  DenseVector *v1 = Workspace_GetIterVector1();
  EXPECT_EQ(Workspace_AllocIterative(), w);  // a second allocation creates nothing
  EXPECT_EQ(Workspace_GetIterVector1(), v1);
  const std::vector<DenseVector *> iter = {
      Workspace_GetIterVector1(), Workspace_GetIterVector2(),  Workspace_GetIterVector3(),
      Workspace_GetIterVector4(), Workspace_GetIterVector5(),  Workspace_GetIterVector6(),
      Workspace_GetIterVector7(), Workspace_GetIterVector8(),  Workspace_GetIterVector9(),
      Workspace_GetIterVector10(), Workspace_GetIterVector11(), Workspace_GetIterVector12()};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(iter[i], w->iterative[i]) << i;
  EXPECT_EQ(Workspace_GetOrthoVectors1(), w->orthoVectors1);
  EXPECT_EQ(Workspace_GetOrthoVectors2(), w->orthoVectors2);
  EXPECT_EQ(Workspace_GetGMRESBasis(), w->gmresBasis);
  EXPECT_EQ(Workspace_GetGMRESVector1(), w->gmresVector1);
  EXPECT_EQ(Workspace_GetGMRESVector2(), w->gmresVector2);
  EXPECT_EQ(Workspace_GetGMRESSmall1(), w->gmresSmall[0]);
  EXPECT_EQ(Workspace_GetGMRESSmall2(), w->gmresSmall[1]);
  EXPECT_EQ(Workspace_GetGMRESSmall4(), w->gmresSmall[3]);
  EXPECT_EQ(Workspace_GetBandVectors1(), w->bandVectors1);
  EXPECT_EQ(Workspace_GetScaleVector1(), w->scale[0]);
  EXPECT_EQ(Workspace_GetScaleVector2(), w->scale[1]);
  EXPECT_EQ(Workspace_GetScaleVector3(), w->scale[2]);
  // These counts must agree with the array lengths written into the Families table.
  EXPECT_EQ(Workspace_OrthoCount(), 10);
  EXPECT_EQ(Workspace_GMRESCount(), 200);
  EXPECT_EQ(Workspace_BandCount(), 10);
  Workspace_Destroy();
}

TEST_F(WorkspaceFamiliesTest, GrowthReachesEveryCreatedFamily) {
  Workspace_Create(6, 2);
  // All five families exist before the resize, so each must be grown in place rather than created
  // at the new size.
  for (const Family &f : Families()) f.firstGetter();
  Workspace_Size(300, 2);  // beyond the small vectors' 200 as well
  Workspace *w = Workspace_Pool;
  for (const Family &f : Families()) {
    SCOPED_TRACE(f.name);
    for (auto &m : f.members(w, 300)) EXPECT_EQ(m.first->capacity, m.second);
  }
  // A family created after the growth starts at the grown capacity.
  Workspace_Destroy();
  Workspace_Create(4, 1);
  Workspace_GetIterVector1();
  // The iterative family was created at capacity 4 and must grow to 9 here, while the scale family
  // does not exist until its getter is called below. Two creates hold two references, hence the
  // two destroys at the end.
  Workspace_Create(9, 1);  // a second reference that grows
  EXPECT_EQ(Workspace_GetIterVector12()->capacity, 9);
  EXPECT_EQ(Workspace_GetScaleVector1()->capacity, 9);
  Workspace_Destroy();
  Workspace_Destroy();
}

TEST_F(WorkspaceFamiliesTest, LastReleaseLeavesNothingOutstanding) {
  // Declared before the first create, while the pool is empty, so the counts cover the workspace
  // from its first block to its last.
  tolmir_test::CountingMemory memory;
  Workspace_Create(8, 4);
  Workspace_Create(8, 4);
  for (const Family &f : Families()) f.firstGetter();
  // Growing before the release also checks that the blocks replaced by larger ones are given back.
  Workspace_Size(20, 4);
  Workspace_Destroy();
  EXPECT_GT(memory.blocksLive(), 0);  // one reference is still held
  Workspace_Destroy();
  EXPECT_EQ(Workspace_Pool, nullptr);
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.bytesLive(), 0);
}

// SetUp has emptied the pool, so the getter finds none. EXPECT_EXIT runs the block in a child
// process and matches that child's stderr, which is why errors are routed there first.
TEST_F(WorkspaceFamiliesTest, GetterWithoutPoolIsAnError) {
  EXPECT_EXIT(
      {
        tolmir_test::RouteErrorsToStderr();
        Workspace_GetScaleVector1();
      },
      ::testing::ExitedWithCode(255), "Workspace\\([0-9]+\\): AllocScale: no workspace");
}

}  // namespace
