/*
 * Supplies a one-variable problem through solver callbacks, taking root and bounds from the
 * caller's record.
 */
#include "line_problem.h"

void LineProblem_Size(void *data, int *n, int *nnz) {
  (void)data;
  *n = 1;
  *nnz = 1;
}

void LineProblem_Bounds(void *data, int n, double *x, double *l, double *u) {
  const LineProblem *p = (const LineProblem *)data;
  (void)n;
  /* The start stays 0 even when the bounds exclude it, as with lower = 2. */
  x[0] = 0.0;
  l[0] = p->lower;
  u[0] = p->upper;
}

int LineProblem_Function(void *data, int n, const double *x, double *f) {
  (void)n;
  f[0] = x[0] - ((const LineProblem *)data)->root;
  return 0;
}

int LineProblem_Jacobian(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                         int *colStart, int *colLen, int *row, double *value) {
  (void)wantf;
  /* Writes f whatever wantf says, so f must be valid storage. */
  LineProblem_Function(data, n, x, f);
  colStart[0] = 1;
  colLen[0] = 1;
  row[0] = 1;
  value[0] = 1.0;
  *nnz = 1;
  return 0;
}
