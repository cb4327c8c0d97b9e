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

TOLMIR_END_C

#endif
