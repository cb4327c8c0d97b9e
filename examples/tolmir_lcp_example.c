/* Example host program: a linear complementarity problem given as a sparse
   matrix M and a vector q through the MCP callbacks.

   The LCP asks for z with
     z >= 0,  w = M z + q >= 0,  z_i w_i = 0 for every i,
   which is the MCP with F(z) = M z + q, lower bounds 0 and infinite upper
   bounds.  Its Jacobian is M at every point, so the structure is constant
   and the values never change.  Here
         [ 2 1 0 ]        [ -1 ]
     M = [ 1 2 1 ],   q = [ -3 ],
         [ 0 1 2 ]        [  3 ]
   whose solution is z = (0, 1.5, 0) with w = (0.5, 0, 4.5).

   Usage: tolmir_lcp_example.  Prints the solver's log and the solution;
   exit status 0 when the solve found it, 1 otherwise. */
#include <stdio.h>
#include <string.h>

#include "tolmir.h"

#define N 3
#define NNZ 7

/* M in compressed columns, 1-based: column j holds the entries
   colStart[j] .. colStart[j] + colLen[j] - 1 of row and value. */
typedef struct Lcp {
  int colStart[N];
  int colLen[N];
  int row[NNZ];
  double value[NNZ];
  double q[N];
} Lcp;

static const Lcp kProblem = {
    {1, 3, 6},
    {2, 3, 2},
    {1, 2, 1, 2, 3, 2, 3},
    {2.0, 1.0, 1.0, 2.0, 1.0, 1.0, 2.0},
    {-1.0, -3.0, 3.0},
};

static void ProblemSize(void *data, int *n, int *nnz) {
  (void)data;
  *n = N;
  *nnz = NNZ;
}

/* Start at z = 0; 0 <= z < infinity.  The library presets x to 0, l to
   -infinity and u to +infinity, where infinity is the value of the option
   infinity (1e20 by default): an infinite bound is written as 1e20. */
static void Bounds(void *data, int n, double *x, double *l, double *u) {
  int i;
  (void)data;
  for (i = 0; i < n; ++i) {
    x[i] = 0.0;
    l[i] = 0.0;
    u[i] = 1e20;
  }
}

/* f = M z + q. */
static int FunctionEvaluation(void *data, int n, const double *z, double *f) {
  const Lcp *p = (const Lcp *)data;
  int i, j, k;
  for (i = 0; i < n; ++i) f[i] = p->q[i];
  for (j = 0; j < n; ++j) {
    for (k = p->colStart[j] - 1; k < p->colStart[j] - 1 + p->colLen[j]; ++k) {
      f[p->row[k] - 1] += p->value[k] * z[j];
    }
  }
  return 0;
}

/* The Jacobian is M: copy its columns (the arrays are the library's). */
static int JacobianEvaluation(void *data, int n, const double *z, int wantf, double *f, int *nnz,
                              int *colStart, int *colLen, int *row, double *value) {
  const Lcp *p = (const Lcp *)data;
  if (wantf) FunctionEvaluation(data, n, z, f);
  memcpy(colStart, p->colStart, sizeof p->colStart);
  memcpy(colLen, p->colLen, sizeof p->colLen);
  memcpy(row, p->row, sizeof p->row);
  memcpy(value, p->value, sizeof p->value);
  *nnz = NNZ;
  return 0;
}

int main(void) {
  MCP_Interface callbacks;
  Information info;
  Options *options;
  MCP *problem;
  const double *z, *w;
  int code, i;

  Output_SetLog(stdout);

  options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);

  problem = MCP_Create(N, NNZ);
  MCP_Jacobian_Structure_Constant(problem, 1);
  MCP_Jacobian_Diagonal(problem, 1);
  memset(&callbacks, 0, sizeof callbacks);
  callbacks.data = (void *)&kProblem;
  callbacks.problem_size = ProblemSize;
  callbacks.bounds = Bounds;
  callbacks.function_evaluation = FunctionEvaluation;
  callbacks.jacobian_evaluation = JacobianEvaluation;
  MCP_SetInterface(problem, &callbacks);

  memset(&info, 0, sizeof info);
  info.outputMode = 7;
  code = Tolmir_Solve(problem, &info);

  z = MCP_GetX(problem);
  w = MCP_GetF(problem);
  printf("\ntermination code %d, residual %.3e\n", code, info.residual);
  for (i = 0; i < N; ++i) printf("z[%d] = %.10f   w[%d] = %.10f\n", i + 1, z[i], i + 1, w[i]);

  MCP_Destroy(problem);
  Options_Destroy(options);
  return code == TERMINATION_SOLVED ? 0 : 1;
}
