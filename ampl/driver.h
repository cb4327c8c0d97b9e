/* The AMPL driver program: reads stub.nl, turns it into a square MCP
   (conversion.h), solves it and writes stub.sol with the solution, a
   message and an AMPL solve-result code.  No ASL header is included here. */
#ifndef TOLMIR_AMPL_DRIVER_H
#define TOLMIR_AMPL_DRIVER_H

#include <string>
#include <vector>

#include "tolmir_solver.h"

/* The program's main sequence with the command-line arguments (argv[0]
   the program name).  Returns 0 after a run that wrote its result;
   failures end the process: 1 no stub name, nonsquare or side-inequality
   report with quitting on standard error; 2 bad keyword or value, log or
   status file that cannot be created; 9 a callback called with a wrong
   size; ASL's own codes for unreadable or malformed problem files. */
int Driver_Main(int argc, char **argv);

/* One row of the result table. */
typedef struct DriverResult {
  const char *text;
  TerminationCode code;
  int solveResult; /* AMPL solve_result */
} DriverResult;

/* Writes into buf (at least 1024 bytes) the solution message for a solve
   that returned code: "<banner>: <text of the code's row>" or "Unexpected
   return code <code>", then the iteration, pivot and evaluation counts of
   info.  Returns the solve_result of the row (500 for a code without one). */
int Driver_SolutionMessage(char *buf, const char *banner, TerminationCode code, const Information *info);

/* Rewrites solver options in the blank form "name value" into
   "name=value" when name is not one of the driver's own keywords (those
   keep ASL's handling), so that ASL hands them to the options as one
   assignment.  Each element is one command-line argument (or the whole
   text of the environment variable); tokens are separated by blanks and a
   pair may span two elements.  A token with '=' or starting with '-' stays
   as it is, and so does a name followed by nothing, by a token with '=',
   by a driver keyword or by a token starting with '-'.  Returns the
   elements with their tokens joined by one blank; elements left empty by
   a join are dropped. */
std::vector<std::string> Driver_JoinBlankAssignments(const std::vector<std::string> &elements);

#endif
