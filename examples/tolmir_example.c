/* Example host program of the shared library: solves a Nash-Cournot
   oligopoly through the exported API only.

   Five firms choose quantities q_i >= 0 of one good.  The market price is
   p(Q) = 5000^(1/g) Q^(-1/g) for the total Q = q_1 + ... + q_5 (g = 1.1), and
   firm i produces at cost c_i q + b_i/(b_i + 1) L_i^(-1/b_i) q^((b_i+1)/b_i).
   At a Cournot equilibrium every firm's marginal profit is zero where it
   produces and non-positive where it does not; with
     F_i(q) = c_i + (q_i / L_i)^(1/b_i) - p(Q) - q_i p'(Q)
   (minus the marginal profit) that is the complementarity problem
     q >= 0,  F(q) >= 0,  q_i F_i(q) = 0,
   an MCP with lower bounds 0 and infinite upper bounds.

   Usage: tolmir_example [options-file]
   Without an argument the file "tolmir.opt" in the current folder is read;
   a missing file is reported and the defaults are used.  The solver's log
   goes to standard output.  Exit status 0 when the equilibrium was found,
   1 when the solve ended otherwise, 2 for invalid lines in the options file. */
#include <math.h>
#include <stdio.h>

#include "tolmir.h"
#include "tolmir_mcp.h"

#define FIRMS 5

/* The model's data, handed to every callback as its data pointer. */
typedef struct Market {
  double cost[FIRMS];   /* c_i */
  double scale[FIRMS];  /* L_i */
  double beta[FIRMS];   /* b_i */
  double gamma;         /* demand elasticity g */
  double start;         /* start quantity of every firm */
} Market;

static void ProblemSize(void *data, int *n, int *nnz) {
  (void)data;
  *n = FIRMS;
  *nnz = FIRMS * FIRMS;
}

static void Bounds(void *data, int n, double *x, double *l, double *u) {
  const Market *m = (const Market *)data;
  int i;
  for (i = 0; i < n; ++i) {
    x[i] = m->start;
    l[i] = 0.0;
    u[i] = 1e20; /* the solver's infinity */
  }
}

/* Price p(Q), its first two derivatives, and the total Q; 0 when Q <= 0
   (outside the domain of the price). */
static int Price(const Market *m, const double *q, double *p, double *dp, double *ddp) {
  double total = 0.0;
  int i;
  for (i = 0; i < FIRMS; ++i) total += q[i];
  if (!(total > 0.0)) return 0;
  *p = pow(5000.0, 1.0 / m->gamma) * pow(total, -1.0 / m->gamma);
  *dp = -(*p) / (m->gamma * total);
  *ddp = (1.0 / m->gamma) * (1.0 / m->gamma + 1.0) * (*p) / (total * total);
  return 1;
}

/* F at q; the number of domain errors (0 when F is defined at q). */
static int Function(const Market *m, const double *q, double *f) {
  double p, dp, ddp;
  int i, errors = 0;
  if (!Price(m, q, &p, &dp, &ddp)) return 1;
  for (i = 0; i < FIRMS; ++i) {
    if (q[i] < 0.0) return 1;
    f[i] = m->cost[i] + pow(q[i] / m->scale[i], 1.0 / m->beta[i]) - p - q[i] * dp;
    if (!isfinite(f[i])) ++errors;
  }
  return errors;
}

static int FunctionEvaluation(void *data, int n, const double *x, double *f) {
  (void)n;
  return Function((const Market *)data, x, f);
}

/* The dense Jacobian in compressed columns (1-based), with F. */
static int JacobianEvaluation(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                              int *colStart, int *colLen, int *row, double *value) {
  const Market *m = (const Market *)data;
  double p, dp, ddp, scratch[FIRMS];
  int i, j, k = 0, errors;
  errors = Function(m, x, wantf ? f : scratch);
  if (!Price(m, x, &p, &dp, &ddp)) return 1;
  for (j = 0; j < n; ++j) {
    colStart[j] = k + 1;
    colLen[j] = n;
    for (i = 0; i < n; ++i) {
      double a = -dp - x[i] * ddp;
      if (i == j) {
        double e = 1.0 / m->beta[i];
        a += e / m->scale[i] * pow(x[i] / m->scale[i], e - 1.0) - dp;
      }
      if (!isfinite(a)) ++errors;
      row[k] = i + 1;
      value[k] = a;
      ++k;
    }
  }
  *nnz = k;
  return errors;
}

static void VariableName(void *data, int i, char *buffer, int length) {
  (void)data;
  snprintf(buffer, (size_t)length, "quantity_%d", i);
}

static void ConstraintName(void *data, int i, char *buffer, int length) {
  (void)data;
  snprintf(buffer, (size_t)length, "marginal_cost_%d", i);
}

int main(int argc, char **argv) {
  const char *fileName = argc > 1 ? argv[1] : "tolmir.opt";
  Market market = {{10.0, 8.0, 6.0, 4.0, 2.0}, {5.0, 5.0, 5.0, 5.0, 5.0}, {1.2, 1.1, 1.0, 0.9, 0.8}, 1.1, 10.0};
  MCP_Interface callbacks = {NULL, ProblemSize, Bounds, FunctionEvaluation, JacobianEvaluation, NULL,
                             NULL, NULL,        VariableName, ConstraintName, NULL};
  Information info = {0};
  Options *options;
  MCP *problem;
  const double *q, *f;
  int read, code, i;

  /* The library prints nothing until a stream is set: the log (banner,
     option listing, iteration logs, statistics) goes to standard output. */
  Output_SetLog(stdout);

  options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  read = Options_Read(options, fileName);
  if (read == 1) printf("No options file %s: the defaults are used.\n", fileName);
  Options_Display(options);

  problem = MCP_Create(FIRMS, FIRMS * FIRMS);
  MCP_Jacobian_Structure_Constant(problem, 1);
  MCP_Jacobian_Data_Contiguous(problem, 1);
  MCP_Jacobian_Diagonal(problem, 1);
  callbacks.data = &market;
  MCP_SetInterface(problem, &callbacks);

  info.outputMode = 7;
  info.basisStart = 1;
  info.pointStart = 1;
  code = Tolmir_Solve(problem, &info);

  q = MCP_GetX(problem);
  f = MCP_GetF(problem);
  printf("\n%s: termination code %d after %d major iterations, residual %.3e\n", Tolmir_Version(), code,
         info.majorIterations, info.residual);
  printf("firm   quantity      marginal cost - marginal revenue\n");
  for (i = 0; i < FIRMS; ++i) printf("%4d %10.4f      % .3e\n", i + 1, q[i], f[i]);

  MCP_Destroy(problem);
  Options_Destroy(options);
  Output_Default();
  if (read == 2) return 2;
  return code == 1 ? 0 : 1;
}
