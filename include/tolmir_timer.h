/* Timer service: wall-clock timers behind a replaceable record. */
#ifndef TOLMIR_TIMER_H
#define TOLMIR_TIMER_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct Timer_Interface {
  void *data;
  void *(*create)(void *data);
  void (*destroy)(void *data, void *timer);
  void (*start)(void *data, void *timer);
  double (*query)(void *data, void *timer);
} Timer_Interface;

TOLMIR_API void *Timer_Create(void);
TOLMIR_API void Timer_Destroy(void *timer);
TOLMIR_API void Timer_Start(void *timer);
/* Seconds since the timer's last start. */
TOLMIR_API double Timer_Query(void *timer);
TOLMIR_API void Timer_SetInterface(Timer_Interface *iface);
TOLMIR_API Timer_Interface *Timer_Default(void);

TOLMIR_END_C

#endif
