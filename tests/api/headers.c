/* Compiled as C against the shared library: the umbrella header and the
   service headers together, and a few calls of each service through the
   exported API.  (Every public header is also compiled on its own by the
   units the build generates next to this program.) */
#include "tolmir.h"
#include "tolmir_error.h"
#include "tolmir_interrupt.h"
#include "tolmir_memory.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_timer.h"

#include <stddef.h>
#include <stdio.h>

int main(void) {
  Error_Interface errorRecord = {NULL, NULL, NULL};
  Memory_Interface *memoryRecord;
  Timer_Interface *timerRecord;
  Interrupt_Interface *interruptRecord;
  Output_Interface *outputRecord;
  Option entry;
  OptionTable table;
  Options *options;
  void *timer;
  void *block;

  (void)errorRecord;
  (void)entry;
  (void)table;
  memoryRecord = Memory_Default();
  timerRecord = Timer_Default();
  interruptRecord = Interrupt_Default();
  outputRecord = Output_Default();
  if (memoryRecord == NULL || timerRecord == NULL || interruptRecord == NULL || outputRecord == NULL) {
    return 1;
  }
  if (sizeof(Option) != 152) return 2;

  block = Memory_Allocate(16);
  Memory_Free(block);
  timer = Timer_Create();
  Timer_Start(timer);
  if (Timer_Query(timer) < 0.0) return 3;
  Timer_Destroy(timer);

  options = Options_Create();
  Options_Default(options);
  if (Options_SetInt(options, "major_iteration_limit", 7) != 0) return 4;
  if (Options_GetInt(options, "major_iteration_limit") != 7) return 5;
  Options_Destroy(options);
  printf("C headers ok\n");
  return 0;
}
