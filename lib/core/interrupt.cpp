// Interrupt service: the built-in record catches the interrupt signal during
// a solve and counts it; interrupt checks in the solving thread jump to the
// registered buffer (or end the run once too many interrupts arrived).
//
// The signal handler touches only the flag, the count and the signal's
// disposition; printing, Error and the jump happen in the checks.
#include "core/interrupt.h"

#include <signal.h>
#include <stddef.h>

#include "core/error.h"
#include "core/general_options.h"

// State of the built-in record, written by the handler.
static volatile sig_atomic_t interruptFlag = 0;
static volatile sig_atomic_t interruptCount = 0;

// Disposition found by Interrupt_DefaultSet, reinstated by the restore.
static struct sigaction interruptSaved;
static int interruptSavedValid = 0;

// Disposition saved by Interrupt_Disable for Interrupt_Enable.
static struct sigaction disableSaved;
static int disableSavedValid = 0;

// The registered jump buffer; null when none.
static jmp_buf *interruptJump = NULL;
// The value of the last jump to it.
static int interruptJumpValue = 0;

// The running solve's deadline test (null when none) and the count of the
// kernels' checks since it was installed.
static int (*interruptDeadline)(void) = NULL;
static unsigned long deadlineCalls = 0;

static void Interrupt_SignalHandler(int signalNumber);

// Installs handler for the interrupt signal; old receives the replaced
// disposition when it is not null.  System calls of the host (for instance
// reads inside its callbacks) are restarted after the handler, not failed.
static void InstallHandler(void (*handler)(int), struct sigaction *old) {
  struct sigaction action;
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, old);
}

// The handler: ignores the signal while it runs, sets the flag, counts, and
// installs itself again.  Only async-signal-safe operations.
static void Interrupt_SignalHandler(int signalNumber) {
  (void)signalNumber;
  InstallHandler(SIG_IGN, NULL);
  interruptFlag = 1;
  interruptCount = interruptCount + 1;
  InstallHandler(Interrupt_SignalHandler, NULL);
}

// Arms detection: clears flag and count and installs the handler, keeping
// the disposition it replaces.
static void Interrupt_DefaultSet(void *data) {
  (void)data;
  interruptFlag = 0;
  interruptCount = 0;
  InstallHandler(Interrupt_SignalHandler, &interruptSaved);
  interruptSavedValid = 1;
}

// Disarms detection: reinstates the disposition found by the last set.
static void Interrupt_DefaultRestore(void *data) {
  (void)data;
  if (interruptSavedValid) {
    sigaction(SIGINT, &interruptSaved, NULL);
    interruptSavedValid = 0;
  }
}

// Returns the flag; once at least one interrupt arrived and the count has
// reached interrupt_limit, ends the run with "User termination." instead.
static int Interrupt_DefaultCheck(void *data) {
  (void)data;
  int count = interruptCount;
  if (count > 0 && count >= GeneralOptions[OPT_INTERRUPT_LIMIT].intValue) {
    Error("User termination.\n");
  }
  return interruptFlag;
}

static Interrupt_Interface interruptDefault = {NULL, Interrupt_DefaultSet, Interrupt_DefaultRestore,
                                               Interrupt_DefaultCheck};
static Interrupt_Interface *interruptCurrent = &interruptDefault;

// Installs iface by pointer; set, restore and check are required.
extern "C" void Interrupt_SetInterface(Interrupt_Interface *iface) {
  if (iface == NULL || iface->set == NULL || iface->restore == NULL || iface->check == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "Interrupt", 183, "SetInterface", "null element");
  }
  Error_Recover();
  interruptCurrent = iface;
}

extern "C" Interrupt_Interface *Interrupt_Default(void) {
  Error_Recover();
  interruptCurrent = &interruptDefault;
  return interruptCurrent;
}

// Whether the current record's set has been called without its restore.
static int interruptArmed = 0;

extern "C" void Interrupt_Set(void) {
  interruptArmed = 1;
  interruptCurrent->set(interruptCurrent->data);
}

extern "C" void Interrupt_Restore(void) {
  interruptArmed = 0;
  interruptCurrent->restore(interruptCurrent->data);
}

// Jumps to the registered buffer with value, recording it first.
[[noreturn]] static void JumpWith(int value) {
  interruptJumpValue = value;
  longjmp(*interruptJump, value);
}

// 0 when no interrupt arrived.  Otherwise jumps to the registered buffer with
// the value 1 (does not return), or returns 1 when none is registered.
extern "C" int Interrupt_Check(void) {
  if (interruptCurrent->check(interruptCurrent->data) == 0) return 0;
  if (interruptJump != NULL) JumpWith(1);
  return 1;
}

// The check of the sparse LU kernels: jumps like Interrupt_Check when a
// buffer is registered; otherwise stores 1 (interrupt) or 0 in *status.
// Returns the value of the record's check.
extern "C" int Interrupt_CheckStatus(int *status) {
  int interrupted = interruptCurrent->check(interruptCurrent->data);
  if (interrupted != 0) {
    if (interruptJump != NULL) JumpWith(1);
    *status = 1;
  } else {
    *status = 0;
  }
  return interrupted;
}

extern "C" void Interrupt_SetDeadline(int (*passed)(void)) {
  interruptDeadline = passed;
  deadlineCalls = 0;
}

// The check of Interrupt_CheckStatus (its status ignored), then, when a
// deadline and a buffer are in place and askDeadline is set, the deadline.
static void CheckBoth(int askDeadline) {
  int status = 0;
  Interrupt_CheckStatus(&status);
  if (askDeadline && interruptDeadline != NULL && interruptJump != NULL && interruptDeadline() != 0) {
    JumpWith(INTERRUPT_DEADLINE_JUMP);
  }
}

// The deadline is asked on every INTERRUPT_DEADLINE_STRIDE-th call only: the
// factorization checks at every pivot step, and a host clock may cost a
// system call.
extern "C" void Interrupt_CheckDeadline(void) {
  CheckBoth(interruptDeadline != NULL && interruptJump != NULL &&
            ++deadlineCalls % INTERRUPT_DEADLINE_STRIDE == 0);
}

extern "C" void Interrupt_CheckDeadlineNow(void) { CheckBoth(1); }

extern "C" int Interrupt_JumpValue(void) { return interruptJumpValue; }

// Registers buffer as the jump target of the checks; null means none.
extern "C" void Interrupt_SetJump(jmp_buf *buffer) { interruptJump = buffer; }

extern "C" jmp_buf *Interrupt_GetJump(void) { return interruptJump; }

extern "C" void Interrupt_Abandon(void) {
  interruptJump = NULL;
  interruptDeadline = NULL;
  disableSavedValid = 0;
  if (interruptArmed) Interrupt_Restore();
}

// Ignores the interrupt signal and saves the disposition it replaces (one
// saved disposition; calls do not nest).
extern "C" void Interrupt_Disable(void) {
  InstallHandler(SIG_IGN, &disableSaved);
  disableSavedValid = 1;
}

// Reinstates the disposition saved by the last Interrupt_Disable; nothing
// when none was saved.
extern "C" void Interrupt_Enable(void) {
  if (disableSavedValid) sigaction(SIGINT, &disableSaved, NULL);
}
