/* Example host program: a constrained nonlinear system solved through
   CNStoMCP.

   Find x = (x1, x2) with x1 in [0, 10], x2 free and
     F1(x) = x1^2 + x2^2 - 4 = 0   (a circle of radius 2)
     F2(x) = x1^2 - x2 - 1  = 0   (a parabola).
   The curves meet at x1 = +-sqrt((1 + sqrt 13) / 2), x2 = (sqrt 13 - 1) / 2;
   the bound x1 >= 0 keeps the positive root, 1.5174899... and 1.3027756....

   CNStoMCP reads the system through the CNS callbacks and builds an MCP
   (with one extra free variable for each bounded variable), Tolmir_Solve
   solves it, and CNSfromMCP copies the solution back into the CNS and
   destroys the MCP.

   Usage: tolmir_cns_example.  Prints the solver's log and the solution;
   exit status 0 when the solve found it, 1 otherwise. */
#include <stdio.h>
#include <string.h>

#include "tolmir.h"

static void ProblemSize(void *data, int *n, int *nnz) {
  (void)data;
  *n = 2;
  *nnz = 4;
}

/* Start (1, 1); x1 in [0, 10]; x2 keeps the preset infinite bounds. */
static void Bounds(void *data, int n, double *x, double *l, double *u) {
  (void)data;
  (void)n;
  x[0] = 1.0;
  x[1] = 1.0;
  l[0] = 0.0;
  u[0] = 10.0;
}

static int FunctionEvaluation(void *data, int n, const double *x, double *f) {
  (void)data;
  (void)n;
  f[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
  f[1] = x[0] * x[0] - x[1] - 1.0;
  return 0;
}

/* Dense 2 x 2 Jacobian, 1-based compressed columns. */
static int JacobianEvaluation(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                              int *colStart, int *colLen, int *row, double *value) {
  if (wantf) FunctionEvaluation(data, n, x, f);
  colStart[0] = 1;
  colLen[0] = 2;
  row[0] = 1;
  value[0] = 2.0 * x[0]; /* dF1/dx1 */
  row[1] = 2;
  value[1] = 2.0 * x[0]; /* dF2/dx1 */
  colStart[1] = 3;
  colLen[1] = 2;
  row[2] = 1;
  value[2] = 2.0 * x[1]; /* dF1/dx2 */
  row[3] = 2;
  value[3] = -1.0;       /* dF2/dx2 */
  *nnz = 4;
  return 0;
}

int main(void) {
  CNS_Interface callbacks;
  Information info;
  Options *options;
  CNS *cns;
  MCP *mcp = NULL;
  const double *x, *f;
  int code;

  Output_SetLog(stdout);

  options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);

  cns = CNS_Create(2, 4);
  memset(&callbacks, 0, sizeof callbacks);
  callbacks.problem_size = ProblemSize;
  callbacks.bounds = Bounds;
  callbacks.function_evaluation = FunctionEvaluation;
  callbacks.jacobian_evaluation = JacobianEvaluation;
  CNS_SetInterface(cns, &callbacks);
  CNS_Jacobian_Structure_Constant(cns, 1);

  code = CNStoMCP(cns, &mcp, NULL, NULL);
  if (code == TERMINATION_CONTINUE) {
    memset(&info, 0, sizeof info);
    info.outputMode = 7;
    code = Tolmir_Solve(mcp, &info);
    CNSfromMCP(cns, &mcp);
  }

  x = CNS_GetX(cns);
  f = CNS_GetF(cns);
  printf("\ntermination code %d\n", code);
  printf("x[1] = %.10f   F[1] = % .3e\n", x[0], f[0]);
  printf("x[2] = %.10f   F[2] = % .3e\n", x[1], f[1]);

  CNS_Destroy(cns);
  Options_Destroy(options);
  return code == TERMINATION_SOLVED ? 0 : 1;
}
