// Major iteration log, crash log and the statistics block of a solve.
#include "engine/solver_log.h"

#include "tolmir_output.h"

// Turns the progress of a solve into text. Status and result codes become single letters, which
// callers store in a record together with the counts and norms, and the line functions print that
// record under the columns of the matching header. No state is kept between calls, so the caller
// must print a header before its lines. Mode 0 or a null record prints nothing.
char Log_LemkeLetter(int status) {
  switch (status) {
    case 1: return 'S';
    case 3: return 'R';
    case 4: return 'N';
    case 5: return 'C';
    case 6: return 'T';
    case 7: return 'I';
    case 8: return 't';
    case 10: return 'E';
    default: return 'O';
  }
}

// Never returns 'I' or 'R', which Log_MajorLine takes as initial and restart lines; a new letter
// must avoid both, or its line would lose the step.
char Log_StepLetter(int result, int basisStartUsed) {
  switch (result) {
    case 0: return basisStartUsed ? 'D' : 'L';
    case 1: return 'O';
    case 2: return 'M';
    case 3: return 'B';
    case 4: return 'W';
    case 5: return 'G';
    default: return 'U';
  }
}

void Log_MajorHeader(int mode) {
  if (mode == 0) return;
  Output_Printf(mode,
                "\nMajor Iteration Log\n"
                "major minor  func  grad  residual    step  type prox    inorm  (label)\n");
}

void Log_MajorLine(const Log_MajorRecord *r, int mode) {
  if (mode == 0 || r == 0) return;
  // Tests stepLetter alone: 'I' and 'R' are also valid Lemke letters and mean something else
  // there.
  if (r->stepLetter == 'I' || r->stepLetter == 'R') {
    // The 11 blanks replace a space, the 8-character step, a space and the Lemke letter, keeping
    // the step letter in its column.
    Output_Printf(mode, "%5d %5d %5d %5d %.4e           %c %.1e %.1e (%.15s)\n", r->major, r->minor,
                  r->functionEvaluations, r->gradientEvaluations, r->residual, r->stepLetter, r->proximal,
                  r->infinityNorm, r->label);
  } else {
    Output_Printf(mode, "%5d %5d %5d %5d %.4e % .1e %c%c %.1e %.1e (%.15s)\n", r->major, r->minor,
                  r->functionEvaluations, r->gradientEvaluations, r->residual, r->step, r->lemkeLetter,
                  r->stepLetter, r->proximal, r->infinityNorm, r->label);
  }
}

void Log_CrashHeader(int mode) {
  if (mode == 0) return;
  Output_Printf(mode,
                "\nCrash Log\n"
                "major  func  diff  size  residual    step       prox   (label)\n");
}

void Log_CrashLine(const Log_CrashRecord *r, int mode) {
  if (mode == 0 || r == 0) return;
  // The first line has no step behind it, so blanks of equal width stand for the missing columns.
  if (r->major == 0) {
    Output_Printf(mode, "%5d %5d             %.4e             %.1e (%.23s)\n", 0, r->functionEvaluations,
                  r->residual, r->proximal, r->label);
  } else {
    Output_Printf(mode, "%5d %5d %5d %5d %.4e % .1e    %.1e (%.23s)\n", r->major, r->functionEvaluations,
                  r->diff, r->size, r->residual, r->step, r->proximal, r->label);
  }
}

// Labels are padded with dots to 24 characters so that the values line up.
void Tolmir_DisplayStatistics(int mode, const Information *info) {
  if (mode == 0 || info == 0) return;
  Output_Printf(mode, "\nMajor Iterations. . . . %d\n", info->majorIterations);
  Output_Printf(mode, "Minor Iterations. . . . %d\n", info->minorIterations);
  Output_Printf(mode, "Restarts. . . . . . . . %d\n", info->restarts);
  Output_Printf(mode, "Crash Iterations. . . . %d\n", info->crashIterations);
  Output_Printf(mode, "Gradient Steps. . . . . %d\n", info->gradientSteps);
  Output_Printf(mode, "Function Evaluations. . %d\n", info->functionEvaluations);
  Output_Printf(mode, "Gradient Evaluations. . %d\n", info->gradientEvaluations);
  Output_Printf(mode, "Basis Time. . . . . . . %f\n", info->basisSeconds);
  Output_Printf(mode, "Total Time. . . . . . . %f\n", info->seconds);
  Output_Printf(mode, "Residual. . . . . . . . %e\n", info->residual);
}
