/* Reading an AMPL problem file (stub.nl) through the AMPL Solver Library.

   One ASL record per process, the library's current one; the conversion
   and the callbacks of conversion.h work on it.  ASL ends the process with
   its own message and exit code when a file cannot be opened or is
   malformed.  No ASL header is included here. */
#ifndef TOLMIR_AMPL_AMPL_READER_H
#define TOLMIR_AMPL_AMPL_READER_H

/* Creates ASL's record for the reader with first derivatives and asks for
   the primal start values of the file.  Imported functions are loaded only
   from what the AMPLFUNC environment variable names, never from the
   current folder. */
void AmplReader_Create(void);

/* Sets ASL's import option from AMPLFUNC again (a command-line option -i
   taken by ASL's argument parser does not count). */
void AmplReader_RestrictImports(void);

/* Opens stub.nl and reads its header (ASL's jac0dim); the file stays open
   for AmplReader_Read.  The header's counts are read again from the file's
   text in 64 bits and checked before ASL reads anything more: every count
   fits an int and is not negative, the parts are no more than their wholes
   (nonlinear constraints among the constraints, ...), the Jacobian has no
   more elements than variables times constraints, and every count of items
   that take text of their own in the file (variables, constraints,
   objectives, Jacobian and gradient elements, imported functions, common
   expressions) is no larger than the file's size in bytes.  A header that
   fails ends the process through AmplReader_Reject. */
void AmplReader_OpenHeader(const char *stub);

/* Counts of the header (checked by AmplReader_OpenHeader, so both fit an
   int): equality constraints plus complementarity conditions, and
   variables. */
int AmplReader_HeaderRows(void);
int AmplReader_HeaderColumns(void);

/* Reads the problem with first derivatives; the constant terms of linear
   complementarity constraints stay in their bodies.  The bounds of the
   constraints and of the variables are NaN before the read, so that a file
   without its r or b segment leaves them NaN (the conversion refuses
   them) instead of whatever the heap held. */
void AmplReader_Read(void);

/* A problem file that cannot be used: "Bad problem file <file>: <text>.\n"
   on ASL's standard error stream (text formatted by printf rules), then
   exit code 1.  The file is ASL's name of the problem file, once its
   header is open. */
[[noreturn]] void AmplReader_Reject(const char *format, ...);

/* The AMPL problem as read, for hosts that check an answer against it
   (0-based indices, bounds as ASL gives them, infinite ones infinite). */
int AmplReader_Variables(void);
int AmplReader_Constraints(void);
void AmplReader_VariableBounds(int j, double *lower, double *upper);
void AmplReader_ConstraintBounds(int i, double *lower, double *upper);
/* The variable constraint i complements, or -1. */
int AmplReader_Partner(int i);
/* The constraint bodies at x (AmplReader_Variables values) into c; returns
   the number of evaluation errors. */
int AmplReader_EvaluateConstraints(const double *x, double *c);

/* Reads stub.sol of the problem read with ASL's solution reader: the
   primal values into x (AmplReader_Variables entries) when the file holds
   them (*have set to 1, else 0) and ASL's solve_result into *solveResult.
   Returns the solver's message (ASL's memory), or null when the file
   cannot be read.  ASL's reader keeps a buffer it never frees. */
const char *AmplReader_ReadSolution(double *x, int *have, int *solveResult);

/* Frees ASL's record and everything allocated in it (the conversion's
   lists too) and forgets the conversion; for hosts that read more than one
   problem in a process.  Nothing when no record exists. */
void AmplReader_Free(void);

#endif
