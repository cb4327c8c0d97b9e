// Undo stack: order of records across block boundaries, block allocations
// and releases seen by a counting memory interface.
#include "core/stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/counting_memory.h"

namespace {

StackRecord RecordNumber(int k) {
  StackRecord r;
  r.lower = -k - 0.5;
  r.upper = k + 0.25;
  r.value = k * 3.0;
  r.row = k;
  r.column = -k;
  r.group = k / 7;
  r.type = k % 5;
  return r;
}

void ExpectSame(const StackRecord &a, const StackRecord &b) {
  EXPECT_EQ(a.lower, b.lower);
  EXPECT_EQ(a.upper, b.upper);
  EXPECT_EQ(a.value, b.value);
  EXPECT_EQ(a.row, b.row);
  EXPECT_EQ(a.column, b.column);
  EXPECT_EQ(a.group, b.group);
  EXPECT_EQ(a.type, b.type);
}

TEST(Stack, RecordLayout) {
  EXPECT_EQ(sizeof(StackRecord), 40u);
  EXPECT_EQ(offsetof(StackRecord, row), 24u);
  EXPECT_EQ(offsetof(StackRecord, type), 36u);
}

TEST(Stack, BlocksOf102RecordsAreAllocatedAndFreed) {
  tolmir_test::CountingMemory memory;
  Stack *stack = Stack_Create();
  EXPECT_EQ(stack->top, nullptr);
  EXPECT_EQ(memory.allocations(), 1);  // the stack record only
  for (int k = 1; k <= 102; ++k) {
    const StackRecord r = RecordNumber(k);
    Stack_Push(stack, &r);
  }
  EXPECT_EQ(memory.allocations(), 2);  // one block
  EXPECT_EQ(memory.lastSize(), 4096u);
  StackBlock *first = stack->top;
  EXPECT_EQ(first->previous, nullptr);
  StackRecord r = RecordNumber(103);
  Stack_Push(stack, &r);
  EXPECT_EQ(memory.allocations(), 3);  // the 103rd record opens a second block
  EXPECT_EQ(memory.lastSize(), 4096u);
  EXPECT_EQ(stack->top->previous, first);
  EXPECT_EQ(stack->total, 103);
  EXPECT_EQ(stack->count, 1);

  // One pop leaves the second block allocated and empty; the top is then
  // the 102nd record, in slot 101 of the first block.
  Stack_Pop(stack, &r);
  ExpectSame(r, RecordNumber(103));
  EXPECT_EQ(memory.blocksLive(), 3);
  Stack_Top(stack, &r);
  ExpectSame(r, RecordNumber(102));
  EXPECT_EQ(stack->total, 102);

  // The next push reuses the empty block's slot 0.
  StackBlock *second = stack->top;
  r = RecordNumber(500);
  Stack_Push(stack, &r);
  EXPECT_EQ(memory.allocations(), 3);
  EXPECT_EQ(stack->top, second);
  ExpectSame(second->records[0], RecordNumber(500));
  Stack_Top(stack, &r);
  ExpectSame(r, RecordNumber(500));

  // Popping everything comes back in reverse order and frees every block.
  Stack_Pop(stack, &r);
  ExpectSame(r, RecordNumber(500));
  EXPECT_EQ(memory.blocksLive(), 3);  // the emptied block is still held
  for (int k = 102; k >= 1; --k) {
    Stack_Pop(stack, &r);
    ExpectSame(r, RecordNumber(k));
    if (k == 102) EXPECT_EQ(memory.blocksLive(), 2);  // released by the pop below it
  }
  EXPECT_EQ(stack->top, nullptr);
  EXPECT_EQ(stack->total, 0);
  EXPECT_EQ(stack->count, 0);
  EXPECT_EQ(memory.blocksLive(), 1);  // only the stack record

  // Reuse after it was emptied.
  r = RecordNumber(7);
  Stack_Push(stack, &r);
  Stack_Top(stack, &r);
  ExpectSame(r, RecordNumber(7));
  Stack_Destroy(stack);
  EXPECT_EQ(memory.allocations(), memory.frees());
  EXPECT_EQ(memory.bytesLive(), 0);
}

TEST(Stack, RandomPushesAndPopsMatchAVectorModel) {
  tolmir_test::CountingMemory memory;
  std::mt19937 gen(5);
  Stack *stack = Stack_Create();
  std::vector<int> model;
  int next = 0;
  for (int round = 0; round < 40; ++round) {
    const int pushes = std::uniform_int_distribution<int>(0, 300)(gen);
    for (int t = 0; t < pushes; ++t) {
      StackRecord r = RecordNumber(++next);
      Stack_Push(stack, &r);
      model.push_back(next);
    }
    const int pops = std::uniform_int_distribution<int>(0, (int)model.size())(gen);
    for (int t = 0; t < pops; ++t) {
      StackRecord r;
      if (t == 0 && !model.empty()) {
        Stack_Top(stack, &r);
        ExpectSame(r, RecordNumber(model.back()));
      }
      Stack_Pop(stack, &r);
      ExpectSame(r, RecordNumber(model.back()));
      model.pop_back();
    }
    ASSERT_EQ(stack->total, (int)model.size());
    // Never more blocks than the records need plus one emptied block.
    const long blocks = memory.blocksLive() - 1;
    EXPECT_LE(blocks, ((long)model.size() + 101) / 102 + 1);
    EXPECT_GE(blocks, ((long)model.size() + 101) / 102);
  }
  Stack_Destroy(stack);  // with records still on it
  EXPECT_EQ(memory.allocations(), memory.frees());
  EXPECT_EQ(memory.bytesLive(), 0);
}

TEST(Stack, DestroyOfAnUnusedStackFreesOnlyTheRecord) {
  tolmir_test::CountingMemory memory;
  Stack_Destroy(Stack_Create());
  Stack_Destroy(nullptr);
  EXPECT_EQ(memory.allocations(), 1);
  EXPECT_EQ(memory.frees(), 1);
}

TEST(Stack, SentinelWithInfiniteBoundsRoundTrips) {
  Stack *stack = Stack_Create();
  StackRecord sentinel = {-1e20, 1e20, -std::numeric_limits<double>::infinity(), -1, -1, -1, -1};
  Stack_Push(stack, &sentinel);
  StackRecord out;
  Stack_Pop(stack, &out);
  ExpectSame(out, sentinel);
  EXPECT_EQ(stack->top, nullptr);
  Stack_Destroy(stack);
}

}  // namespace
