// Undo stack: records in a chain of fixed-size blocks.
#include "core/stack.h"

#include <stddef.h>

#include "core/memory.h"

// Keeps records in linked blocks, where count is the fill of the top block and total spans the
// whole chain. Push links a new block when the top is full, and pop releases an emptied block only
// when it has to read below it. That delay avoids repeated allocation when pushes and pops
// alternate at a block boundary.
static_assert(sizeof(StackRecord) == 40, "an undo record is 40 bytes");
static_assert(sizeof(StackBlock) <= STACK_BLOCK_BYTES, "a block fits its allocation");

namespace {

StackBlock *NewBlock(StackBlock *previous) {
  StackBlock *block = (StackBlock *)Memory_AllocateArray(1, STACK_BLOCK_BYTES);
  block->previous = previous;
  return block;
}

}  // namespace

extern "C" {

Stack *Stack_Create(void) {
  Stack *stack = (Stack *)Memory_AllocateArray(1, sizeof(Stack));
  stack->top = NULL;
  stack->total = 0;
  stack->count = 0;
  return stack;
}

void Stack_Destroy(Stack *stack) {
  if (stack == NULL) return;
  StackBlock *block = stack->top;
  while (block != NULL) {
    StackBlock *below = block->previous;
    Memory_Free(block);
    block = below;
  }
  Memory_Free(stack);
}

void Stack_Push(Stack *stack, const StackRecord *record) {
  if (stack->top == NULL) {
    stack->top = NewBlock(NULL);
    stack->total = 0;
    stack->count = 0;
  } else if (stack->count > STACK_BLOCK_RECORDS - 1) {
    // The 103rd record lands here and becomes slot 0 of the new block.
    stack->top = NewBlock(stack->top);
    stack->count = 0;
  }
  stack->top->records[stack->count] = *record;
  stack->count += 1;
  stack->total += 1;
}

void Stack_Pop(Stack *stack, StackRecord *record) {
  stack->total -= 1;
  stack->count -= 1;
  // Count reaches -1 only when the top block was already empty.
  if (stack->count < 0) {
    // The top block was emptied by earlier pops: release it and continue in
    // the full block below.
    StackBlock *below = stack->top->previous;
    Memory_Free(stack->top);
    stack->top = below;
    stack->count = STACK_BLOCK_RECORDS - 1;
  }
  *record = stack->top->records[stack->count];
  // The last record sat in the bottom block, so one free releases the whole chain.
  if (stack->total == 0) {
    Memory_Free(stack->top);
    stack->top = NULL;
    stack->count = 0;
  }
}

void Stack_Top(const Stack *stack, StackRecord *record) {
  // An empty top block means the newest record is the last slot below.
  if (stack->count > 0) {
    *record = stack->top->records[stack->count - 1];
  } else {
    *record = stack->top->previous->records[STACK_BLOCK_RECORDS - 1];
  }
}

}  // extern "C"
