// Three-row blocks: the choice of solver and the coherently oriented case.
#include "presolve/presolve_blocks.h"
#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_solve_three.h"
#include "presolve/presolve_tolerance.h"
#include "tolmir_solver.h"

namespace {

bool IsFree(const PresolveBlock &b, int i) {
  return !Presolve_IsFinite(b.l[i]) && !Presolve_IsFinite(b.u[i]);
}

bool Nonzero(double m) { return PRESOLVE_NE(m, 0.0, Presolve_JacobianTolerance()); }

// The block with the variables in the order o and the rows in the order r
// (1-based positions of the original block).
PresolveBlock Reorder(const PresolveBlock &b, const int o[3], const int r[3]) {
  PresolveBlock c = b;
  for (int i = 0; i < 3; i++) {
    c.v[i] = b.v[o[i] - 1];
    c.l[i] = b.l[o[i] - 1];
    c.u[i] = b.u[o[i] - 1];
    c.a[i] = b.a[r[i] - 1];
    for (int k = 0; k < 3; k++) c.M[i][k] = b.M[r[i] - 1][o[k] - 1];
  }
  return c;
}

}  // namespace

extern "C" int ThrRowCoherent(MCP *mcp, int level, int *thr, int *wbd, const PresolveBlock *block) {
  const PresolveBlock &b = *block;
  const bool f1 = IsFree(b, 0), f2 = IsFree(b, 1), f3 = IsFree(b, 2);
  enum Solver { EQN, TWO, ZER };
  // The hand-overs, tried in order: condition, solver, variable order, row
  // order (the variables' own when zero), pairing flag.
  struct Rule {
    bool applies;
    Solver solver;
    int order[3], rows[3], flag;
  } rules[] = {
      {f1 && Nonzero(b.M[0][0]), EQN, {2, 3, 1}, {0}, 0},
      {f2 && Nonzero(b.M[1][1]), EQN, {1, 3, 2}, {0}, 0},
      {f3 && Nonzero(b.M[2][2]), EQN, {1, 2, 3}, {0}, 0},
      {f1 && f2 && Nonzero(b.M[0][1]) && Nonzero(b.M[1][0]), TWO, {3, 2, 1}, {0}, 0},
      {f1 && f3 && Nonzero(b.M[0][2]) && Nonzero(b.M[2][0]), TWO, {2, 3, 1}, {0}, 0},
      {f2 && f3 && Nonzero(b.M[1][2]) && Nonzero(b.M[2][1]), TWO, {1, 2, 3}, {0}, 0},
      {f1 && f2 && Nonzero(b.M[0][1]), EQN, {3, 1, 2}, {3, 2, 1}, 1},
      {f1 && f2 && Nonzero(b.M[1][0]), EQN, {3, 2, 1}, {3, 1, 2}, 1},
      {f1 && f2 && !f3, ZER, {3, 2, 1}, {0}, 0},
      {f1 && f3 && Nonzero(b.M[0][2]), EQN, {2, 1, 3}, {2, 3, 1}, 1},
      {f1 && f3 && Nonzero(b.M[2][0]), EQN, {2, 3, 1}, {2, 1, 3}, 1},
      {f1 && f3 && !f2, ZER, {2, 3, 1}, {0}, 0},
      {f2 && f3 && Nonzero(b.M[1][2]), EQN, {1, 2, 3}, {1, 3, 2}, 1},
      {f2 && f3 && Nonzero(b.M[2][1]), EQN, {1, 3, 2}, {1, 2, 3}, 1},
      {f2 && f3 && !f1, ZER, {1, 2, 3}, {0}, 0},
  };
  for (const Rule &rule : rules) {
    if (!rule.applies) continue;
    const PresolveBlock c = Reorder(b, rule.order, rule.rows[0] != 0 ? rule.rows : rule.order);
    switch (rule.solver) {
      case EQN:
        return ThrRowEqn(mcp, level, thr, wbd, &c, rule.flag);
      case TWO:
        return ThrRowEqnTwo(mcp, level, thr, wbd, &c);
      default:
        return ThrRowEqnZer(mcp, level, thr, wbd, &c);
    }
  }
  double M[3][3];
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 3; k++) M[i][k] = b.M[i][k];
  if (!CoherentOrientation(M, b.l, b.u)) return TERMINATION_CONTINUE;
  double x[3];
  // No accepted piece (only by rounding): the block is left alone.
  if (!SolveThree(M, b.a, b.l, b.u, x)) return TERMINATION_CONTINUE;
  return FixBlockVariables(mcp, level, b.v, x, 3, "ThrRow Coherent", thr);
}
