/* Minor iteration log of Lemke's pivot loop. */
#ifndef TOLMIR_ENGINE_LEMKE_LOG_H
#define TOLMIR_ENGINE_LEMKE_LOG_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* One line of the minor iteration log. */
typedef struct Log_MinorRecord {
  int minorIteration;
  int z;
  int w;
  int v;
  int artificials;
  int checkpoints;
  char enteringKind;
  char leavingKind;
  int enteringIndex;
  int leavingIndex;
  double t;
} Log_MinorRecord;

/* Prints the header of the minor iteration log with the mode (0: nothing). */
void Log_MinorHeader(int mode);
/* Prints one line of the minor iteration log with the mode. */
void Log_MinorLine(const Log_MinorRecord *record, int mode);

TOLMIR_END_C

#endif
