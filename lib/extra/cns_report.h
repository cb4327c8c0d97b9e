/* The statistics report for a constrained nonlinear system (CNS): the
   sections, texts and gating options of the MCP report (core/statistics.h)
   with the CNS's working bounds and its variable and constraint names.

   Gating: a section governed by an option prints with (modes & 7) when the
   option is yes, else (modes & 2); an empty mask skips it.  Whenever a
   section prints, *printed receives the whole modes value (or-ed in; it
   starts at 0).  The point listings and the EXIT line print with
   (modes & 3).  The statistics section of a CNS is its header alone.  The
   report writes the workspace's vector slot 1 (the pool must exist, as it
   does while a CNS record lives). */
#ifndef TOLMIR_EXTRA_CNS_REPORT_H
#define TOLMIR_EXTRA_CNS_REPORT_H

#include "tolmir_config.h"
#include "core/cns.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/sparse_matrix.h"

TOLMIR_BEGIN_C

/* The EXIT line of code with the given modes (the MCP report's table). */
void Report_CNS_ExitMessage(int code, int modes);
/* INITIAL POINT (output_initial_point, modes & 3), INITIAL STATISTICS,
   INITIAL POINT STATISTICS, INITIAL JACOBIAN NORM STATISTICS. */
void Report_CNS_InitialStatistics(CNS *cns, const DenseVector *x, const Evaluation *ev, int modes,
                                  int *printed);
/* FINAL STATISTICS, FINAL POINT STATISTICS, FINAL JACOBIAN NORM STATISTICS,
   FINAL DEGENERACY STATISTICS; with modes & 3 the EXIT line (and *printed
   |= modes & 3) and, with output_final_point, the FINAL POINT listing. */
void Report_CNS_FinalStatistics(CNS *cns, const DenseVector *x, const Evaluation *ev, int code,
                                int modes, int *printed);
/* The section bodies. */
void Report_CNS_Point(CNS *cns, const DenseVector *x, const Evaluation *ev, int modes);
void Report_CNS_Statistics(CNS *cns, const DenseVector *x, const Evaluation *ev, int modes);
void Report_CNS_ZeroRowsColumns(CNS *cns, const DenseVector *x, const Evaluation *ev, int modes);
void Report_CNS_NormStatistics(CNS *cns, const SparseMatrix *J, int modes);
void Report_CNS_Degeneracy(CNS *cns, const DenseVector *x, const DenseVector *F, int modes);

TOLMIR_END_C

#endif
