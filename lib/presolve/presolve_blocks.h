/* Block gathering of the row presolve and the solvers of small blocks.

   A block is a set of at most 4 variables whose rows, with every other
   column held at its kept value, depend linearly on those variables only:
   M x + a complementary to l <= x <= u. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_BLOCKS_H
#define TOLMIR_PRESOLVE_PRESOLVE_BLOCKS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

enum { PRESOLVE_BLOCK_MAX = 4 };

/* A gathered block: members v[0..k-1] (1-based variable and row indices),
   their bounds, the coefficients M[j][m] of row v[j] in column v[m] and the
   constant terms a[j] = F(v[j]) - sum_m M[j][m] kept(v[m]). */
typedef struct PresolveBlock {
  int k;
  int v[PRESOLVE_BLOCK_MAX];
  double l[PRESOLVE_BLOCK_MAX], u[PRESOLVE_BLOCK_MAX];
  double M[PRESOLVE_BLOCK_MAX][PRESOLVE_BLOCK_MAX];
  double a[PRESOLVE_BLOCK_MAX];
} PresolveBlock;

/* Results of Presolve_GatherBlock besides the block size 1..4. */
enum {
  PRESOLVE_BLOCK_TOO_LARGE = -1, /* a fifth variable would join, or a row is too long */
  PRESOLVE_BLOCK_NOT_LINEAR = -2 /* a member row is not an active linear row */
};

/* Grows the block of row r (check[r] != 0) through the counted entries of
   its members' rows.  Returns its size, or one of the codes above.  Prints
   the block at `output_presolve_level` 3. */
int Presolve_GatherBlock(MCP *mcp, int r, PresolveBlock *block);

/* Takes the queued rows (the row queue of the level) one at a time, gathers
   their blocks and hands blocks of one, two and three rows to their solvers.
   *one, *two, *thr count the variables those fix, *wbd the bounds they
   tighten; *qua (four-row blocks, never reduced) stays 0.  Returns 13 when
   the queue is empty, or 9 or 10 from a solver. */
int GetBlock(MCP *mcp, int level, int *one, int *two, int *thr, int *qua, int *wbd);

/* The one-row block x_v: M x + a complementary to l <= x <= u.  Fixes x_v
   when the solution is unique, or when several exist and x_v occurs in no
   other row (the one nearest its kept value), or when the row vanishes and
   column v is empty (the kept value).  Returns 11 fixed, 9 no solution
   (reported), 13 nothing changed. */
int OneRow(MCP *mcp, int level, int *count, int *wbd, int v, double l, double u, double M,
           double a);

/* The two-row block X = x_v, Y = x_w: F_X = M11 X + M12 Y + a1,
   F_Y = M21 X + M22 Y + a2 on [lx, ux] x [ly, uy].  Fixes both when the
   block has one solution, or one of several when neither column has entries
   outside the block; fixes one and bounds the other when every solution
   shares the first one's value.  Returns 11 fixed, 9 no solution (reported)
   or a rejected value, a bound change's status, or 13 nothing changed (also
   when a solution of the block lies at an infinite value). */
int TwoRow(MCP *mcp, int level, int *count, int *wbd, int v, double lx, double ux, int w,
           double ly, double uy, double M11, double M12, double a1, double M21, double M22,
           double a2);

/* The three-row block b (b->k = 3).  A free variable that its own row, or
   the row of another free variable, can eliminate sends the block, reordered,
   to the equation solvers; otherwise a block whose map is coherently
   oriented on the box has one solution, which is fixed ("ThrRow Coherent").
   Returns 11 fixed, 9 no solution (reported) or a rejected value, a bound
   change's status, or 13 nothing changed. */
int ThrRowCoherent(MCP *mcp, int level, int *thr, int *wbd, const PresolveBlock *b);

/* The equation solvers of three-row blocks, on the block in the order given
   (variables b->v[0..2] = X, Y, Z; row i of b is the row complementary to the
   i-th variable, except with flag 1 in ThrRowEqn, where the second row
   belongs to Z and the third to Y):
   - ThrRowEqn: Z free, its row's coefficient on Z nonzero;
   - ThrRowEqnZer: Y and Z free, their rows involve X alone;
   - ThrRowEqnTwo: Y and Z free, no diagonal, the cross coefficients nonzero.
   Results as ThrRowCoherent. */
int ThrRowEqn(MCP *mcp, int level, int *thr, int *wbd, const PresolveBlock *b, int flag);
int ThrRowEqnZer(MCP *mcp, int level, int *thr, int *wbd, const PresolveBlock *b);
int ThrRowEqnTwo(MCP *mcp, int level, int *thr, int *wbd, const PresolveBlock *b);

/* The solution sets of a two-variable block (SolveTwo's outputs) with its
   box and the kept values of its variables. */
typedef struct TwoSolutions {
  double lx, ux, ly, uy, keptX, keptY;
  int nxl, nxu, nyl, nyu, neq;
  double xl[3], xu[3], yl[3], yu[3], xs[2], ys[2], coeff[3];
} TwoSolutions;

/* SolveTwo of the block into s (box and kept values given).  Returns
   PRESOLVE_SOLVED, or PRESOLVE_NOT_FINITE when a solution lies at an
   infinite value or when, with `zerotol` below PRESOLVE_SIGN_TOLERANCE, the
   counts of the sets change with `zerotol` raised to it (they rest on a sign
   the data do not decide); the caller then leaves the block alone. */
int Presolve_SolveTwoSets(double M11, double M12, double a1, double M21, double M22, double a2,
                          double lx, double ux, double ly, double uy, double keptX, double keptY,
                          TwoSolutions *s);

/* True when the block has no solution also within the feasibility
   tolerance (`zerotol` raised to it for the solve): the test that tells an
   infeasible block from one that only misses `zerotol`.  A block with a
   solution at an infinite value counts as not empty. */
int Presolve_TwoSetsEmptyWithin(double M11, double M12, double a1, double M21, double M22,
                                double a2, double lx, double ux, double ly, double uy);

/* One solution of the block, boundary cases first (xl, xu, yl, yu), then
   the interior set, the values within a set taken from the kept values. */
void Presolve_ChooseTwo(const TwoSolutions *s, double *X, double *Y);

/* The one solution of a block whose counts add up to 1. */
void Presolve_UniqueTwo(const TwoSolutions *s, double *X, double *Y);

TOLMIR_END_C

#endif
