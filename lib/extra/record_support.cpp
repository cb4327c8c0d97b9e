// Shared pieces of the plug-ins' problem records.
#include "extra/record_support.h"

#include "core/general_options.h"
#include "core/mcp.h"
#include "tolmir_error.h"

namespace {

// The rules after the fixed test, for one variable or the parameter.
int RepairOne(double l, double u, double x, int s) {
  // A point outside the bounds is treated like one strictly between them. A status not listed,
  // such as 2, passes through.
  if (x < l || x > u || (x > l && x < u)) {
    return (s == 0 || s == 3 || s == 4 || s == 5) ? 1 : s;
  }
  if (x == u && x != l) return (s == 0 || s == 3) ? 4 : s;
  // Only x = l is left here, including l = u: with l = 0, u = 10, x = 0, status 4 becomes 3.
  return (s == 0 || s == 4) ? 3 : s;
}

}  // namespace

extern "C" {

int Record_EntryCapacity(int n, double sum) {
  const double bound = MCP_EntryBound(n, sum);
  // The comparison is made in double before the cast, since converting a larger value to int is
  // undefined.
  if (bound > 2147483647.0) Error("Problem size too large.\n");
  return (int)bound;
}

void Record_ClipBounds(int n, double *L, double *U) {
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  for (int j = 0; j < n; ++j) {
    if (L[j] < -inf) L[j] = -inf;
    if (U[j] > inf) U[j] = inf;
  }
}

void Record_RepairStatuses(int n, const double *L, const double *U, const double *X, int *B) {
  // Equal bounds win over any earlier status, wherever X lies.
  for (int j = 0; j < n; ++j) B[j] = (L[j] == U[j]) ? 5 : RepairOne(L[j], U[j], X[j], B[j]);
}

int Record_RepairParameterStatus(double tl, double tu, double t, int status) {
  return RepairOne(tl, tu, t, status);
}

}  // extern "C"
