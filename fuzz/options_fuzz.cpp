// libFuzzer target: the input is written as an options file, read into a
// fresh option set (defaults first), and three small problems are solved
// with those options under AddressSanitizer and UndefinedBehaviorSanitizer.
//
// A run ends as a finding (the process aborts) when
// - a solve reports code 1 at a point that this harness's own residual
//   rejects: x not finite, or the infinity norm of the minimum-map residual
//   x - mid(l, x - F, u), with F from the harness's own function, above
//   10 * convergence_tolerance + 1e-12 (the solver's stopping rule bounds a
//   Fischer-Burmeister or normal-map residual; the minimum map is within a
//   factor of about 3.4 of either on a box);
// - a block the library allocated through the memory service is still live
//   after a run that ended normally;
// - a sanitizer reports, or a solve hangs: every solve is capped at
//   kSolveSeconds through time_limit, so a run that outlasts libFuzzer's
//   -timeout ignored the time limit.
//
// An Error of the library (for example a basis method whose library cannot
// be loaded) is an outcome the options may ask for, not a finding: the
// harness's error service leaves the solve by a long jump, as the plug-in
// hosts do, forgets the library's work records (Tolmir_Abandon) and frees
// every block the run allocated.
//
// The options file is trusted input (factorization_library_name names a
// library to load): the harness restores that one option to its default
// after reading, so that fuzz input never chooses what is loaded.
#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cmath>

#include "core/general_options.h"
#include "engine/solver.h"
#include "factor/basis_options.h"
#include "tolmir_error.h"
#include "tolmir_mcp.h"
#include "tolmir_memory.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

constexpr double kSolveSeconds = 0.1;
constexpr double kBig = 1e20;  // an infinite bound as hosts write it

// ---- Memory: every block the library holds, so that a run ended by an
// Error can be released as a whole.

// The service stands for a machine with kMostBytes for the library: a
// request beyond it (option values can ask for gigabytes of factor room or
// history) fails, which the library reports as an Error, instead of ending
// the fuzzer on its own memory limit.
constexpr size_t kMostBytes = size_t(1) << 30;

struct Block {
  Block *prev;
  Block *next;
  size_t size;
  max_align_t align[1];  // the caller's memory starts here
};

Block g_blocks = {&g_blocks, &g_blocks, 0, {}};
long g_live = 0;
size_t g_bytes = 0;

void *Allocate(void *, unsigned int size) {
  if (size > kMostBytes - g_bytes) return nullptr;
  Block *b = static_cast<Block *>(malloc(offsetof(Block, align) + size));
  if (b == nullptr) return nullptr;
  b->size = size;
  g_bytes += size;
  b->next = g_blocks.next;
  b->prev = &g_blocks;
  g_blocks.next->prev = b;
  g_blocks.next = b;
  ++g_live;
  return b->align;
}

void Free(void *, void *p) {
  if (p == nullptr) return;
  Block *b = reinterpret_cast<Block *>(static_cast<char *>(p) - offsetof(Block, align));
  b->prev->next = b->next;
  b->next->prev = b->prev;
  --g_live;
  g_bytes -= b->size;
  free(b);
}

void FreeAll() {
  while (g_blocks.next != &g_blocks) Free(nullptr, g_blocks.next->align);
}

Memory_Interface g_memory = {nullptr, Allocate, Allocate, Free, Free};

// ---- Output discarded (still formatted by the library); errors jump back.

void Print(void *, int, const char *) {}
Output_Interface g_output = {nullptr, Print, nullptr};

jmp_buf g_errorJump;
void ErrorJump(void *, const char *) { longjmp(g_errorJump, 1); }
Error_Interface g_errors = {nullptr, ErrorJump, nullptr};

// ---- The three problems: dense F and Jacobian, l <= x <= u.

struct Problem {
  int n;
  const double *l, *u, *x0;
  void (*F)(const double *x, double *f);
  void (*J)(const double *x, double *jac);  // row-major n x n
};

// F(x) = -x - 1 on x >= 0: no solution.
const double kL1[] = {0}, kU1[] = {kBig}, kX1[] = {0};
void F1(const double *x, double *f) { f[0] = -x[0] - 1.0; }
void J1(const double *, double *jac) { jac[0] = -1.0; }

// F(x) = x - 0.5 on [0, 0.02]: the solution is x = 0.02 at its upper bound.
const double kL2[] = {0}, kU2[] = {0.02}, kX2[] = {0};
void F2(const double *x, double *f) { f[0] = x[0] - 0.5; }
void J2(const double *, double *jac) { jac[0] = 1.0; }

// F(x) = A x + x^3 + q on x >= 0, solution (1, 0, 2).
const double kA3[9] = {3, 1, 0, 1, 3, 1, 0, 1, 3};
const double kQ3[3] = {-4, 0, -14};
const double kL3[] = {0, 0, 0}, kU3[] = {kBig, kBig, kBig}, kX3[] = {10, 10, 10};
void F3(const double *x, double *f) {
  for (int i = 0; i < 3; ++i) {
    f[i] = kQ3[i] + x[i] * x[i] * x[i];
    for (int j = 0; j < 3; ++j) f[i] += kA3[i * 3 + j] * x[j];
  }
}
void J3(const double *x, double *jac) {
  for (int k = 0; k < 9; ++k) jac[k] = kA3[k];
  for (int i = 0; i < 3; ++i) jac[i * 3 + i] += 3.0 * x[i] * x[i];
}

const Problem kProblems[] = {
    {1, kL1, kU1, kX1, F1, J1},
    {1, kL2, kU2, kX2, F2, J2},
    {3, kL3, kU3, kX3, F3, J3},
};

const Problem &Of(void *data) { return *static_cast<const Problem *>(data); }

void ProblemSize(void *data, int *n, int *nnz) {
  *n = Of(data).n;
  *nnz = Of(data).n * Of(data).n;
}

void Bounds(void *data, int n, double *x, double *l, double *u) {
  const Problem &p = Of(data);
  for (int i = 0; i < n; ++i) {
    x[i] = p.x0[i];
    l[i] = p.l[i];
    u[i] = p.u[i];
  }
}

int Function(void *data, int, const double *x, double *f) {
  Of(data).F(x, f);
  return 0;
}

// Every entry of the dense Jacobian, column by column (1-based).
int Jacobian(void *data, int n, const double *x, int wantf, double *f, int *nnz, int *colStart,
             int *colLen, int *row, double *value) {
  const Problem &p = Of(data);
  if (wantf) p.F(x, f);
  double jac[9];
  p.J(x, jac);
  int k = 0;
  for (int j = 0; j < n; ++j) {
    colStart[j] = k + 1;
    colLen[j] = n;
    for (int i = 0; i < n; ++i) {
      row[k] = i + 1;
      value[k] = jac[i * n + j];
      ++k;
    }
  }
  *nnz = k;
  return 0;
}

// The harness's own judgement of a claimed solution x (full problem, bounds
// of magnitude at least `infinity` infinite as the library reads them).
void CheckSolution(const Problem &p, const double *x, double tolerance, double infinity,
                   const uint8_t *options, size_t size) {
  double f[3];
  bool finite = true;
  for (int i = 0; i < p.n; ++i) finite = finite && std::isfinite(x[i]);
  double worst = 0.0;
  if (finite) {
    p.F(x, f);
    for (int i = 0; i < p.n; ++i) {
      const double l = p.l[i] <= -infinity ? -HUGE_VAL : p.l[i];
      const double u = p.u[i] >= infinity ? HUGE_VAL : p.u[i];
      const double mid = std::fmin(std::fmax(x[i] - f[i], l), u);
      const double r = std::fabs(x[i] - mid);
      if (!(r <= worst)) worst = r;
    }
  }
  const double limit = 10.0 * std::fmax(tolerance, 0.0) + 1e-12;
  if (finite && worst <= limit) return;
  fprintf(stderr,
          "FINDING: code 1 for problem n = %d at x[0] = %.17g with min-map residual %.6g "
          "(limit %.6g)\noptions file:\n%.*s\n",
          p.n, x[0], worst, limit, (int)size, reinterpret_cast<const char *>(options));
  abort();
}

char g_path[64];
char g_defaultLibrary[BASIS_LIBRARY_NAME_CAPACITY];

// What the long jump back from an Error may read: static storage.
Options *g_options = nullptr;
MCP *g_problem = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Memory_SetInterface(&g_memory);
  Output_SetInterface(&g_output);
  Error_SetInterface(&g_errors);
  snprintf(g_path, sizeof g_path, "/tmp/tolmir_fuzz_%ld.opt", (long)getpid());
  atexit([] { unlink(g_path); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *file = fopen(g_path, "wb");
  if (file == nullptr) return 0;
  if (size > 0) fwrite(data, 1, size, file);
  fclose(file);

  if (setjmp(g_errorJump) != 0) {
    // An Error ended the run: forget the library's work records and
    // release everything the run allocated.
    Tolmir_Abandon();
    FreeAll();
    g_options = nullptr;
    g_problem = nullptr;
    return 0;
  }

  g_options = Options_Create();
  Tolmir_AddOptions(g_options);
  Options_Default(g_options);
  memcpy(g_defaultLibrary, Basis_LibraryName(), sizeof g_defaultLibrary);
  Options_Read(g_options, g_path);
  memcpy(Basis_LibraryName(), g_defaultLibrary, sizeof g_defaultLibrary);
  double &limit = GeneralOptions[OPT_TIME_LIMIT].doubleValue;
  if (!(limit <= kSolveSeconds)) limit = kSolveSeconds;
  // Kept for the checks: the solves may change option values.
  const double tolerance = GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue;
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;

  for (const Problem &p : kProblems) {
    g_problem = MCP_Create(p.n, p.n * p.n);
    MCP_Interface callbacks = {const_cast<Problem *>(&p), ProblemSize, Bounds, Function, Jacobian,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    MCP_SetInterface(g_problem, &callbacks);
    Information info;
    memset(&info, 0, sizeof info);
    info.outputMode = 7;
    const int code = Tolmir_Solve(g_problem, &info);
    if (code == TERMINATION_SOLVED) {
      CheckSolution(p, MCP_GetX(g_problem), tolerance, infinity, data, size);
    }
    MCP_Destroy(g_problem);
    g_problem = nullptr;
  }
  Options_Destroy(g_options);
  g_options = nullptr;
  if (g_live != 0) {
    fprintf(stderr, "FINDING: %ld blocks of the library still live after a run\n", g_live);
    abort();
  }
  return 0;
}
