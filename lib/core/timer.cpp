// Timer service: wall-clock timers behind a replaceable Timer_Interface.  The
// built-in timer keeps the monotonic clock in whole milliseconds at its last
// start in an 8-byte block of the memory service.
#include "tolmir_timer.h"

#include <stdint.h>
#include <time.h>

#include "core/error.h"
#include "tolmir_memory.h"

// Milliseconds of the system's monotonic clock.
static uint64_t TickCount(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000u + (uint64_t)(now.tv_nsec / 1000000);
}

// A new 8-byte handle that holds no start yet (allocation failure ends in
// the memory service's Error).
static void *Timer_DefaultCreate(void *data) {
  (void)data;
  uint64_t *timer = (uint64_t *)Memory_Allocate(sizeof(uint64_t));
  *timer = 0;
  return timer;
}

static void Timer_DefaultDestroy(void *data, void *timer) {
  (void)data;
  Memory_Free(timer);
}

static void Timer_DefaultStart(void *data, void *timer) {
  (void)data;
  *(uint64_t *)timer = TickCount();
}

// Seconds since the last start: the unsigned 64-bit difference of the
// millisecond counts, divided by 1000.
static double Timer_DefaultQuery(void *data, void *timer) {
  (void)data;
  uint64_t elapsed = TickCount() - *(const uint64_t *)timer;
  return (double)elapsed / 1000.0;
}

static Timer_Interface timerDefault = {NULL, Timer_DefaultCreate, Timer_DefaultDestroy,
                                       Timer_DefaultStart, Timer_DefaultQuery};
static Timer_Interface *timerCurrent = &timerDefault;

// Returns a new handle from the installed record; start it before querying.
extern "C" void *Timer_Create(void) { return timerCurrent->create(timerCurrent->data); }
// Releases a handle through the record that made it.
extern "C" void Timer_Destroy(void *timer) { timerCurrent->destroy(timerCurrent->data, timer); }
// Records now as the handle's start (restarts a running timer).
extern "C" void Timer_Start(void *timer) { timerCurrent->start(timerCurrent->data, timer); }
// Seconds since the handle's last start; does not change the timer.
extern "C" double Timer_Query(void *timer) { return timerCurrent->query(timerCurrent->data, timer); }

// Installs iface by pointer; all four function members are required.
extern "C" void Timer_SetInterface(Timer_Interface *iface) {
  if (iface == NULL || iface->create == NULL || iface->destroy == NULL || iface->start == NULL ||
      iface->query == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "Timer", 281, "SetInterface", "null element");
  }
  Error_Recover();  // timers of an abandoned solve go back to the record that made them
  timerCurrent = iface;
}

extern "C" Timer_Interface *Timer_Default(void) {
  Error_Recover();
  timerCurrent = &timerDefault;
  return timerCurrent;
}
