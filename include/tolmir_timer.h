/* Timer service: wall-clock timers behind a replaceable record. */
#ifndef TOLMIR_TIMER_H
#define TOLMIR_TIMER_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* A host clock.  All four members are required; data is passed back as
   their first argument.  Timers are opaque handles of the record. */
typedef struct Timer_Interface {
  void *data;
  void *(*create)(void *data);               /* a new handle */
  void (*destroy)(void *data, void *timer);  /* releases a handle */
  void (*start)(void *data, void *timer);    /* records now as the start */
  double (*query)(void *data, void *timer);  /* seconds since the last start */
} Timer_Interface;

/* A new handle of the installed record; start it before querying it, and
   destroy it through the same record. */
TOLMIR_API void *Timer_Create(void);
TOLMIR_API void Timer_Destroy(void *timer);
/* Starts (or restarts) the timer. */
TOLMIR_API void Timer_Start(void *timer);
/* Seconds since the timer's last start; the timer keeps running.  The
   built-in clock counts whole milliseconds of the monotonic system clock. */
TOLMIR_API double Timer_Query(void *timer);
/* Installs the record by pointer (it must outlive its installation and its
   handles); null or a null member is a fatal misuse. */
TOLMIR_API void Timer_SetInterface(Timer_Interface *iface);
/* Installs the built-in record and returns it. */
TOLMIR_API Timer_Interface *Timer_Default(void);

TOLMIR_END_C

#endif
