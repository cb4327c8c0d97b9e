/* Major iteration log, crash log and solve statistics.

   Each log has a header function and a line function that formats one
   record; the callers fill the records and choose the OutputMode (bits 1
   log, 2 status, 4 listing; mode 0 prints nothing) and how often a line is
   printed.  Everything goes through Output_Printf.  The minor iteration log
   of Lemke's pivot loop is in engine/lemke_log.h. */
#ifndef TOLMIR_ENGINE_SOLVER_LOG_H
#define TOLMIR_ENGINE_SOLVER_LOG_H

#include "tolmir_solver.h"

TOLMIR_BEGIN_C

/* One line of the major iteration log (filled by the solve driver and the
   restarts). */
typedef struct Log_MajorRecord {
  int major;               /* major iteration number */
  int minor;               /* pivots of the iteration's (last) Lemke run */
  int functionEvaluations; /* the solve's count so far */
  int gradientEvaluations; /* the solve's count so far */
  double step;             /* length of the accepted step */
  char lemkeLetter;        /* outcome of the Lemke run (Log_LemkeLetter) */
  char stepLetter;         /* kind of step; 'I' initial line, 'R' restart line */
  double proximal;         /* current proximal_perturbation */
  double residual;         /* residual (two-norm) */
  double infinityNorm;     /* largest residual component */
  char label[256];         /* name of the constraint with that component */
} Log_MajorRecord;

/* One line of the crash log (filled by the crash phase). */
typedef struct Log_CrashRecord {
  int major;               /* crash iteration; 0 for the first line */
  int functionEvaluations;
  double step;
  double proximal;
  double residual;
  int diff;                /* basis changes of the step */
  int size;                /* size of the reduced system */
  char label[256];
} Log_CrashRecord;

/* Letter of a Lemke_Status: 1 'S', 3 'R', 4 'N', 5 'C', 6 'T', 7 'I',
   8 't', 10 'E', any other 'O'. */
char Log_LemkeLetter(int status);
/* Letter of a stabilization result: 0 'D' when basisStartUsed is nonzero,
   else 'L'; 1 'O'; 2 'M'; 3 'B'; 4 'W'; 5 'G'; any other 'U'. */
char Log_StepLetter(int result, int basisStartUsed);

/* "\nMajor Iteration Log\n" and the column line. */
void Log_MajorHeader(int mode);
/* One major line; for step letters 'I' and 'R' the step and the Lemke
   letter are left out.  The label is cut to 15 characters. */
void Log_MajorLine(const Log_MajorRecord *record, int mode);
/* "\nCrash Log\n" and the column line. */
void Log_CrashHeader(int mode);
/* One crash line; with major 0 the diff, size and step columns are blank.
   The label is cut to 23 characters. */
void Log_CrashLine(const Log_CrashRecord *record, int mode);

/* The 10-line statistics block of a solve from the Information fields:
   major, minor iterations, restarts, crash iterations, gradient steps,
   function and gradient evaluations, basis time, total time, residual. */
void Tolmir_DisplayStatistics(int mode, const Information *info);

TOLMIR_END_C

#endif
