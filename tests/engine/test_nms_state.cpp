// The stabilization state: creation, growth, checkpoint copies, release.
#include <gtest/gtest.h>

#include "engine/nms_state.h"
#include "support/counting_memory.h"

namespace {

// The two creates must be paired with two destroys, because NMS_Global is shared and reference
// counted; the block count at the end shows that growth leaked nothing.
TEST(NmsState, CreateGrowAndRelease) {
  tolmir_test::CountingMemory memory;
  ASSERT_EQ(NMS_Global, nullptr);
  NMS_Create(0, -3);  // raised to 1
  ASSERT_NE(NMS_Global, nullptr);
  EXPECT_EQ(NMS_Global->maxN, 1);
  EXPECT_EQ(NMS_Global->maxMemory, 1);
  EXPECT_EQ(NMS_Global->refcount, 1);
  EXPECT_EQ(NMS_Global->checkpoint->n, 0);
  EXPECT_EQ(NMS_Global->checkpoint->memorySize, 0);
  // With the state already present, a second create adds a reference and grows the same state,
  // here from 1 and 1 to 8 and 4.
  NMS_Create(8, 4);
  EXPECT_EQ(NMS_Global->refcount, 2);
  EXPECT_EQ(NMS_Global->maxN, 8);
  EXPECT_EQ(NMS_Global->maxMemory, 4);
  NMS_Size(3, 10);  // capacities only grow
  EXPECT_EQ(NMS_Global->maxN, 8);
  EXPECT_EQ(NMS_Global->maxMemory, 10);
  // Both records must grow together, since NMS_CopyCheckpoint copies between them. Vector
  // capacities are tested with >=, so an allocation may exceed the request.
  for (NMS_Checkpoint *c : {NMS_Global->checkpoint, NMS_Global->best}) {
    EXPECT_GE(c->point->capacity, 8);
    EXPECT_GE(c->newtonNormalPoint->capacity, 8);
    EXPECT_GE(c->memory->capacity, 10);
    EXPECT_EQ(c->maxN, 8);
    EXPECT_EQ(c->maxMemory, 10);
  }
  // This drops the count from 2 to 1, so the state survives until the next destroy.
  NMS_Destroy();
  EXPECT_NE(NMS_Global, nullptr);
  NMS_Destroy();
  EXPECT_EQ(NMS_Global, nullptr);
  NMS_Destroy();  // nothing left: no effect
  NMS_Size(5, 5);
  EXPECT_EQ(memory.blocksLive(), 0);
}

TEST(NmsState, CheckpointCopyTakesEveryVectorAndScalar) {
  NMS_Create(3, 2);
  NMS_Checkpoint *a = NMS_Global->checkpoint;
  NMS_Checkpoint *b = NMS_Global->best;
  // The four point vectors get different values, so a copy from the wrong source vector would fail
  // below.
  DenseVector_Fill(a->point, 3, 1.5);
  DenseVector_Fill(a->normalPoint, 3, 2.5);
  DenseVector_Fill(a->newtonPoint, 3, 3.5);
  DenseVector_Fill(a->newtonNormalPoint, 3, 4.5);
  DenseVector_Fill(a->memory, 2, 7.0);
  a->reference = 7.0;
  a->delta = 0.5;
  a->merit = 3.0;
  a->proximal = 1e-3;
  a->iteration = 4;
  a->count = 2;
  // These sizes match the filled lengths, 3 and 2.
  a->n = 3;
  a->memorySize = 2;
  // The destination comes first: best receives checkpoint.
  NMS_CopyCheckpoint(b, a);
  EXPECT_EQ(DenseVector_GetDimension(b->point), 3);
  EXPECT_EQ(DenseVector_Value(b->point, 3), 1.5);
  EXPECT_EQ(DenseVector_Value(b->normalPoint, 2), 2.5);
  EXPECT_EQ(DenseVector_Value(b->newtonPoint, 1), 3.5);
  EXPECT_EQ(DenseVector_Value(b->newtonNormalPoint, 1), 4.5);
  EXPECT_EQ(DenseVector_Value(b->memory, 2), 7.0);
  EXPECT_EQ(b->reference, 7.0);
  EXPECT_EQ(b->delta, 0.5);
  EXPECT_EQ(b->merit, 3.0);
  EXPECT_EQ(b->proximal, 1e-3);
  EXPECT_EQ(b->iteration, 4);
  EXPECT_EQ(b->count, 2);
  EXPECT_EQ(b->n, 3);
  EXPECT_EQ(b->memorySize, 2);
  // Releases this test's only reference, leaving NMS_Global null as CreateGrowAndRelease requires
  // on entry.
  NMS_Destroy();
}

}  // namespace
