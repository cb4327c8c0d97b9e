// Minor iteration log of Lemke's pivot loop: header and one line per record.
#include "engine/lemke_log.h"

#include "tolmir_output.h"

void Log_MinorHeader(int mode) {
  if (mode == 0) return;
  Output_Printf(mode, "\nMinor Iteration Log\nminor      t          z     w     v   art ckpts  enter    leave\n");
}

void Log_MinorLine(const Log_MinorRecord *record, int mode) {
  if (mode == 0 || record == 0) return;
  Output_Printf(mode, "%5d % .4e %5d %5d %5d %5d %5d %c[%5d] %c[%5d]\n", record->minorIteration, record->t, record->z,
                record->w, record->v, record->artificials, record->checkpoints, record->enteringKind,
                record->enteringIndex, record->leavingKind, record->leavingIndex);
}
