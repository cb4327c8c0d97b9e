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
jmp_buf *Interrupt_GetJump(void);
void Interrupt_Disable(void);
void Interrupt_Enable(void);
/* After a non-local exit out of a solve: no jump target, detection disarmed
   through the current record (the built-in one reinstates the disposition
   it replaced), no disposition kept for Interrupt_Enable. */
void Interrupt_Abandon(void);

TOLMIR_END_C

#endif
