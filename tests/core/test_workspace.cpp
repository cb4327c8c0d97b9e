// Workspace pool: reference counting, growth to the largest problem seen,
// contents kept or discarded, members created on first use, the basis handle
// and release of everything at the last reference.
#include "core/workspace.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "engine/lemke.h"
#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "tolmir_basis.h"
#include "tolmir_error.h"
#include "tolmir_memory.h"

namespace {

using tolmir_test::RouteErrorsToStderr;

// A basis method that only records what the pool asks of it.  Its objects
// come from the memory service so the leak checks see them.
struct FakeMethod {
  int creates = 0, destroys = 0, sizes = 0;
  int m = 0, n = 0, nnz = 0;  // last create or size arguments
};
// Two separate records, so that a test which switches methods can tell which one created or
// destroyed an object. They have static storage because their addresses are template arguments
// below.
FakeMethod fakeA, fakeB;

// The Create and Size slots receive no pointer to user data, so the FakeMethod to count in is
// fixed at compile time. Each instantiation has its own set of static functions and thereby its
// own counters.
template <FakeMethod *F>
struct FakeSlots {
  static void *Create(int m, int n, int nnz) {
    F->creates++;
    F->m = m, F->n = n, F->nnz = nnz;
    return Memory_Allocate(16);
  }
  static void Destroy(void *object) {
    F->destroys++;
    Memory_Free(object);
  }
  static void Size(void *, int m, int n, int nnz) {
    F->sizes++;
    F->m = m, F->n = n, F->nnz = nnz;
  }
  // The static local gives each instantiation one record with a fixed address, which lets a test
  // compare a handle's method pointer with Record(). Only the create, destroy and size slots are
  // filled, so a test must not factor or solve through this method.
  static Basis_Interface *Record() {
    static Basis_Interface record = {Create, Destroy, Size, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr};
    return &record;
  }
};

class WorkspaceTest : public ::testing::Test {
 protected:
  // The old pool goes first, while the method that was installed is still in place, and the
  // counters are reset after it, so a leftover basis object cannot add to this test's destroy
  // count.
  void SetUp() override {
    // Every case starts without a pool, whatever ran before in the program.
    while (Workspace_Pool != nullptr) Workspace_Destroy();
    saved_ = Basis_GetInterface();
    fakeA = FakeMethod();
    fakeB = FakeMethod();
    Basis_SetInterface(FakeSlots<&fakeA>::Record());
  }
  // Runs even when an ASSERT has ended the test body early. Each Workspace_Destroy drops one
  // reference, so the loop also clears a pool that was left with several. The fake method stays
  // installed until the pool is gone.
  void TearDown() override {
    while (Workspace_Pool != nullptr) Workspace_Destroy();
    Basis_SetInterface(saved_);
  }
  Basis_Interface *saved_ = nullptr;
};

TEST_F(WorkspaceTest, FirstCreateMakesAnEmptyPoolWithCapacitiesAtLeastOne) {
  Workspace_Destroy();  // no pool: nothing
  Workspace_Create(0, 0);
  Workspace *w = Workspace_Pool;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->n, 1);
  EXPECT_EQ(w->nnz, 1);
  EXPECT_EQ(w->refcount, 1);
  EXPECT_EQ(w->evaluation, nullptr);
  EXPECT_EQ(w->matrix, nullptr);
  EXPECT_EQ(w->basis, nullptr);
  // The arrays count from 0, while Workspace_GetVector and Workspace_GetIntVector number the slots
  // from 1.
  for (int i = 0; i < WORKSPACE_SLOTS; ++i) {
    EXPECT_EQ(w->vectors[i], nullptr);
    EXPECT_EQ(w->intVectors[i], nullptr);
  }
  // One sum covers four creation flags; it is 0 when none of these families has been built.
  EXPECT_EQ(w->crashFamily + w->meritFamily + w->searchFamily + w->gmresFamily, 0);
}

TEST_F(WorkspaceTest, GettersReturnTheSameSlotObject) {
  Workspace_Create(5, 9);
  DenseVector *v3 = Workspace_GetVector(3);
  EXPECT_EQ(Workspace_GetVector(3), v3);
  EXPECT_NE(Workspace_GetVector(4), v3);
  EXPECT_EQ(v3->capacity, 5);
  IDenseVector *i15 = Workspace_GetIntVector(15);
  EXPECT_EQ(Workspace_GetIntVector(15), i15);
  EXPECT_EQ(i15->capacity, 5);
  Evaluation *e = Workspace_GetEvaluation();
  EXPECT_EQ(Workspace_GetEvaluation(), e);
  EXPECT_EQ(e->maxN, 5);
  EXPECT_EQ(e->maxNonzeros, 9);
  SparseMatrix *m = Workspace_GetMatrix();
  EXPECT_EQ(Workspace_GetMatrix(), m);
  EXPECT_EQ(m->maxCols, 5);
  EXPECT_EQ(m->maxNonzeros, 9);
  Basis *b = Workspace_GetBasis();
  EXPECT_EQ(Workspace_GetBasis(), b);
  // Two calls of Workspace_GetBasis led to one create. The basis is square, so both m and n are
  // the pool's n of 5.
  EXPECT_EQ(fakeA.creates, 1);
  EXPECT_EQ(fakeA.m, 5);
  EXPECT_EQ(fakeA.n, 5);
  EXPECT_EQ(fakeA.nnz, 9);

  // Contents stay from one user to the next of the same slot.
  DenseVector_Fill(v3, 2, 4.5);
  EXPECT_EQ(Workspace_GetVector(3)->data[1], 4.5);
  EXPECT_EQ(Workspace_GetVector(3)->size, 2);
}

TEST_F(WorkspaceTest, FamiliesAreCreatedWholeOnFirstUse) {
  Workspace_Create(4, 6);
  Workspace *w = Workspace_Pool;
  // Asking for the second vector first shows that any member brings in its whole family: the other
  // two are read from the pool record before their own getters have run.
  DenseVector *c2 = Workspace_GetCrashVector2();
  EXPECT_EQ(w->crashFamily, 1);
  ASSERT_NE(w->crashVector1, nullptr);
  ASSERT_NE(w->crashIntVector, nullptr);
  EXPECT_EQ(Workspace_GetCrashVector1(), w->crashVector1);
  EXPECT_EQ(Workspace_GetCrashVector2(), c2);
  EXPECT_EQ(Workspace_GetCrashIntVector(), w->crashIntVector);
  EXPECT_EQ(w->crashIntVector->capacity, 4);

  IDenseVector *mi2 = Workspace_GetMeritIntVector2();
  EXPECT_EQ(w->meritFamily, 1);
  EXPECT_EQ(Workspace_GetMeritIntVector2(), mi2);
  EXPECT_EQ(Workspace_GetMeritMatrix()->maxNonzeros, 6);
  DenseVector *merit[] = {Workspace_GetMeritVector1(), Workspace_GetMeritVector2(),
                          Workspace_GetMeritVector3(), Workspace_GetMeritVector4()};
  // Compares each vector with those before it, so the four merit vectors are shown to be pairwise
  // distinct objects.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(merit[k]->capacity, 4);
    for (int t = 0; t < k; ++t) EXPECT_NE(merit[k], merit[t]);
  }
  EXPECT_NE(Workspace_GetMeritIntVector1(), mi2);

  // Created after the pool grew: with the grown capacity.
  Workspace_Size(9, 6);
  DenseVector *s1 = Workspace_GetSearchVector1();
  EXPECT_EQ(w->searchFamily, 1);
  EXPECT_EQ(s1->capacity, 9);
  EXPECT_EQ(Workspace_GetSearchVector2()->capacity, 9);
  EXPECT_NE(Workspace_GetSearchVector2(), s1);
  EXPECT_EQ(Workspace_GetVector(1)->capacity, 9);
}

// Create(3, 5) fits inside the pool of (10, 20), so only the reference count moves. The unchanged
// data pointer and the zero size count show that nothing was reallocated or passed on to the basis
// method.
TEST_F(WorkspaceTest, SmallerCreateOnlyAddsAReference) {
  Workspace_Create(10, 20);
  DenseVector *v = Workspace_GetVector(1);
  DenseVector_Fill(v, 10, 1.25);
  double *data = v->data;
  Workspace_GetBasis();
  Workspace_Create(3, 5);
  EXPECT_EQ(Workspace_Pool->refcount, 2);
  EXPECT_EQ(Workspace_Pool->n, 10);
  EXPECT_EQ(Workspace_Pool->nnz, 20);
  EXPECT_EQ(v->data, data);
  EXPECT_EQ(v->data[9], 1.25);
  EXPECT_EQ(fakeA.sizes, 0);
}

// The two capacities grow independently, each to the larger of old and requested: n = max(10, 30)
// = 30 and nnz = max(20, 5) = 20. The objects themselves stay in place, so pointers taken before
// the growth are still good to read, but data pointers and element values must be fetched or
// written again.
TEST_F(WorkspaceTest, LargerDimensionGrowsEveryVectorAndLosesContents) {
  Workspace_Create(10, 20);
  Workspace *w = Workspace_Pool;
  DenseVector *v = Workspace_GetVector(2);
  IDenseVector *iv = Workspace_GetIntVector(7);
  DenseVector_Fill(v, 3, 2.0);
  Evaluation *e = Workspace_GetEvaluation();
  SparseMatrix *m = Workspace_GetMatrix();
  SparseMatrix *merit = Workspace_GetMeritMatrix();
  Workspace_GetCrashVector1();
  Workspace_GetSearchVector1();
  Workspace_GetBasis();

  Workspace_Create(30, 5);  // larger n, smaller nnz
  EXPECT_EQ(w->refcount, 2);
  EXPECT_EQ(w->n, 30);
  EXPECT_EQ(w->nnz, 20);
  EXPECT_EQ(v->capacity, 30);
  EXPECT_EQ(v->size, 3);  // size kept, elements undefined
  EXPECT_EQ(iv->capacity, 30);
  // Read through the record, since only the first crash vector was asked for; its siblings must
  // have grown along with it.
  EXPECT_EQ(w->crashVector2->capacity, 30);
  EXPECT_EQ(w->crashIntVector->capacity, 30);
  EXPECT_EQ(w->meritVector4->capacity, 30);
  EXPECT_EQ(w->meritIntVector1->capacity, 30);
  EXPECT_EQ(w->searchVector2->capacity, 30);
  EXPECT_EQ(e->maxN, 30);
  EXPECT_EQ(e->maxNonzeros, 20);
  EXPECT_EQ(m->maxCols, 30);
  EXPECT_EQ(merit->maxCols, 30);
  EXPECT_EQ(fakeA.sizes, 1);
  EXPECT_EQ(fakeA.m, 30);
  EXPECT_EQ(fakeA.n, 30);
  EXPECT_EQ(fakeA.nnz, 20);
}

// With n unchanged at 6, raising nnz from 10 to 50 concerns the matrices, the evaluation and the
// basis. Vectors depend on n alone, so they keep both their storage and their values.
TEST_F(WorkspaceTest, LargerEntryCountAloneKeepsVectorContents) {
  Workspace_Create(6, 10);
  Workspace *w = Workspace_Pool;
  DenseVector *v = Workspace_GetVector(5);
  DenseVector_Fill(v, 6, -3.0);
  double *data = v->data;
  IDenseVector *iv = Workspace_GetCrashIntVector();
  // Fills 1, 2, ..., 6, so data[5] is 6 below.
  IDenseVector_Sequence(iv, 6, 1, 1);
  Evaluation *e = Workspace_GetEvaluation();
  DenseVector_Fill(Evaluation_GetF(e), 6, 8.0);
  SparseMatrix *m = Workspace_GetMatrix();
  SparseMatrix *merit = Workspace_GetMeritMatrix();
  Workspace_GetBasis();

  Workspace_Create(6, 50);
  EXPECT_EQ(w->n, 6);
  EXPECT_EQ(w->nnz, 50);
  EXPECT_EQ(v->data, data);
  EXPECT_EQ(v->data[5], -3.0);
  EXPECT_EQ(iv->data[5], 6);
  EXPECT_EQ(Evaluation_GetF(e)->data[5], 8.0);  // F did not have to grow
  EXPECT_EQ(e->maxNonzeros, 50);
  EXPECT_EQ(m->maxNonzeros, 50);
  EXPECT_EQ(merit->maxNonzeros, 50);
  EXPECT_EQ(fakeA.sizes, 1);
  EXPECT_EQ(fakeA.nnz, 50);
  EXPECT_EQ(fakeA.n, 6);
}

// The families of the iterative solvers have no getters here; build them
// through the pool record the way their allocators do.
void MakeGmresAndOrthoFamilies(Workspace *w) {
  for (auto &v : w->gmresBasis) v = DenseVector_Create(w->n);
  w->gmresVector1 = DenseVector_Create(w->n);
  w->gmresVector2 = DenseVector_Create(w->n);
  // These start with a length set by WORKSPACE_GMRES_COUNT rather than by the pool's n, unlike the
  // other GMRES vectors.
  for (auto &v : w->gmresSmall) v = DenseVector_Create(WORKSPACE_GMRES_COUNT);
  // Set once the members exist, as the pool's own families show 1 after their first getter. The
  // same holds for the flags below.
  w->gmresFamily = 1;
  for (auto &v : w->orthoVectors1) v = DenseVector_Create(w->n);
  for (auto &v : w->orthoVectors2) v = DenseVector_Create(w->n);
  w->orthoCoefficients = DenseVector_Create(WORKSPACE_ORTHO_COUNT);
  w->orthoFamily = 1;
  for (auto &v : w->iterative) v = DenseVector_Create(w->n);
  w->iterativeFamily = 1;
  for (auto &v : w->bandVectors1) v = DenseVector_Create(w->n);
  for (auto &v : w->bandVectors2) v = DenseVector_Create(w->n);
  w->bandFamily = 1;
  for (auto &v : w->scale) v = DenseVector_Create(w->n);
  w->scaleFamily = 1;
}

// From n = 100 to 300 even the small GMRES vectors end at 300, although they were not created with
// the pool's n. The ortho coefficients alone keep their fixed capacity. Single members stand in
// for the larger arrays here.
TEST_F(WorkspaceTest, GrowthReachesEveryFamilyButTheOrthoCoefficients) {
  Workspace_Create(100, 100);
  Workspace *w = Workspace_Pool;
  MakeGmresAndOrthoFamilies(w);
  Workspace_Size(300, 1);
  for (DenseVector *v : w->gmresSmall) EXPECT_EQ(v->capacity, 300);
  for (DenseVector *v : w->gmresBasis) EXPECT_EQ(v->capacity, 300);
  EXPECT_EQ(w->gmresVector2->capacity, 300);
  EXPECT_EQ(w->orthoVectors2[9]->capacity, 300);
  EXPECT_EQ(w->orthoCoefficients->capacity, WORKSPACE_ORTHO_COUNT);
  EXPECT_EQ(w->iterative[11]->capacity, 300);
  EXPECT_EQ(w->bandVectors1[0]->capacity, 300);
  EXPECT_EQ(w->scale[3]->capacity, 300);
  Workspace_Size(150, 1);  // smaller: nothing shrinks
  EXPECT_EQ(w->n, 300);
  EXPECT_EQ(w->gmresSmall[0]->capacity, 300);
}

TEST_F(WorkspaceTest, LastReferenceReleasesEverythingAndClearsTheStartVector) {
  double coefficients[3] = {1, 2, 3};
  // Declared before the first Create so that the pool and its members are counted from the start,
  // including the 16-byte objects of the fake basis method.
  tolmir_test::CountingMemory memory;
  // Three creates give three references and a pool of n = max(3, 7, 2) = 7 and nnz = max(4, 2, 11)
  // = 11. Workspace_Size further down grows it but adds no reference, so three destroys are
  // enough.
  Workspace_Create(3, 4);
  Workspace_Create(7, 2);
  Workspace_Create(2, 11);
  for (int i = 1; i <= WORKSPACE_SLOTS; ++i) {
    Workspace_GetVector(i);
    Workspace_GetIntVector(i);
  }
  Workspace_GetEvaluation();
  Workspace_GetMatrix();
  Workspace_GetBasis();
  Workspace_GetCrashVector1();
  Workspace_GetMeritVector3();
  Workspace_GetSearchVector2();
  MakeGmresAndOrthoFamilies(Workspace_Pool);
  Workspace_Size(20, 40);
  // Points at an array on the stack, so the release must reset the pointer without freeing what it
  // points to.
  Lemke_StartVector = coefficients;

  Workspace_Destroy();
  Workspace_Destroy();
  ASSERT_NE(Workspace_Pool, nullptr);
  EXPECT_EQ(Lemke_StartVector, coefficients);  // still referenced
  Workspace_Destroy();
  EXPECT_EQ(Workspace_Pool, nullptr);
  EXPECT_EQ(Lemke_StartVector, nullptr);
  EXPECT_EQ(fakeA.destroys, 1);
  EXPECT_EQ(memory.allocations(), memory.frees());
  EXPECT_EQ(memory.bytesLive(), 0);

  // The next Create starts a fresh, empty pool.
  Workspace_Create(1, 1);
  EXPECT_EQ(Workspace_Pool->refcount, 1);
  EXPECT_EQ(Workspace_Pool->vectors[0], nullptr);
  Workspace_Destroy();
  EXPECT_EQ(memory.allocations(), memory.frees());
}

TEST_F(WorkspaceTest, AMemberReferencedElsewhereSurvivesThePool) {
  Workspace_Create(4, 4);
  DenseVector *v = Workspace_GetVector(14);
  v->refcount += 1;  // a second holder
  SparseMatrix *m = Workspace_GetMeritMatrix();
  m->refcount += 1;
  // Drops the pool's own reference to each member. Both counts go from 2 to 1, so the vector and
  // the matrix live on and the test has to destroy them itself.
  Workspace_Destroy();
  EXPECT_EQ(v->refcount, 1);
  EXPECT_EQ(v->capacity, 4);
  DenseVector_Fill(v, 4, 1.0);
  EXPECT_EQ(m->maxCols, 4);
  DenseVector_Destroy(v);
  SparseMatrix_Destroy(m);
}

TEST_F(WorkspaceTest, ASwitchedBasisMethodGetsANewHandle) {
  Workspace_Create(5, 5);
  Basis *first = Workspace_GetBasis();
  EXPECT_EQ(first->method, FakeSlots<&fakeA>::Record());
  Basis_SetInterface(FakeSlots<&fakeB>::Record());
  // The getter notices that the installed method differs from the handle's. The old object is
  // destroyed through fakeA, the method that made it, and a new one is created through fakeB;
  // first must not be used from here on.
  Basis *second = Workspace_GetBasis();
  EXPECT_EQ(second->method, FakeSlots<&fakeB>::Record());
  EXPECT_EQ(fakeA.destroys, 1);
  EXPECT_EQ(fakeB.creates, 1);
  EXPECT_EQ(Workspace_GetBasis(), second);
  Workspace_Destroy();
  EXPECT_EQ(fakeB.destroys, 1);
}

TEST_F(WorkspaceTest, GrowthBeyondTheMemoryServiceIsAnAllocationError) {
  // The statement runs in a child process, and the message is matched against its standard error
  // stream, hence the routing inside the block. The slot vector has to exist before the growth.
  // Cut to 32 bits, its new byte count of 0x20000001 * 8 would be just 8, a request that could
  // succeed.
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        Workspace_Create(1, 1);
        Workspace_GetVector(1);
        Workspace_Size(0x20000001, 1);  // 2^32 + 8 bytes for the slot vector
      },
      ::testing::ExitedWithCode(255), "allocation failed");
}

}  // namespace
