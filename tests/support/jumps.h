// Test support for non-local exits: runs a call with a jump buffer
// registered and reports which jump, if any, left it.
#ifndef TOLMIR_TESTS_SUPPORT_JUMPS_H
#define TOLMIR_TESTS_SUPPORT_JUMPS_H

#include <setjmp.h>

#include "core/interrupt.h"

namespace tolmir_test {

// Runs call() with *target registered as the jump buffer of the checks and
// returns the value of the jump that left it (1 an interrupt,
// INTERRUPT_DEADLINE_JUMP a passed deadline), or 0 when it returned.  The
// buffer stays registered.  call must leave no object with a destructor in
// the frames a jump skips.
template <class Call>
int JumpValueOf(jmp_buf *target, Call &&call) {
  Interrupt_SetJump(target);
  switch (setjmp(*target)) {
    case 0:
      break;
    case INTERRUPT_DEADLINE_JUMP:
      return INTERRUPT_DEADLINE_JUMP;
    default:
      return 1;
  }
  call();
  return 0;
}

}  // namespace tolmir_test

#endif
