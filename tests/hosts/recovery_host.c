/* Host program of the recovery checks: an error callback that leaves the
   library by a long jump, and solves through the exported API after it.

   The host installs a memory service that keeps every block the library
   holds and refuses the k-th allocation of a round.  For each problem (an
   LCP solved with the presolve, the same LCP declared linear so that the
   presolve reduces it whole, a nonlinear MCP, a constrained nonlinear
   system through CNStoMCP) and each k = 1, 2, ... until a solve makes fewer
   than k allocations, a round
   1. solves with the k-th allocation of the solve refused: the library's
      Error calls the error callback, which jumps back here;
   2. destroys the host's own records (problem, options), unless the
      argument "same" is given;
   3. solves the same problem again, from new records (or with the records
      of step 1 after "same"), without refusals, and checks the point
      against the problem's known solution;
   4. destroys those records and checks that the library holds no block.
   Step 4 is the check that the library released the records of the solve
   abandoned in step 1 (it may do so at any exported call after the jump).

   Usage: recovery_host [lcp|mcp|cns|linear]... [same] ["option value"]...
   The problems named (all four when none is), each option line (an
   argument with a space) set in every option set.  Prints one line per
   problem; exit status 0 when every round passed, 1 on the first failed
   check (with a message on stderr). */
#include <math.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tolmir.h"

/* UMFPACK's OpenMP runtime keeps a block of its own for the life of the
   process; the leak check of a sanitizer build is not about it. */
#if defined(__SANITIZE_ADDRESS__)
const char *__lsan_default_suppressions(void);
const char *__lsan_default_suppressions(void) { return "leak:libgomp.so\n"; }
#endif

/* ---- Memory: every live block in an open-addressed table. */

#define TABLE_SIZE (1 << 16)
static void *liveBlocks[TABLE_SIZE];
static long liveCount = 0;
static long allocationsLeft = 0; /* refuse the allocation that makes it 0; 0: off */
static long refusals = 0;

static size_t Slot(const void *p) { return ((size_t)p >> 4) * 2654435761u % TABLE_SIZE; }

static void Remember(void *p) {
  size_t i = Slot(p);
  while (liveBlocks[i] != NULL) i = (i + 1) % TABLE_SIZE;
  liveBlocks[i] = p;
  liveCount += 1;
}

static int Forget(void *p) {
  size_t i = Slot(p);
  while (liveBlocks[i] != NULL && liveBlocks[i] != p) i = (i + 1) % TABLE_SIZE;
  if (liveBlocks[i] == NULL) return 0;
  /* Delete from the probe sequence: move later entries of the run up. */
  liveBlocks[i] = NULL;
  liveCount -= 1;
  for (size_t j = (i + 1) % TABLE_SIZE; liveBlocks[j] != NULL; j = (j + 1) % TABLE_SIZE) {
    void *q = liveBlocks[j];
    liveBlocks[j] = NULL;
    liveCount -= 1;
    Remember(q);
  }
  return 1;
}

static void Fail(const char *what, const char *problem, long k) {
  fprintf(stderr, "recovery_host: %s: round k = %ld: %s\n", problem, k, what);
  exit(1);
}

static void *Allocate(void *data, unsigned int size) {
  (void)data;
  if (allocationsLeft > 0 && --allocationsLeft == 0) {
    refusals += 1;
    return NULL;
  }
  void *p = malloc(size);
  if (p != NULL) Remember(p);
  return p;
}

static void Free(void *data, void *p) {
  (void)data;
  if (!Forget(p)) {
    fprintf(stderr, "recovery_host: the library released a block it does not hold\n");
    exit(1);
  }
  free(p);
}

static Memory_Interface memory = {NULL, Allocate, Allocate, Free, Free};

/* ---- Errors: back to the host by a long jump. */

static jmp_buf errorJump;
static void JumpOut(void *data, const char *message) {
  (void)data;
  (void)message;
  longjmp(errorJump, 1);
}
static Error_Interface errors = {NULL, JumpOut, NULL};

/* ---- Problems. */

/* LCP F(z) = M z + q, z >= 0, with a fourth variable fixed at 2 for the
   presolve to remove:
         [ 2 1 0 0 ]        [ -1 ]
     M = [ 1 2 1 0 ],   q = [ -3 ]      solution z = (0, 1.5, 0, 2).
         [ 0 1 2 0 ]        [  3 ]
         [ 1 0 0 1 ]        [  0 ]                                       */
static const int lcpStart[4] = {1, 4, 7, 9};
static const int lcpLen[4] = {3, 3, 2, 1};
static const int lcpRow[9] = {1, 2, 4, 1, 2, 3, 2, 3, 4};
static const double lcpValue[9] = {2, 1, 1, 1, 2, 1, 1, 2, 1};
static const double lcpQ[4] = {-1, -3, 3, 0};
static const double lcpSolution[4] = {0, 1.5, 0, 2};

static void LcpSize(void *data, int *n, int *nnz) {
  (void)data;
  *n = 4;
  *nnz = 9;
}
static void LcpBounds(void *data, int n, double *x, double *l, double *u) {
  (void)data;
  for (int i = 0; i < n; ++i) {
    x[i] = 0.0;
    l[i] = 0.0;
    u[i] = 1e20;
  }
  l[3] = u[3] = 2.0;
}
static int LcpFunction(void *data, int n, const double *z, double *f) {
  (void)data;
  for (int i = 0; i < n; ++i) f[i] = lcpQ[i];
  for (int j = 0; j < n; ++j) {
    for (int k = lcpStart[j] - 1; k < lcpStart[j] - 1 + lcpLen[j]; ++k) f[lcpRow[k] - 1] += lcpValue[k] * z[j];
  }
  return 0;
}
static int LcpJacobian(void *data, int n, const double *z, int wantf, double *f, int *nnz, int *colStart,
                       int *colLen, int *row, double *value) {
  if (wantf) LcpFunction(data, n, z, f);
  memcpy(colStart, lcpStart, sizeof lcpStart);
  memcpy(colLen, lcpLen, sizeof lcpLen);
  memcpy(row, lcpRow, sizeof lcpRow);
  memcpy(value, lcpValue, sizeof lcpValue);
  *nnz = 9;
  return 0;
}

/* Every Jacobian entry of the LCP is linear (type 0). */
static void LcpEntryTypes(void *data, int nnz, int *type) {
  (void)data;
  for (int k = 0; k < nnz; ++k) type[k] = 0;
}

/* Nonlinear MCP on x >= 0:
     F1 = x1^3 + x2 - 2,  F2 = x1 + 2 x2 - 3,  F3 = x3 + x1 + 1.
   x3 = 0 (F3 > 0 there); a bound active in x1 or x2 contradicts F1, F2 >= 0,
   and with both interior 2 x1^3 - x1 - 1 = (x1 - 1)(2 x1^2 + 2 x1 + 1) = 0:
   the one solution is (1, 1, 0). */
static const double mcpSolution[3] = {1, 1, 0};

static void McpSize(void *data, int *n, int *nnz) {
  (void)data;
  *n = 3;
  *nnz = 6;
}
static void McpBounds(void *data, int n, double *x, double *l, double *u) {
  (void)data;
  for (int i = 0; i < n; ++i) {
    x[i] = 2.0;
    l[i] = 0.0;
    u[i] = 1e20;
  }
}
static int McpFunction(void *data, int n, const double *x, double *f) {
  (void)data;
  (void)n;
  f[0] = x[0] * x[0] * x[0] + x[1] - 2.0;
  f[1] = x[0] + 2.0 * x[1] - 3.0;
  f[2] = x[2] + x[0] + 1.0;
  return 0;
}
static int McpJacobian(void *data, int n, const double *x, int wantf, double *f, int *nnz, int *colStart,
                       int *colLen, int *row, double *value) {
  if (wantf) McpFunction(data, n, x, f);
  colStart[0] = 1; colLen[0] = 3;
  row[0] = 1; value[0] = 3.0 * x[0] * x[0];
  row[1] = 2; value[1] = 1.0;
  row[2] = 3; value[2] = 1.0;
  colStart[1] = 4; colLen[1] = 2;
  row[3] = 1; value[3] = 1.0;
  row[4] = 2; value[4] = 2.0;
  colStart[2] = 6; colLen[2] = 1;
  row[5] = 3; value[5] = 1.0;
  *nnz = 6;
  return 0;
}

/* Constrained nonlinear system: x1 in [0, 10], x2 free,
     x1^2 + x2^2 = 4,  x1^2 - x2 = 1,
   whose one solution with x1 >= 0 is x1 = sqrt((1 + sqrt 13) / 2),
   x2 = (sqrt 13 - 1) / 2. */
static void CnsSize(void *data, int *n, int *nnz) {
  (void)data;
  *n = 2;
  *nnz = 4;
}
static void CnsBounds(void *data, int n, double *x, double *l, double *u) {
  (void)data;
  (void)n;
  x[0] = 1.0;
  x[1] = 1.0;
  l[0] = 0.0;
  u[0] = 10.0;
}
static int CnsFunction(void *data, int n, const double *x, double *f) {
  (void)data;
  (void)n;
  f[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
  f[1] = x[0] * x[0] - x[1] - 1.0;
  return 0;
}
static int CnsJacobian(void *data, int n, const double *x, int wantf, double *f, int *nnz, int *colStart,
                       int *colLen, int *row, double *value) {
  if (wantf) CnsFunction(data, n, x, f);
  colStart[0] = 1; colLen[0] = 2;
  row[0] = 1; value[0] = 2.0 * x[0];
  row[1] = 2; value[1] = 2.0 * x[0];
  colStart[1] = 3; colLen[1] = 2;
  row[2] = 1; value[2] = 2.0 * x[1];
  row[3] = 2; value[3] = -1.0;
  *nnz = 4;
  return 0;
}

/* ---- One solve of a problem; the records are static so that a jump out
   of the library leaves them readable. */

typedef enum { PROBLEM_LCP, PROBLEM_MCP, PROBLEM_CNS, PROBLEM_LINEAR } ProblemKind;

static Options *options = NULL;
static char **optionLines = NULL; /* null-terminated */
static int sameRecords = 0;       /* the second solve reuses the first one's records */
static MCP *problem = NULL;
static CNS *cns = NULL;

static void CreateRecords(ProblemKind kind) {
  options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  if (kind == PROBLEM_LCP || kind == PROBLEM_LINEAR) Options_Set(options, "presolve yes");
  for (char **line = optionLines; *line != NULL; ++line) {
    if (Options_Set(options, *line) != 0) {
      fprintf(stderr, "recovery_host: bad option line '%s'\n", *line);
      exit(2);
    }
  }
  if (kind == PROBLEM_CNS) {
    CNS_Interface rec;
    memset(&rec, 0, sizeof rec);
    rec.problem_size = CnsSize;
    rec.bounds = CnsBounds;
    rec.function_evaluation = CnsFunction;
    rec.jacobian_evaluation = CnsJacobian;
    cns = CNS_Create(2, 4);
    CNS_SetInterface(cns, &rec);
    return;
  }
  MCP_Interface rec;
  memset(&rec, 0, sizeof rec);
  const int lcp = kind == PROBLEM_LCP || kind == PROBLEM_LINEAR;
  rec.problem_size = lcp ? LcpSize : McpSize;
  rec.bounds = lcp ? LcpBounds : McpBounds;
  rec.function_evaluation = lcp ? LcpFunction : McpFunction;
  rec.jacobian_evaluation = lcp ? LcpJacobian : McpJacobian;
  problem = lcp ? MCP_Create(4, 9) : MCP_Create(3, 6);
  MCP_SetInterface(problem, &rec);
  if (kind == PROBLEM_LINEAR) {
    /* Declared as a modelling system declares a linear problem: the
       presolve reduces it further (here it solves it whole). */
    Presolve_Interface hooks;
    memset(&hooks, 0, sizeof hooks);
    hooks.jacobian_types = LcpEntryTypes;
    MCP_Jacobian_Structure_Constant(problem, 1);
    MCP_SetPresolveInterface(problem, &hooks);
  }
}

static void DestroyRecords(void) {
  if (problem != NULL) MCP_Destroy(problem);
  problem = NULL;
  if (cns != NULL) CNS_Destroy(cns);
  cns = NULL;
  Options_Destroy(options);
  options = NULL;
}

/* One solve with the k-th allocation of Tolmir_Solve refused (k = 0: none).
   Returns the termination code, or -1 when the error callback left the
   solve.  A CNS is converted before and copied back after the solve, also
   after a jump (CNSfromMCP releases the MCP that CNStoMCP built). */
static int Solve(ProblemKind kind, long k) {
  static Information info;
  static volatile int code;
  memset(&info, 0, sizeof info);
  info.outputMode = 7;
  if (kind == PROBLEM_CNS) {
    code = CNStoMCP(cns, &problem, NULL, NULL);
    if (code != 13) return code;
  }
  refusals = 0;
  allocationsLeft = k;
  if (setjmp(errorJump) == 0) {
    code = Tolmir_Solve(problem, &info);
  } else {
    code = -1;
  }
  allocationsLeft = 0;
  if (kind == PROBLEM_CNS) CNSfromMCP(cns, &problem);
  return code;
}

/* Largest distance of the solved point from the known solution. */
static double Distance(ProblemKind kind) {
  const double *x = kind == PROBLEM_CNS ? CNS_GetX(cns) : MCP_GetX(problem);
  double cnsSolution[2] = {sqrt((1.0 + sqrt(13.0)) / 2.0), (sqrt(13.0) - 1.0) / 2.0};
  const int lcp = kind == PROBLEM_LCP || kind == PROBLEM_LINEAR;
  const double *solution = lcp ? lcpSolution : kind == PROBLEM_MCP ? mcpSolution : cnsSolution;
  int n = lcp ? 4 : kind == PROBLEM_MCP ? 3 : 2;
  double worst = 0.0;
  for (int i = 0; i < n; ++i) worst = fmax(worst, fabs(x[i] - solution[i]));
  return worst;
}

/* All rounds of one problem; returns the number of rounds whose solve was
   left by the error callback. */
static long Rounds(ProblemKind kind, const char *name) {
  static volatile long k;
  static volatile long left;
  left = 0;
  for (k = 1;; ++k) {
    CreateRecords(kind);
    const int jumped = Solve(kind, k) == -1;
    const int refused = refusals > 0;
    if (refused && !jumped) Fail("an allocation was refused and the solve returned", name, k);
    if (jumped && !refused) Fail("the solve raised an error without a refused allocation", name, k);
    left += jumped;
    if (!sameRecords) {
      DestroyRecords();
      CreateRecords(kind);
    }

    /* The second solve, through the exported API. */
    if (Solve(kind, 0) != 1) Fail("the solve after the jump did not solve the problem", name, k);
    if (!(Distance(kind) < 1e-6)) Fail("the solve after the jump returned a wrong point", name, k);
    DestroyRecords();
    if (liveCount != 0) {
      char what[128];
      snprintf(what, sizeof what, "%ld blocks of the library are still live after the round", liveCount);
      Fail(what, name, k);
    }
    if (!refused) break; /* the solve made fewer than k allocations: every k was tried */
  }
  printf("%s: %ld rounds, %ld solves left by the error callback, no block live\n", name, (long)k, (long)left);
  return left;
}

int main(int argc, char **argv) {
  static const char *names[4] = {"lcp", "mcp", "cns", "linear"};
  static char *lines[64];
  int count = 0, named = 0;
  for (int a = 1; a < argc; ++a) {
    if (strchr(argv[a], ' ') != NULL) {
      if (count < 63) lines[count++] = argv[a];
    } else if (strcmp(argv[a], "same") == 0) {
      sameRecords = 1;
    } else {
      named = 1;
    }
  }
  lines[count] = NULL;
  optionLines = lines;
  Memory_SetInterface(&memory);
  Error_SetInterface(&errors);
  for (int kind = 0; kind < 4; ++kind) {
    int wanted = !named;
    for (int a = 1; a < argc; ++a) wanted |= strcmp(argv[a], names[kind]) == 0;
    if (wanted) Rounds((ProblemKind)kind, names[kind]);
  }
  Error_Default();
  Memory_Default();
  return 0;
}
