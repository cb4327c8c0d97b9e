// The host services of the MEX plug-ins: error and memory records, the life
// of one call and the argument checks.  No function here owns an object with
// a destructor: Mex_Fail and the host's own errors leave by a non-local exit.
#include "mex_services.h"

#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#if defined(_WIN32)
#include <io.h>
#define unlink _unlink
#else
#include <unistd.h>
#endif

#include <cmath>

#if defined(HAVE_OCTAVE)
#include <quit.h>
#endif

#include "core/general_options.h"
#include "engine/lemke.h"
#include "engine/solver.h"
#include "tolmir_error.h"
#include "tolmir_interrupt.h"
#include "tolmir_mcp.h"
#include "tolmir_memory.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"
#include "tolmir_timer.h"

static Error_Interface mexErrorRecord = {NULL, Mex_Error, NULL};
static Memory_Interface mexMemoryRecord = {NULL, Mex_Allocate, Mex_Allocate, Mex_Free, Mex_Free};

// The call in progress: the plug-in's name for messages, its log file, and
// whether it has begun and not yet ended (still set at the start of the next
// call when a host error ended it).
static const char *callName = "tolmir";
static FILE *callLog = NULL;
static int callOpen = 0;

// Host functions of the running call now executing (Mex_CallHost).  Exact
// only on a host whose errors are C++ exceptions, which Mex_CallHost sees
// pass; Octave is one (mex.h defines HAVE_OCTAVE).
static int hostDepth = 0;
#if defined(HAVE_OCTAVE)
enum { HOST_ERRORS_ARE_EXCEPTIONS = 1 };
#else
enum { HOST_ERRORS_ARE_EXCEPTIONS = 0 };
#endif

enum { MESSAGE_BUFFER_SIZE = 1024 };
static char failMessage[MESSAGE_BUFFER_SIZE];

void Mex_SetErrorInterface(void) { Error_SetInterface(&mexErrorRecord); }

// ---- Interrupts through the host ---------------------------------------------
//
// Octave takes the interrupt signal itself: the solving thread has it
// blocked and a thread of Octave's own receives it and counts it in
// octave_interrupt_state (> 0: interrupts pending), which the library's own
// handler never sees.  The plug-ins' record reads that count instead.  An
// interrupt that ended a solve is taken off the count when the solve ends,
// so that the caller gets the results instead of an interrupted script; one
// that came after the solve's last check stays pending for Octave.
#if defined(HAVE_OCTAVE)
// Interrupts pending in the host (0 when none).
static int HostInterrupts(void) { return octave_interrupt_state > 0 ? (int)octave_interrupt_state : 0; }
// Takes the pending interrupts off the host's count.
static void HostConsumeInterrupts(void) {
  if (octave_interrupt_state > 0) octave_interrupt_state = 0;
}

// Whether a check of the running solve has seen an interrupt.
static int interruptSeen = 0;

static void Mex_InterruptSet(void *data) {
  (void)data;
  interruptSeen = 0;
}

// The interrupts a check saw are the solve's: consumed.
static void Mex_InterruptRestore(void *data) {
  (void)data;
  if (interruptSeen) HostConsumeInterrupts();
  interruptSeen = 0;
}

// Nonzero while interrupts are pending; once their number has reached
// interrupt_limit, ends the run with "User termination." instead (a host
// error, through Mex_Error; the restore on the way out consumes them).
static int Mex_InterruptCheck(void *data) {
  (void)data;
  const int count = HostInterrupts();
  if (count == 0) return 0;
  interruptSeen = 1;
  if (count >= GeneralOptions[OPT_INTERRUPT_LIMIT].intValue) Error("User termination.\n");
  return 1;
}

static Interrupt_Interface mexInterruptRecord = {NULL, Mex_InterruptSet, Mex_InterruptRestore,
                                                 Mex_InterruptCheck};

void Mex_SetInterruptInterface(void) { Interrupt_SetInterface(&mexInterruptRecord); }
#else
// A host whose interrupts reach the process's signal handler: the
// library's built-in record.
void Mex_SetInterruptInterface(void) { Interrupt_Default(); }
#endif

void Mex_SetMemoryInterface(void) { Memory_SetInterface(&mexMemoryRecord); }

void *Mex_Allocate(void *data, unsigned int size) {
  (void)data;
  return mxMalloc(size);
}

void Mex_Free(void *data, void *p) {
  (void)data;
  mxFree(p);
}

// Closes the call's log and turns the log stream off.
static void CloseLog(void) {
  Output_SetLog(NULL);
  if (callLog != NULL) {
    fclose(callLog);
    callLog = NULL;
  }
}

// What a call ended by a host error leaves behind: its log and the
// library's work records (their memory the host has reclaimed or will).
static void ReleaseFailedCall(void) {
  CloseLog();
  Tolmir_Abandon();
  callOpen = 0;
}

void Mex_BeginCall(const char *name) {
  if (HOST_ERRORS_ARE_EXCEPTIONS && hostDepth > 0) {
    // Called from inside the function of the running call: that call's
    // state stays as it is.
    snprintf(failMessage, sizeof failMessage,
             "%s cannot be called from inside the function of a running %s call.", name, name);
    mexErrMsgTxt(failMessage);
  }
  if (callOpen) ReleaseFailedCall();
  callName = name;
  callOpen = 1;
  Mex_SetErrorInterface();
  Mex_SetMemoryInterface();
  Mex_SetInterruptInterface();
}

void Mex_OpenLog(void) {
  CloseLog();
  // A new file each call rather than the old one cut to nothing, which
  // makes some file systems write the old contents out first (milliseconds
  // a call).  unlink leaves a folder of that name alone.
  unlink("logfile.tmp");
  callLog = fopen("logfile.tmp", "w");
  if (callLog == NULL) {
    snprintf(failMessage, sizeof failMessage,
             "%s: cannot create logfile.tmp in the current folder; solving without a log.", callName);
    mexWarnMsgTxt(failMessage);
    return;
  }
  Output_SetLog(callLog);
}

void Mex_EndCall(void) {
  CloseLog();
  callOpen = 0;
}

void Mex_Fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(failMessage, sizeof failMessage, format, args);
  va_end(args);
  ReleaseFailedCall();
  mexErrMsgTxt(failMessage);
  // The host never comes back from its error; should it ever, the call must
  // still not go on.
  abort();
}

int Mex_CallHost(int nout, mxArray *out[], int nin, mxArray *in[], const char *name) {
  hostDepth += 1;
  int result = 0;
  try {
    result = mexCallMATLAB(nout, out, nin, in, name);
#if defined(HAVE_OCTAVE)
  } catch (const octave::interrupt_exception &) {
    // Ctrl-C inside the host function: Octave ended the function (and took
    // the interrupt off its count).  The interrupt is the solve's: it is
    // put back as pending for the solve's next check and consumed when the
    // solve ends.
    hostDepth -= 1;
    octave_interrupt_state = 1;
    interruptSeen = 1;
    for (int i = 0; i < nout; ++i) out[i] = NULL;
    return MEX_CALL_INTERRUPTED;
#endif
  } catch (...) {
    hostDepth -= 1;
    ReleaseFailedCall();
    throw;
  }
  hostDepth -= 1;
  return result;
}

void Mex_Error(void *data, const char *message) {
  (void)data;
  Mex_Fail("%s", message);
}

// A real, non-complex, non-sparse numeric array.
static int IsRealFull(const mxArray *a) { return !mxIsComplex(a) && !mxIsSparse(a); }

double Mex_GetCount(const mxArray *a, const char *what, double max) {
  if (!mxIsNumeric(a) || !IsRealFull(a) || mxGetNumberOfElements(a) != 1) {
    Mex_Fail("%s must be a real numeric scalar.", what);
  }
  const double value = mxGetScalar(a);
  if (!std::isfinite(value) || value != floor(value) || value < 0 || value > max) {
    Mex_Fail("%s must be an integer from 0 to %.0f.", what, max);
  }
  return value;
}

const double *Mex_GetVector(const mxArray *a, const char *what, int n) {
  if (!mxIsDouble(a) || !IsRealFull(a)) {
    Mex_Fail("%s must be a real double array.", what);
  }
  if (mxGetNumberOfElements(a) < (size_t)n) {
    Mex_Fail("%s must have at least %d elements.", what, n);
  }
  return mxGetPr(a);
}

void Mex_CheckSparse(const mxArray *a, const char *what, int n) {
  if (!mxIsDouble(a) || !mxIsSparse(a) || mxIsComplex(a)) {
    Mex_Fail("%s must be a real sparse double matrix.", what);
  }
  if (mxGetM(a) != (size_t)n || mxGetN(a) != (size_t)n) {
    Mex_Fail("%s must be %d by %d.", what, n, n);
  }
}

mxArray *Mex_ColumnResult(const double *data, int n) {
  mxArray *a = mxCreateDoubleMatrix((size_t)n, 1, mxREAL);
  double *out = mxGetPr(a);
  for (int i = 0; i < n; ++i) out[i] = data[i];
  return a;
}

mxArray *Mex_ScalarResult(double value) {
  mxArray *a = mxCreateDoubleMatrix(1, 1, mxREAL);
  *mxGetPr(a) = value;
  return a;
}

Options *Mex_StartCall(const char *name, int nlhs, int nrhs, const mxArray *prhs[], int minInputs,
                       Mex_Arguments *args) {
  Mex_BeginCall(name);
  Mex_OpenLog();
  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);

  if (nrhs < minInputs) Mex_Fail("Not enough input arguments.");
  if (nlhs < 2) Mex_Fail("Not enough output arguments.");
  if (nrhs > minInputs + 1) Mex_Fail("Too many input arguments (at most %d).", minInputs + 1);
  if (nlhs > 5) Mex_Fail("Too many output arguments (at most 5).");

  args->n = (int)Mex_GetCount(prhs[0], "n (argument 1)", INT_MAX);
  args->nnz = Mex_GetCount(prhs[1], "nnz (argument 2)", 9007199254740992.0);
  args->z = Mex_GetVector(prhs[2], "z (argument 3)", args->n);
  args->l = Mex_GetVector(prhs[3], "l (argument 4)", args->n);
  args->u = Mex_GetVector(prhs[4], "u (argument 5)", args->n);
  return options;
}

int Mex_ReportSize(int n, double nnz, int *capacity) {
  Output_Printf(OUTPUT_ALL, "%s: Matlab Link\n", Tolmir_Version());
  if (n == 0) {
    Output_Printf(OUTPUT_LOG | OUTPUT_STATUS, "\n ** EXIT - solution found (degenerate model).\n");
    return 1;
  }
  const double square = (double)n * (double)n;
  const double d = square < nnz ? square : nnz;
  if (d > 2147483647.0) {
    Output_Printf(OUTPUT_LOG | OUTPUT_STATUS, "\n ** EXIT - model too large.\n");
    return 0;
  }
  Output_Printf(OUTPUT_ALL, "%d row/cols, %d non-zeros, %3.2f%% dense.\n\n", n, (int)d, 100.0 * d / square);
  *capacity = d < 1 ? 1 : (int)d;
  return -1;
}

int Mex_Solve(MCP *mcp, Options *options, const double *start) {
  if (start != NULL) {
    // Read only, and only during this solve.
    Lemke_StartVector = const_cast<double *>(start);
    Options_Set(options, "pre no");
    Options_Set(options, "cra_met none");
    Options_Set(options, "cra_per no");
    Options_Set(options, "lem_sta first");
  }
  Options_Read(options, "tolmir.opt");
  Options_Display(options);
  Information info = {};
  info.outputMode = 7;
  info.basisStart = 1;
  info.pointStart = 1;
  const int code = Tolmir_Solve(mcp, &info);
  Lemke_StartVector = NULL;
  return code;
}

void Mex_FinishCall(Options *options, void *timer) {
  Timer_Destroy(timer);
  Options_Destroy(options);
  Mex_EndCall();
}


// The host's build tools add this export to every MEX file: the release the
// file was built for (2018b) and the version of the array interface it uses
// (7.3, the one with 64-bit indices of sparse arrays).
extern "C" void mexfilerequiredapiversion(unsigned int *builtByRelease, unsigned int *targetApiVersion) {
  *builtByRelease = 0x2018b;
  *targetApiVersion = 0x07300000;
}
