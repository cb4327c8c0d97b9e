/* Scalar complementarity solve: every solution of a one-variable box LCP. */
#ifndef TOLMIR_PRESOLVE_SOLVE_ONE_H
#define TOLMIR_PRESOLVE_SOLVE_ONE_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* Results of the exact small solves. */
enum {
  PRESOLVE_NOT_FINITE = 0, /* a zero of a row lies at an infinite value; nothing solved */
  PRESOLVE_SOLVED = 1      /* every output written */
};

/* A solution set of one variable: count -1 means every point of the closed
   interval [values[0], values[1]] (either end may be infinite); count 0..3
   means that many points in values[0 .. count-1].  Elements beyond those in
   use are left as they were. */

/* Finds every x with l <= x <= u complementary to F(x) = a*x + b: x = l and
   F >= 0, x = u and F <= 0, or l < x < u and F = 0.  Callers pass l <= u;
   infinite bounds are +-`infinity`.  Points are listed in increasing order and
   an infinite bound is never returned as a point (it may end an interval).
   `a` counts as zero within `presolve_jacobian_tolerance`, values of x and b
   are compared within `presolve_zero_tolerance`.

   Returns PRESOLVE_SOLVED with *count and values[] written, or
   PRESOLVE_NOT_FINITE, writing nothing, when a is nonzero and the zero -b/a of
   F lies at or beyond `infinity` (the caller leaves the row unreduced).
   Pure computation: keeps no state. */
int SolveOne(double a, double b, double l, double u, int *count, double values[3]);

TOLMIR_END_C

#endif
