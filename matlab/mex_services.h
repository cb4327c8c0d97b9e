/* The host services of the MEX plug-ins (lcptolmir, mcptolmir): the error
   and memory records that hand the library's fatal errors and allocations
   to the host, the life of one call (its log file, the recovery from a call
   that a host error ended), and the checks of the arguments.

   A host error leaves the call at once, by a non-local exit of the host (a
   long jump or the host's own exception), through every frame of the
   library in between: no such frame owns an object with a destructor, and
   the memory the library took in the call, all of it from mxMalloc, is
   reclaimed by the host.  What the library keeps in process-wide records is
   forgotten before the error is raised, or at the start of the next call
   when the error came from the host itself (an error inside a callback into
   the host).  Every call therefore starts from a clean library state. */
#ifndef TOLMIR_MATLAB_MEX_SERVICES_H
#define TOLMIR_MATLAB_MEX_SERVICES_H

#include "mex.h"

/* ---- Error and memory services -------------------------------------------- */

/* Installs the error record {null, Mex_Error, null}: every Error of the
   library ends the host call with the library's message; Warning only
   prints. */
void Mex_SetErrorInterface(void);
/* Installs the memory record {null, Mex_Allocate, Mex_Allocate, Mex_Free,
   Mex_Free}: ordinary and factor storage alike come from the host. */
void Mex_SetMemoryInterface(void);
/* The error member: ends the call as Mex_Fail does, with the message as the
   host's error text.  Does not return. */
void Mex_Error(void *data, const char *message);
/* Installs the interrupt record that asks the host whether the user
   interrupted (Octave's own count of pending interrupts; on another host the
   library's built-in signal handler): Ctrl-C ends a solve with the
   user-interrupt outcome and the call returns its results; interrupt_limit
   interrupts pending at one check end the call with the host error "User
   termination.".  An interrupt that ended a solve is consumed. */
void Mex_SetInterruptInterface(void);
/* mxMalloc(size): null when the host refuses (the library then raises its
   "allocation failed" Error).  The block lives until Mex_Free or the end of
   the host call. */
void *Mex_Allocate(void *data, unsigned int size);
/* mxFree(p). */
void Mex_Free(void *data, void *p);

/* ---- One call ------------------------------------------------------------- */

/* First action of every call of plug-in `name` (static text, used in its
   warnings; the host names the plug-in in its errors itself): when the previous call was ended by a host error,
   forgets what it left in the library and closes its log; then installs the
   error, memory and interrupt services. */
void Mex_BeginCall(const char *name);
/* Creates "logfile.tmp" in the current folder (emptied when it exists) and
   makes it the log stream.  When it cannot be created the call goes on
   without a log and says so with a host warning. */
void Mex_OpenLog(void);
/* Last action of a call that returns normally: the log is closed and the
   log stream turned off. */
void Mex_EndCall(void);
/* Ends the call with a host error whose text is the formatted message (cut
   at 1023 characters): the log is closed, the library's process-wide work
   records are forgotten (the host reclaims their memory), the interrupt
   detection is disarmed, then the host error is raised.  Never returns. */
void Mex_Fail(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((noreturn, format(printf, 1, 2)))
#endif
    ;

/* Calls the host function `name` as mexCallMATLAB does.  When the host
   ends the call by an error inside that function and does so by a C++
   exception (Octave), the call is released on the way out (log closed,
   library state forgotten) and the error goes on to the caller; on a host
   that leaves by a long jump the next call releases it instead.  While the
   host function runs, a call of the same plug-in from inside it is refused
   with a host error (Octave): it would overwrite the running call's state.
   With Ctrl-C inside the host function (Octave ends the function) the
   results are all null and the return is MEX_CALL_INTERRUPTED; the
   interrupt stays pending for the solve's next interrupt check. */
enum { MEX_CALL_INTERRUPTED = -1 };
int Mex_CallHost(int nout, mxArray *out[], int nin, mxArray *in[], const char *name);

/* ---- Argument checks (each failure is a Mex_Fail naming the argument) ----- */

/* Argument `what` as a count: a real numeric, non-sparse scalar whose value
   is finite, integral and within [0, max].  Returns the value. */
double Mex_GetCount(const mxArray *a, const char *what, double max);
/* Argument `what` as a real double, non-sparse array of at least n elements
   (its shape is not looked at).  Returns its data (read only). */
const double *Mex_GetVector(const mxArray *a, const char *what, int n);
/* Argument `what` as a real double sparse n by n matrix. */
void Mex_CheckSparse(const mxArray *a, const char *what, int n);
/* A real n by 1 result holding the n values of data. */
mxArray *Mex_ColumnResult(const double *data, int n);
/* A real 1 by 1 result holding value. */
mxArray *Mex_ScalarResult(double value);

/* ---- The steps both plug-ins share ---------------------------------------- */

struct Options;
struct MCP;

/* Arguments 1 to 5 of both plug-ins, checked: n, the estimate nnz of the
   Jacobian's elements, the start z and the bounds l, u (n elements each at
   least; the data of the caller's arrays, read only). */
typedef struct Mex_Arguments {
  int n;
  double nnz;
  const double *z;
  const double *l;
  const double *u;
} Mex_Arguments;

/* The start of a call of plug-in `name` that takes minInputs to
   minInputs + 1 arguments and 2 to 5 results: Mex_BeginCall, Mex_OpenLog,
   an option set with the solver's groups at their defaults, the count
   checks ("Not enough input arguments.", "Not enough output arguments.",
   too many of either), then arguments 1 to 5 into *args.  Returns the
   option set (destroyed by Mex_FinishCall). */
struct Options *Mex_StartCall(const char *name, int nlhs, int nrhs, const mxArray *prhs[], int minInputs,
                              Mex_Arguments *args);
/* Prints the banner line "<version>: Matlab Link" (log and status), then:
   for n = 0 the degenerate-model exit line and returns 1 (solved, nothing to
   do); when the capacity d = min(n * n, nnz), computed in double, exceeds
   2147483647 the model-too-large exit line and returns 0 (not solved);
   otherwise the size line with n, d and the density, stores d (raised to 1
   when 0) in *capacity and returns -1: go on and solve. */
int Mex_ReportSize(int n, double nnz, int *capacity);
/* Solves mcp (its callbacks installed): with a start vector (n doubles,
   read only, or null) the four settings presolve no, crash_method none,
   crash_perturb no and lemke_start first and the vector as Lemke's start;
   then "tolmir.opt" from the current folder when present (it can change
   those settings), the option listing, and Tolmir_Solve with output mode 7
   and the start controls 1 and 1.  The start vector is not kept beyond the
   solve.  Returns the TerminationCode. */
int Mex_Solve(struct MCP *mcp, struct Options *options, const double *start);
/* The end of a call that returns normally: the timer and the option set
   destroyed, then Mex_EndCall. */
void Mex_FinishCall(struct Options *options, void *timer);

#endif
