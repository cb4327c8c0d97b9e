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
   for AmplReader_Read. */
void AmplReader_OpenHeader(const char *stub);

/* Counts of the header: equality constraints plus complementarity
   conditions, and variables. */
int AmplReader_HeaderRows(void);
int AmplReader_HeaderColumns(void);

/* Reads the problem with first derivatives; the constant terms of linear
   complementarity constraints stay in their bodies. */
void AmplReader_Read(void);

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
