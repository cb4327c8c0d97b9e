/* Statistics report: the texts printed on the starting point before the
   first major iteration, on the final point after the last one, and the one
   EXIT line that names the outcome of a solve.

   Every line goes through Output_Printf.  A section governed by an option
   prints with (mode & 7) when the option is yes and (mode & 2) when it is
   no, so the status stream always receives it; a section whose mode is 0 is
   skipped.  The point listings and the EXIT line print with (mode & 3).
   The report reads the MCP's working bounds and names, x and the
   Evaluation at x (F and J); it writes only Workspace vector slot 1 and the
   merit family of the Workspace (the pool must exist). */
#ifndef TOLMIR_CORE_STATISTICS_H
#define TOLMIR_CORE_STATISTICS_H

#include "tolmir_config.h"
#include "tolmir_solver.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

/* Prints the EXIT line of code with the caller's mode (no masking). */
void Report_ExitMessage(TerminationCode code, int mode);
/* Initial report of x with e = (F(x), J(x)): INITIAL POINT (option
   output_initial_point, mode & 3), INITIAL STATISTICS, INITIAL POINT
   STATISTICS, INITIAL JACOBIAN NORM STATISTICS.  *modesUsed := the OR of the
   section modes printed (the point listing not included). */
void Report_InitialStatistics(MCP *mcp, const DenseVector *x, const Evaluation *e, int mode,
                              int *modesUsed);
/* Final report: FINAL STATISTICS, FINAL POINT STATISTICS, FINAL JACOBIAN
   NORM STATISTICS, FINAL DEGENERACY STATISTICS, then with mode & 3 the EXIT
   line of code and (option output_final_point) the FINAL POINT listing.
   *modesUsed as above. */
void Report_FinalStatistics(MCP *mcp, const DenseVector *x, const Evaluation *e,
                            TerminationCode code, int mode, int *modesUsed);
/* Body of a POINT STATISTICS section with the given (section) mode: zero
   columns and rows of J, their totals, the largest |x_i|, |F_i| and |J_ij|. */
void Report_ZeroRowsColumns(MCP *mcp, const DenseVector *x, const Evaluation *e, int mode);

/* ---- Sections over any problem record ------------------------------------

   The sections that need only names and bounds, for any problem record
   (the MCP report above uses them with the MCP's working names and bounds;
   the CNS report of the plug-ins' build with the CNS's). */
typedef struct Report_View {
  void *record;                                                /* the problem */
  void (*variableName)(void *record, int i, char *buf, int len);   /* name of variable i */
  void (*constraintName)(void *record, int i, char *buf, int len); /* name of row i */
  const DenseVector *l;                                        /* bounds (1-based) */
  const DenseVector *u;
} Report_View;

/* One "z[%4d]=% .3e f[%4d]=% .3e l[%4d]=% .3e u[%4d]=% .3e\n" line per
   entry of x. */
void Report_PointLinesOf(const Report_View *view, const DenseVector *x, const DenseVector *F,
                         int mode);
/* Body of a POINT STATISTICS section (see Report_ZeroRowsColumns). */
void Report_ZeroRowsColumnsOf(const Report_View *view, const DenseVector *x, const Evaluation *e,
                              int mode);
/* Largest and smallest nonzero row and column 1-norms of J with their
   names. */
void Report_NormStatisticsOf(const Report_View *view, const SparseMatrix *J, int mode);
/* The degenerate components (|F_i| < 1e-6 with x_i within 1e-6 of a bound)
   and their total. */
void Report_DegeneracyOf(const Report_View *view, const DenseVector *x, const DenseVector *F,
                         int mode);

TOLMIR_END_C

#endif
