// mcptolmir: the MEX plug-in that solves one mixed complementarity problem
// per call, F and its Jacobian computed by a function of the host.
//
//   [status, seconds, F, J, z] = mcptolmir(n, nnz, z0, l, u, name [, start])
//
// name is the name of a host function [f, J, domerr] = name(z, jacflag):
// z an n by 1 vector, jacflag 0 when only f is wanted and 1 when J is too;
// f F(z) (n elements), J the Jacobian at z (a real sparse n by n matrix),
// domerr nonzero when F or J is undefined at z (f and J are then not read).
// status is 1 when the problem was solved and 0 otherwise; seconds the time
// of the call; F and J the function's values at z, the solution (the point
// the solver ended at when status is 0).  nnz is an estimate of the
// elements of J; J with more elements than min(n^2, nnz) is an error.
// start, when given, is the vector of the artificial column of Lemke's
// first start; with it the presolve and the crash are turned off.  No
// argument is written.  The call writes its log to "logfile.tmp" and reads
// "tolmir.opt" when present, both in the current folder.
//
// No function here owns an object with a destructor: a host error (raised
// here, by the library, or inside the host function) leaves through these
// frames.
#include <limits.h>
#include <math.h>

#include "mex_services.h"
#include "tolmir_mcp.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"
#include "tolmir_timer.h"

namespace {

// The problem of the call in progress: set by mexFunction before the solve,
// read by the callbacks.  z, l and u belong to the caller's arguments; the
// name was copied with mxCalloc.
struct McpLink {
  int n;
  int nnz;  // capacity of the problem's Jacobian
  const double *z;
  const double *l;
  const double *u;
  char *name;
};

McpLink link;

void MexMCP_Problem_Size(void *data, int *n, int *nnz) {
  (void)data;
  *n = link.n;
  *nnz = link.nnz;
}

void MexMCP_Bounds(void *data, int n, double *x, double *l, double *u) {
  (void)data;
  for (int i = 0; i < n; ++i) {
    x[i] = link.z[i];
    l[i] = link.l[i];
    u[i] = link.u[i];
  }
}

// [f, J, domerr] = name(x, jacflag) into out; returns the number of domain
// errors the function reported (0: F and J are defined at x), 1 with every
// out[] null when Ctrl-C ended the function.  domerr must
// be a real scalar; anything else is a host error naming the function.
int CallFunction(int n, const double *x, double jacflag, mxArray *out[3]) {
  mxArray *in[2];
  in[0] = Mex_ColumnResult(x, n);
  in[1] = Mex_ScalarResult(jacflag);
  out[0] = out[1] = out[2] = NULL;
  const int called = Mex_CallHost(3, out, 2, in, link.name);
  mxDestroyArray(in[0]);
  mxDestroyArray(in[1]);
  // Ctrl-C cut the evaluation short: undefined at x; the solve's next
  // interrupt check ends it.
  if (called == MEX_CALL_INTERRUPTED) return 1;
  const mxArray *d = out[2];
  if (d == NULL || !(mxIsNumeric(d) || mxIsLogical(d)) || mxIsComplex(d) || mxIsSparse(d) ||
      mxGetNumberOfElements(d) != 1) {
    Mex_Fail("The function %s returned a domerr (third result) that is not a real scalar.", link.name);
  }
  const double value = mxGetScalar(d);
  if (value == 0.0) return 0;
  return fabs(value) >= 1.0 && fabs(value) <= INT_MAX ? (int)fabs(value) : 1;
}

// The function's f: a real double full array of exactly n elements.
const double *CheckedF(const mxArray *f, int n) {
  if (f == NULL || !mxIsDouble(f) || mxIsComplex(f) || mxIsSparse(f) ||
      mxGetNumberOfElements(f) != (size_t)n) {
    Mex_Fail("The function %s returned an f (first result) that is not a real double vector of %d elements.",
             link.name, n);
  }
  return mxGetPr(f);
}

void DestroyResults(mxArray *out[3]) {
  for (int i = 0; i < 3; ++i) {
    if (out[i] != NULL) mxDestroyArray(out[i]);
  }
}

int MexMCP_Func_Eval(void *data, int n, const double *x, double *f) {
  (void)data;
  mxArray *out[3];
  const int domerr = CallFunction(n, x, 0.0, out);
  if (domerr == 0) {
    const double *values = CheckedF(out[0], n);
    for (int i = 0; i < n; ++i) f[i] = values[i];
  }
  DestroyResults(out);
  return domerr;
}

// 1-based compressed columns from the host's sparse J (0-based).  With a
// domain error the structure handed back is empty and *nnz unchanged.
int MexMCP_Jac_Eval(void *data, int n, const double *x, int wantf, double *f, int *nnz, int *col_start,
                    int *col_len, int *row, double *value) {
  (void)data;
  mxArray *out[3];
  const int domerr = CallFunction(n, x, 1.0, out);
  if (domerr != 0) {
    for (int i = 0; i < n; ++i) {
      col_start[i] = 1;
      col_len[i] = 0;
    }
    DestroyResults(out);
    return domerr;
  }
  if (wantf) {
    const double *values = CheckedF(out[0], n);
    for (int i = 0; i < n; ++i) f[i] = values[i];
  }
  const mxArray *J = out[1];
  if (J == NULL || !mxIsDouble(J) || !mxIsSparse(J) || mxIsComplex(J) || mxGetM(J) != (size_t)n ||
      mxGetN(J) != (size_t)n) {
    Mex_Fail("The function %s returned a J (second result) that is not a real sparse %d by %d matrix.",
             link.name, n, n);
  }
  const mwIndex *start = mxGetJc(J);
  const mwIndex *rowIndex = mxGetIr(J);
  const double *entries = mxGetPr(J);
  const mwIndex count = start[n];
  if (count > (mwIndex)*nnz) Mex_Fail("Jacobian has too many entries: update nnz in tolmirmcp.m\n");
  *nnz = (int)count;
  for (int i = 0; i < n; ++i) {
    col_start[i] = (int)start[i] + 1;
    col_len[i] = (int)(start[i + 1] - start[i]);
  }
  for (mwIndex k = 0; k < count; ++k) {
    row[k] = (int)rowIndex[k] + 1;
    value[k] = entries[k];
  }
  DestroyResults(out);
  return 0;
}

void MexMCP_SetInterface(MCP *mcp) {
  MCP_Interface record = {NULL,          MexMCP_Problem_Size, MexMCP_Bounds, MexMCP_Func_Eval,
                          MexMCP_Jac_Eval, NULL,              NULL,          NULL,
                          NULL,          NULL,                NULL};
  MCP_SetInterface(mcp, &record);
}

// The Jacobian at the solution as the host's sparse n by n matrix with
// capacity nnz; more elements than that is a host error.
mxArray *JacobianResult(MCP *mcp, int n, int capacity) {
  int count = 0;
  int *colStart = NULL, *colLen = NULL, *row = NULL;
  double *value = NULL;
  MCP_GetJ(mcp, &count, &colStart, &colLen, &row, &value);
  if (count > capacity) Mex_Fail("Jacobian has too many entries.");
  mxArray *J = mxCreateSparse((size_t)n, (size_t)n, (size_t)capacity, mxREAL);
  mwIndex *jc = mxGetJc(J);
  mwIndex *ir = mxGetIr(J);
  double *pr = mxGetPr(J);
  mwIndex written = 0;
  for (int i = 0; i < n; ++i) {
    jc[i] = written;
    for (int k = colStart[i] - 1; k < colStart[i] - 1 + colLen[i]; ++k) {
      ir[written] = (mwIndex)(row[k] - 1);
      pr[written] = value[k];
      ++written;
    }
  }
  jc[n] = written;
  return J;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  // Every argument is checked before anything is used.
  Mex_Arguments args;
  Options *options = Mex_StartCall("mcptolmir", nlhs, nrhs, prhs, 6, &args);
  const int n = args.n;
  const mxArray *name = prhs[5];
  if (!mxIsChar(name) || mxGetM(name) != 1 || mxGetN(name) < 1) {
    Mex_Fail("The function name (argument 6) must be a nonempty row of characters.");
  }
  const double *start = nrhs > 6 ? Mex_GetVector(prhs[6], "the start vector (argument 7)", n) : NULL;

  void *timer = Timer_Create();
  Timer_Start(timer);
  int capacity = 0;
  const int early = Mex_ReportSize(n, args.nnz, &capacity);

  const double *x = args.z;
  const double *f = NULL;
  double status = early == 1 ? 1.0 : 0.0;
  MCP *mcp = NULL;
  if (early < 0) {
    const size_t length = mxGetN(name);
    link.n = n;
    link.nnz = capacity;
    link.z = args.z;
    link.l = args.l;
    link.u = args.u;
    link.name = (char *)mxCalloc(length + 1, 1);
    mxGetString(name, link.name, length + 1);

    // No Jacobian property flag: the structure is handed over on every
    // Jacobian call, and no presolve reduction runs.
    mcp = MCP_Create(n, capacity);
    MexMCP_SetInterface(mcp);
    status = Mex_Solve(mcp, options, start) == TERMINATION_SOLVED ? 1.0 : 0.0;
    x = MCP_GetX(mcp);
    f = MCP_GetF(mcp);
  }

  plhs[0] = Mex_ScalarResult(status);
  plhs[1] = Mex_ScalarResult(Timer_Query(timer));
  if (nlhs > 2) plhs[2] = f != NULL ? Mex_ColumnResult(f, n) : mxCreateDoubleMatrix((size_t)n, 1, mxREAL);
  if (nlhs > 3) {
    plhs[3] = mcp != NULL ? JacobianResult(mcp, n, capacity) : mxCreateSparse((size_t)n, (size_t)n, 1, mxREAL);
  }
  if (nlhs > 4) plhs[4] = Mex_ColumnResult(x, n);

  if (mcp != NULL) {
    MCP_Destroy(mcp);
    mxFree(link.name);
    link.name = NULL;
  }
  Mex_FinishCall(options, timer);
}
