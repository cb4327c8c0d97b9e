/* Undo stack of the presolve: a last-in first-out store of fixed-size
   records kept in a chain of 4096-byte blocks of 102 records each, so that
   it grows without copying what it already holds.  Records are copied by
   value in both directions; the stack never keeps a caller's pointer. */
#ifndef TOLMIR_CORE_STACK_H
#define TOLMIR_CORE_STACK_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* One undo step (40 bytes).  The meaning of each type belongs to the
   presolve; type -1 marks the sentinel pushed before the first step (row,
   column and group -1, lower = -infinity option, upper = +infinity option). */
typedef struct StackRecord {
  double lower;  /* a lower bound saved by the step */
  double upper;  /* an upper bound saved by the step */
  double value;  /* a value saved by the step */
  int row;       /* row (equation) index of the step */
  int column;    /* column (variable) index of the step */
  int group;     /* presolve pass that pushed the record */
  int type;      /* kind of step; -1 is the sentinel */
} StackRecord;

enum {
  STACK_BLOCK_BYTES = 4096,  /* bytes of one block allocation */
  STACK_BLOCK_RECORDS = 102  /* records per block */
};

/* One block: the link to the block below, then the record slots. */
typedef struct StackBlock {
  struct StackBlock *previous;              /* block below, null for the first */
  StackRecord records[STACK_BLOCK_RECORDS]; /* slots 0 .. 101 */
} StackBlock;

typedef struct Stack {
  StackBlock *top; /* most recent block, null while the stack has no block */
  int total;       /* records on the stack */
  int count;       /* records in use in the top block, 0 .. 102 */
} Stack;

/* New empty stack (no block), owned by the caller. */
Stack *Stack_Create(void);
/* Frees every block along the links, then the stack.  Null is ignored. */
void Stack_Destroy(Stack *stack);
/* Copies *record onto the top.  The first push and a push onto a full top
   block (102 records) allocate a new block linked to the current top; a
   block left empty by a pop is reused. */
void Stack_Push(Stack *stack, const StackRecord *record);
/* Copies the top record into *record and removes it.  The stack must not be
   empty (not tested).  A block emptied by a pop stays allocated until the
   next pop reaches below it; popping the last record frees the last block. */
void Stack_Pop(Stack *stack, StackRecord *record);
/* Copies the top record into *record without removing it; the stack must
   not be empty (not tested). */
void Stack_Top(const Stack *stack, StackRecord *record);

TOLMIR_END_C

#endif
