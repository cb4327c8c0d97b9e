/* Internal part of the interrupt service: checks and jump registration. */
#ifndef TOLMIR_CORE_INTERRUPT_H
#define TOLMIR_CORE_INTERRUPT_H

#include <setjmp.h>
#include "tolmir_interrupt.h"

TOLMIR_BEGIN_C

void Interrupt_Set(void);
void Interrupt_Restore(void);
/* 0 when no interrupt arrived; otherwise jumps to the registered buffer with
   value 1, or returns 1 when none is registered. */
int Interrupt_Check(void);
/* The form used by the sparse LU kernels: stores 0 or 1 in *status (jumps
   instead when a buffer is registered); returns the check's value. */
int Interrupt_CheckStatus(int *status);
void Interrupt_SetJump(jmp_buf *buffer);
/* Value of the jump a check makes once the running solve's deadline has
   passed (an interrupt jumps with 1). */
#define INTERRUPT_DEADLINE_JUMP 2
/* Installs the deadline of the running solve: passed() returns nonzero once
   the solve's time limit has passed; null removes it.  The solve driver
   installs it only while a jump buffer of its own is registered. */
void Interrupt_SetDeadline(int (*passed)(void));
/* The check of the long kernels (the sparse factorizations): first the
   check of Interrupt_CheckStatus (its status ignored); then, on every
   INTERRUPT_DEADLINE_STRIDE-th call, when a deadline is installed and has
   passed and a buffer is registered, a jump to it with
   INTERRUPT_DEADLINE_JUMP.  Without a buffer the deadline is ignored. */
#define INTERRUPT_DEADLINE_STRIDE 32
void Interrupt_CheckDeadline(void);
/* The same check asking the deadline at every call: for steps that each
   cost far more than a clock reading (a column of the dense
   factorization). */
void Interrupt_CheckDeadlineNow(void);
/* The value of the last jump a check made (1 or INTERRUPT_DEADLINE_JUMP),
   for a jump target that handles both or passes the jump on; 0 before the
   first jump. */
int Interrupt_JumpValue(void);
jmp_buf *Interrupt_GetJump(void);
void Interrupt_Disable(void);
void Interrupt_Enable(void);
/* After a non-local exit out of a solve: no jump target, no disposition
   kept for Interrupt_Enable, no deadline, and detection disarmed through
   the current record when a set is still without its restore (the built-in
   record reinstates the disposition it replaced).  A second call does
   nothing more. */
void Interrupt_Abandon(void);

TOLMIR_END_C

#endif
