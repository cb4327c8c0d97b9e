// lcptolmir: the MEX plug-in that solves one linear complementarity problem
// per call, F(z) = M z + q with l <= z <= u, M a sparse n by n matrix and q
// a vector passed by the caller.
//
//   [status, seconds, F, basis, z] = lcptolmir(n, nnz, z0, l, u, M, q [, start])
//
// status is 1 when the problem was solved and 0 otherwise; seconds the time
// of the call; F = M z + q at the returned point; basis -1 where z_i is at
// its lower bound, +1 at its upper bound and 0 otherwise; z the solution
// (the point the solver ended at when status is 0).  nnz is an estimate of
// the elements of M (a larger M is taken as it is).  start, when given, is
// the vector of the artificial column of Lemke's first start; with it the
// presolve and the crash are turned off.  No argument is written.  The call
// writes its log to "logfile.tmp" and reads "tolmir.opt" when present, both
// in the current folder.
//
// F and its Jacobian M are served from the caller's arrays for the whole
// solve; nothing calls back into the host.  No function here owns an object
// with a destructor (a host error leaves through these frames).
#include <limits.h>

#include "core/memory.h"
#include "mex_services.h"
#include "tolmir_mcp.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"
#include "tolmir_timer.h"

namespace {

// The problem of the call in progress: set by mexFunction before the solve,
// read by the callbacks.  The arrays belong to the caller's arguments
// (column starts and row indices 0-based, as the host stores sparse
// matrices), except colLength.
struct LcpLink {
  int n;
  int nnz;                // capacity of the problem's Jacobian
  const double *z;
  const double *l;
  const double *u;
  const double *q;
  const mwIndex *colStart;  // n + 1 entries
  const mwIndex *rowIndex;
  const double *value;
  int m;                  // elements of M
  int *colLength;         // n entries, from Memory_Allocate
  int handedOver;         // M written into the Jacobian arrays in this solve
};

LcpLink link;

void MexLCP_Start(void *data) {
  (void)data;
  link.handedOver = 0;
}

void MexLCP_Problem_Size(void *data, int *n, int *nnz) {
  (void)data;
  *n = link.n;
  *nnz = link.nnz;
}

void MexLCP_Bounds(void *data, int n, double *x, double *l, double *u) {
  (void)data;
  for (int i = 0; i < n; ++i) {
    x[i] = link.z[i];
    l[i] = link.l[i];
    u[i] = link.u[i];
  }
}

// f := M x + q; columns with x_i exactly 0 are skipped (a NaN is not).
void Evaluate(int n, const double *x, double *f) {
  for (int i = 0; i < n; ++i) f[i] = link.q[i];
  for (int i = 0; i < n; ++i) {
    const double xi = x[i];
    if (xi == 0.0) continue;
    for (mwIndex k = link.colStart[i]; k < link.colStart[i + 1]; ++k) {
      f[link.rowIndex[k]] += link.value[k] * xi;
    }
  }
}

int MexLCP_Func_Eval(void *data, int n, const double *x, double *f) {
  (void)data;
  Evaluate(n, x, f);
  return 0;
}

// The structure and values of M are written once per solve (the problem
// is flagged structure-constant, so the arrays keep them); *nnz is set on
// every call.  1-based compressed columns.
int MexLCP_Jac_Eval(void *data, int n, const double *x, int wantf, double *f, int *nnz, int *col_start,
                    int *col_len, int *row, double *value) {
  (void)data;
  if (wantf) Evaluate(n, x, f);
  if (!link.handedOver) {
    for (int i = 0; i < n; ++i) {
      col_start[i] = (int)link.colStart[i] + 1;
      col_len[i] = link.colLength[i];
    }
    for (int k = 0; k < link.m; ++k) {
      row[k] = (int)link.rowIndex[k] + 1;
      value[k] = link.value[k];
    }
    link.handedOver = 1;
  }
  *nnz = link.m;
  return 0;
}

// Every element of M is linear.
void MexLCP_Jac_Typ(void *data, int nnz, int *type) {
  (void)data;
  for (int k = 0; k < nnz; ++k) type[k] = 0;
}

void MexLCP_SetInterface(MCP *mcp) {
  MCP_Interface record = {NULL,          MexLCP_Problem_Size, MexLCP_Bounds, MexLCP_Func_Eval,
                          MexLCP_Jac_Eval, NULL,              MexLCP_Start,  NULL,
                          NULL,          NULL,                NULL};
  Presolve_Interface presolve = {NULL, NULL, NULL, NULL, NULL, MexLCP_Jac_Typ, NULL};
  MCP_SetInterface(mcp, &record);
  MCP_SetPresolveInterface(mcp, &presolve);
}

// -1 at the lower bound, +1 at the upper bound, 0 for every other status.
mxArray *BasisResult(const int *b, int n) {
  mxArray *a = mxCreateDoubleMatrix((size_t)n, 1, mxREAL);
  double *out = mxGetPr(a);
  for (int i = 0; i < n; ++i) {
    out[i] = b[i] == BASIS_STATUS_LOWER ? -1.0 : (b[i] == BASIS_STATUS_UPPER ? 1.0 : 0.0);
  }
  return a;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  // Every argument is checked before anything is used.
  Mex_Arguments args;
  Options *options = Mex_StartCall("lcptolmir", nlhs, nrhs, prhs, 7, &args);
  const int n = args.n;
  Mex_CheckSparse(prhs[5], "M (argument 6)", n);
  const double *q = Mex_GetVector(prhs[6], "q (argument 7)", n);
  const double *start = nrhs > 7 ? Mex_GetVector(prhs[7], "the start vector (argument 8)", n) : NULL;
  const mwIndex *colStart = mxGetJc(prhs[5]);
  const double elements = (double)colStart[n];
  if (elements > INT_MAX) Mex_Fail("M (argument 6) has more than %d elements.", INT_MAX);

  void *timer = Timer_Create();
  Timer_Start(timer);
  // An M with more elements than the estimate enlarges the capacity.
  int capacity = 0;
  const int early = Mex_ReportSize(n, args.nnz > elements ? args.nnz : elements, &capacity);

  const double *x = args.z;
  const double *f = NULL;
  const int *b = NULL;
  double status = early == 1 ? 1.0 : 0.0;
  MCP *mcp = NULL;
  if (early < 0) {
    link.n = n;
    link.nnz = capacity;
    link.z = args.z;
    link.l = args.l;
    link.u = args.u;
    link.q = q;
    link.colStart = colStart;
    link.rowIndex = mxGetIr(prhs[5]);
    link.value = mxGetPr(prhs[5]);
    link.m = (int)elements;
    link.colLength = (int *)Memory_AllocateArray(n, sizeof(int));
    for (int i = 0; i < n; ++i) link.colLength[i] = (int)(colStart[i + 1] - colStart[i]);
    link.handedOver = 0;

    mcp = MCP_Create(n, capacity);
    MCP_Jacobian_Structure_Constant(mcp, 1);
    MexLCP_SetInterface(mcp);
    status = Mex_Solve(mcp, options, start) == TERMINATION_SOLVED ? 1.0 : 0.0;
    x = MCP_GetX(mcp);
    f = MCP_GetF(mcp);
    b = MCP_GetB(mcp);
  }

  plhs[0] = Mex_ScalarResult(status);
  plhs[1] = Mex_ScalarResult(Timer_Query(timer));
  if (nlhs > 2) plhs[2] = f != NULL ? Mex_ColumnResult(f, n) : mxCreateDoubleMatrix((size_t)n, 1, mxREAL);
  if (nlhs > 3) plhs[3] = b != NULL ? BasisResult(b, n) : mxCreateDoubleMatrix((size_t)n, 1, mxREAL);
  if (nlhs > 4) plhs[4] = Mex_ColumnResult(x, n);

  if (mcp != NULL) {
    MCP_Destroy(mcp);
    Memory_Free(link.colLength);
    link.colLength = NULL;
  }
  Mex_FinishCall(options, timer);
}
