/* Two-variable block solve: every solution of a two-variable box LCP, and the
   small operations on solution sets that it uses. */
#ifndef TOLMIR_PRESOLVE_SOLVE_TWO_H
#define TOLMIR_PRESOLVE_SOLVE_TWO_H

#include "presolve/presolve_solve_one.h"

TOLMIR_BEGIN_C

/* Interior-case codes of SolveTwo (nsol_eq). */
enum {
  SOLVE_TWO_EQ_POINT = 1,        /* one interior point (xs[0], ys[0]) */
  SOLVE_TWO_EQ_NONE = 0,         /* no interior solution */
  SOLVE_TWO_EQ_X_FIXED = -1,     /* X = xs[0] strictly inside, Y anywhere in [ylo, yhi] */
  SOLVE_TWO_EQ_Y_FIXED = -2,     /* Y = ys[0] strictly inside, X anywhere in [xlo, xhi] */
  SOLVE_TWO_EQ_LINE_X = -3,      /* the segment of row X's line inside the box */
  SOLVE_TWO_EQ_LINE_Y = -4,      /* the segment of row Y's line inside the box */
  SOLVE_TWO_EQ_BOX = -5          /* every point of the box */
};

/* Results of ClipLine. */
enum {
  CLIP_LINE_SEGMENT = -1,  /* the line crosses the box from (xs[0], ys[0]) to (xs[1], ys[1]) */
  CLIP_LINE_MISSES = 0,    /* no point of the line lies in the box */
  CLIP_LINE_CORNER = 1,    /* it touches the box in one corner, (xs[0], ys[0]) */
  CLIP_LINE_NOT_FINITE = 2 /* a coordinate of the segment is not finite; xs, ys undefined */
};

/* Solves the block
     F_X = m11*X + m12*Y + q1 complementary to xlo <= X <= xhi,
     F_Y = m21*X + m22*Y + q2 complementary to ylo <= Y <= yhi
   (callers pass xlo <= xhi and ylo <= yhi).  Solution sets in the convention
   of SolveOne: xl and xu hold the values of Y with X at xlo or xhi, yl and yu
   the values of X with Y at ylo or yhi; a boundary case whose bound is
   infinite has count 0.  nsol_eq is one of the SOLVE_TWO_EQ codes with xs,
   ys (point k is (xs[k], ys[k])) and coeff (cx, cy, c0: the line
   cx*X + cy*Y + c0 = 0 of an infinite interior set; zero otherwise).  Each
   corner solution is counted in one boundary case only, so with finitely
   many solutions the counts add up to their number.  With
   `output_presolve_level` 3 or more one log line reports the counts.

   Returns PRESOLVE_SOLVED, or PRESOLVE_NOT_FINITE when some zero of the
   block lies at an infinite value: then every count and nsol_eq are 0 and the
   caller must leave the block unreduced.  Pure computation. */
int SolveTwo(double m11, double m12, double q1, double m21, double m22, double q2,
             double xlo, double xhi, double ylo, double yhi,
             int *nsol_xl, double xl[3], int *nsol_xu, double xu[3],
             int *nsol_yl, double yl[3], int *nsol_yu, double yu[3],
             int *nsol_eq, double xs[2], double ys[2], double coeff[3]);

/* Keeps the part of the set where a*z + b >= 0 (within `presolve_zero_tolerance`). */
void FilterSet(double a, double b, int *count, double values[3]);

/* When u equals bound, removes every point equal to v from the set (the others
   keep their order).  Intervals and empty sets are left alone. */
void RemovePoint(double u, double v, int *count, double bound, double values[3]);

/* Clips the line a*X + b*Y + c = 0 (a and b nonzero) to the box; xs[0] <= xs[1]
   for a segment.  Returns one of the CLIP_LINE codes. */
int ClipLine(double a, double b, double c, double xlo, double xhi, double ylo, double yhi,
             double xs[2], double ys[2]);

/* Assigns every corner solution found twice by the boundary cases to one of
   them. */
void ResolveCorners(double xlo, double xhi, double ylo, double yhi,
                    int *nsol_xl, double xl[3], int *nsol_xu, double xu[3],
                    int *nsol_yl, double yl[3], int *nsol_yu, double yu[3]);

TOLMIR_END_C

#endif
