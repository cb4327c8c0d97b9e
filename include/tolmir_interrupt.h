/* Interrupt service: the replaceable detection of user interrupts. */
#ifndef TOLMIR_INTERRUPT_H
#define TOLMIR_INTERRUPT_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* The detection of user interrupts; data is the only argument of every
   member, and all three are required. */
typedef struct Interrupt_Interface {
  void *data;
  void (*set)(void *data);     /* arms detection at the start of a solve */
  void (*restore)(void *data); /* disarms it at the end */
  int (*check)(void *data);    /* nonzero once an interrupt was received */
} Interrupt_Interface;

/* Installs the record by pointer (it must outlive its installation); null or
   a null member is a fatal misuse. */
TOLMIR_API void Interrupt_SetInterface(Interrupt_Interface *iface);
/* Installs the built-in record, which catches the interrupt signal during a
   solve and counts it, and returns it. */
TOLMIR_API Interrupt_Interface *Interrupt_Default(void);

TOLMIR_END_C

#endif
