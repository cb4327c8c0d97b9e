// Statistics report: the initial and final reports on a point and the EXIT
// line of a solve.
#include "core/statistics.h"

#include <math.h>

#include "core/general_options.h"
#include "core/mcp_evaluation.h"
#include "core/residual.h"
#include "core/sparse_matrix_numerics.h"
#include "core/workspace.h"
#include "tolmir_output.h"

namespace {

// Turns a point, its function values and its Jacobian into the printed text of a solve's initial
// and final reports. The two report functions build a Report_View of the MCP, work out which
// output streams each section goes to, print its heading and pass that mode on to the section's
// body. Most bodies reach names and bounds only through the view, so they also serve other problem
// records; the residual section needs the MCP itself. Norms and the merit gradient are computed in
// Workspace vector slot 1, which each such step overwrites, so the pool must exist and x must not
// live in that slot.
enum { NAME_BUFFER = 256 };

// The tests differ at the edge: a row or column norm of exactly 1e-6 counts as zero (<=), while an
// |F_i| of exactly 1e-6 does not (<).
const double kZero = 1e-6;  // zero norm, zero F and at-bound threshold

// Name of variable / constraint i of the report's problem; empty for index
// 0 (nothing to name, e.g. the worst index of an empty problem).
struct Name {
  // The buffer sits inside the struct and is returned by value, so two names can appear in one
  // Output_Printf call without sharing storage. Each temporary lives until the end of that full
  // expression; do not keep its text pointer longer.
  char text[NAME_BUFFER];
};

Name VariableName(const Report_View *view, int i) {
  Name name;
  name.text[0] = '\0';
  if (i >= 1) view->variableName(view->record, i, name.text, NAME_BUFFER);
  return name;
}

Name ConstraintName(const Report_View *view, int i) {
  Name name;
  name.text[0] = '\0';
  if (i >= 1) view->constraintName(view->record, i, name.text, NAME_BUFFER);
  return name;
}

// Adapters that give the MCP name getters the void * signature of Report_View. The cast holds
// because McpView stores the MCP as the record that comes back here.
void McpVariableName(void *record, int i, char *buf, int len) {
  MCP_GetVariableName((MCP *)record, i, buf, len);
}
void McpConstraintName(void *record, int i, char *buf, int len) {
  MCP_GetConstraintName((MCP *)record, i, buf, len);
}

// The report's view of an MCP: its working names and bounds.
Report_View McpView(MCP *mcp) {
  // The initializers follow the field order of Report_View. The two callbacks have the same type,
  // as do the two bounds, so swapping either pair would compile and silently mislabel the report.
  Report_View view = {mcp, McpVariableName, McpConstraintName, MCP_GetLowerBounds(mcp),
                      MCP_GetUpperBounds(mcp)};
  return view;
}

// Section mode of a report section governed by a boolean option: the
// caller's streams when the option is yes, only the status stream when no.
int SectionMode(int option, int mode) {
  // With mode 7 a section prints with 7 when its option is yes and with 2 when it is no. With mode
  // 5 and the option no the result is 0, which the callers take as "skip the section, heading
  // included".
  return GeneralOptions[option].boolValue ? (mode & 7) : (mode & 2);
}

// Workspace vector slot 1 with room for n entries.
DenseVector *ScratchVector(int n) {
  // Every call returns the same vector, so a result must be used up before the next call's user
  // fills it. It is resized only when too small; otherwise its old size and contents remain until
  // a computation overwrites them.
  DenseVector *v = Workspace_GetVector(1);
  if (v->capacity < n) DenseVector_Size(v, n);
  return v;
}

// The four residual measures and the Fischer-Burmeister merit gradient.
void ResidualMeasures(MCP *mcp, const DenseVector *x, const Evaluation *e, int mode) {
  const Report_View view = McpView(mcp);
  const DenseVector *l = MCP_GetLowerBounds(mcp);
  const DenseVector *u = MCP_GetUpperBounds(mcp);
  static const struct {
    ResidualFunction code;
    const char *format;
  } measures[] = {
      {RESIDUAL_COMPLEMENTARITY, "Inf-Norm of Complementarity . . % 5.4e eqn: (%.29s)\n"},
      {RESIDUAL_NORMAL_MAP, "Inf-Norm of Normal Map. . . . . % 5.4e eqn: (%.29s)\n"},
      {RESIDUAL_MINIMUM_MAP, "Inf-Norm of Minimum Map . . . . % 5.4e eqn: (%.29s)\n"},
      {RESIDUAL_FISCHER, "Inf-Norm of Fischer Function. . % 5.4e eqn: (%.29s)\n"},
  };
  for (const auto &m : measures) {
    // Reset for each measure, so an index from the previous one cannot name the wrong equation;
    // index 0 prints as an empty name.
    double value = 0.0;
    int index = 0;
    MCP_Residual_FFunction(mcp, m.code, RESIDUAL_NORM_INFINITY, l, u, x, e, &value, &index);
    Output_Printf(mode, m.format, value, ConstraintName(&view, index).text);
  }
  DenseVector *g = ScratchVector(DenseVector_GetSize(x));
  double merit = 0.0;
  MCP_DMerit_Function(mcp, RESIDUAL_FISCHER, l, u, x, e, &merit, g);
  double value = 0.0;
  int index = 0;
  // Both norms are taken from the same g, so nothing that uses slot 1 may come between the
  // gradient call and the two-norm below.
  DenseVector_InfNorm(&value, &index, g);
  Output_Printf(mode, "Inf-Norm of Grad Fischer Fcn. . % 5.4e eqn: (%.29s)\n", value,
                ConstraintName(&view, index).text);
  Output_Printf(mode, "Two-Norm of Grad Fischer Fcn. . % 5.4e\n", DenseVector_TwoNorm(g));
}

// Prints the k-th zero line (k counted from 1) of a kind: the first
// output_maximum_zero_log - 1 to the section's streams, up to
// output_maximum_zero_listing - 1 to the listing, the rest only counted.
int ZeroLineMode(int k, int mode) {
  if (k < GeneralOptions[OPT_OUTPUT_MAXIMUM_ZERO_LOG].intValue) return mode;
  if (k < GeneralOptions[OPT_OUTPUT_MAXIMUM_ZERO_LISTING].intValue) return mode & 4;
  return 0;
}

}  // namespace

extern "C" void Report_NormStatisticsOf(const Report_View *view, const SparseMatrix *J,
                                        int mode) {
  // One vector holds the row sums first and the column sums later, so it needs room for the longer
  // of the two: 5 entries for a 3 by 5 matrix.
  const int n = SparseMatrix_GetRows(J) > SparseMatrix_GetCols(J) ? SparseMatrix_GetRows(J)
                                                                  : SparseMatrix_GetCols(J);
  DenseVector *work = ScratchVector(n);
  double value = 0.0;
  int index = 0;
  SparseMatrix_MaxRowSumAbs(&value, &index, work, J);
  Output_Printf(mode, "Maximum Row Norm. . . . . . . . % 5.4e eqn: (%.29s)\n", value,
                ConstraintName(view, index).text);
  // Reads the row sums that the maximum search above left in work, so it has to run before the
  // column sums replace them. The column pair below depends on the same order.
  DenseVector_MinAbs(&value, &index, work);
  Output_Printf(mode, "Minimum Row Norm. . . . . . . . % 5.4e eqn: (%.29s)\n", value,
                ConstraintName(view, index).text);
  SparseMatrix_MaxColSumAbs(&value, &index, work, J);
  Output_Printf(mode, "Maximum Column Norm . . . . . . % 5.4e var: (%.29s)\n", value,
                VariableName(view, index).text);
  DenseVector_MinAbs(&value, &index, work);
  Output_Printf(mode, "Minimum Column Norm . . . . . . % 5.4e var: (%.29s)\n", value,
                VariableName(view, index).text);
}

extern "C" void Report_PointLinesOf(const Report_View *view, const DenseVector *x,
                                    const DenseVector *F, int mode) {
  // The size of x alone bounds the loop; F and both bounds of the view must have at least as many
  // entries.
  for (int i = 1; i <= DenseVector_GetSize(x); ++i) {
    Output_Printf(mode, "z[%4d]=% .3e f[%4d]=% .3e l[%4d]=% .3e u[%4d]=% .3e\n", i,
                  DenseVector_Value(x, i), i, DenseVector_Value(F, i), i,
                  DenseVector_Value(view->l, i), i, DenseVector_Value(view->u, i));
  }
}

extern "C" void Report_DegeneracyOf(const Report_View *view, const DenseVector *x,
                                    const DenseVector *F, int mode) {
  int count = 0;
  for (int i = 1; i <= DenseVector_GetSize(x); ++i) {
    double f = fabs(DenseVector_Value(F, i));
    // Written as a negated "less than" so that a NaN in F is skipped too, since every comparison
    // with NaN is false.
    if (!(f < kZero)) continue;
    double xi = DenseVector_Value(x, i), li = DenseVector_Value(view->l, i);
    double ui = DenseVector_Value(view->u, i);
    double gap;
    // The lower bound is tested first, so a variable close to both bounds is measured against the
    // lower one. A point slightly outside its bound also qualifies, with its negative distance
    // raised to 0.
    if (xi < li + kZero) {
      gap = xi - li > 0.0 ? xi - li : 0.0;
    } else if (xi > ui - kZero) {
      gap = ui - xi > 0.0 ? ui - xi : 0.0;
    } else {
      continue;
    }
    // The printed figure is the larger of |F_i| and the distance to the bound, that is, how far
    // the pair is from exact degeneracy. For l = 0, x = 4e-7 and F = -2e-7 it is 4e-7.
    Output_Printf(mode,
                  "Degenerate. . . . . . . . . . . % 5.4e eqn: (%.29s)\n"
                  "                                            var: (%.29s)\n",
                  f > gap ? f : gap, ConstraintName(view, i).text, VariableName(view, i).text);
    ++count;
  }
  Output_Printf(mode, "Total Degenerates . . . . . . . % d\n", count);
}

extern "C" void Report_ExitMessage(TerminationCode code, int mode) {
  const char *text;
  switch (code) {
    case TERMINATION_SOLVED:
      text = "\n ** EXIT - solution found.\n";
      break;
    case TERMINATION_MAJOR_ITERATION_LIMIT:
    case TERMINATION_CUMULATIVE_ITERATION_LIMIT:
      text = "\n ** EXIT - iteration limit.\n";
      break;
    case TERMINATION_TIME_LIMIT:
      text = "\n ** EXIT - time limit.\n";
      break;
    case TERMINATION_USER_INTERRUPT:
      text = "\n ** EXIT - user interrupt.\n";
      break;
    case TERMINATION_INCONSISTENT_BOUNDS:
    case TERMINATION_INFEASIBLE:
      text = "\n *** EXIT - infeasible.\n";
      break;
    case TERMINATION_DOMAIN_ERROR:
      text = "\n *** EXIT - domain violation error.\n";
      break;
    // Any code without a case of its own ends here, so text is set on every path and a new
    // termination code reads as "other error" until it gets a case.
    default:
      text = "\n ** EXIT - other error.\n";
      break;
  }
  Output_Printf(mode, "%s", text);
}

extern "C" void Report_ZeroRowsColumns(MCP *mcp, const DenseVector *x, const Evaluation *e,
                                       int mode) {
  // The view lives on the stack and only borrows the MCP's bound vectors, which is enough because
  // it is not used after this call.
  const Report_View view = McpView(mcp);
  Report_ZeroRowsColumnsOf(&view, x, e, mode);
}

extern "C" void Report_ZeroRowsColumnsOf(const Report_View *view, const DenseVector *x,
                                         const Evaluation *e, int mode) {
  const SparseMatrix *J = Evaluation_GetJ(e);
  const int n = DenseVector_GetSize(x);
  int zeroColumns = 0, zeroRows = 0;
  if (n > 0) {
    // The same vector takes column sums and then row sums, hence the larger of the two dimensions.
    DenseVector *work = ScratchVector(n > SparseMatrix_GetRows(J) ? n : SparseMatrix_GetRows(J));
    SparseMatrix_ColSumAbs(work, J);
    // The bound is the size of work after the sums were computed, not n, so the loop follows the
    // vector actually filled.
    for (int j = 1; j <= DenseVector_GetSize(work); ++j) {
      double norm = DenseVector_Value(work, j);
      // The sum of absolute values decides, not single entries: 3e-7 and -4e-7 add up to 7e-7 and
      // make a zero column, while a NaN sum is passed over.
      if (!(norm <= kZero)) continue;
      // The counter rises before the mode is chosen, so the totals below include zeros whose own
      // line was suppressed.
      int lineMode = ZeroLineMode(++zeroColumns, mode);
      if (lineMode != 0) {
        Output_Printf(lineMode, "Zero column of order. . . . . . % 5.4e var: (%.29s)\n", norm,
                      VariableName(view, j).text);
      }
    }
    // Overwrites the column sums, so the column loop has to be finished by now.
    SparseMatrix_RowSumAbs(work, J);
    for (int i = 1; i <= DenseVector_GetSize(work); ++i) {
      double norm = DenseVector_Value(work, i);
      if (!(norm <= kZero)) continue;
      int lineMode = ZeroLineMode(++zeroRows, mode);
      if (lineMode != 0) {
        Output_Printf(lineMode, "Zero row of order . . . . . . . % 5.4e eqn: (%.29s)\n", norm,
                      ConstraintName(view, i).text);
      }
    }
  }
  if (zeroColumns > 0) Output_Printf(mode, "Total zero columns. . . . . . . % d\n", zeroColumns);
  if (zeroRows > 0) Output_Printf(mode, "Total zero rows . . . . . . . . % d\n", zeroRows);

  double value = 0.0;
  int index = 0;
  DenseVector_InfNorm(&value, &index, x);
  Output_Printf(mode, "Maximum of X. . . . . . . . . . % 5.4e var: (%.29s)\n", value,
                VariableName(view, index).text);
  DenseVector_InfNorm(&value, &index, Evaluation_GetF(e));
  Output_Printf(mode, "Maximum of F. . . . . . . . . . % 5.4e eqn: (%.29s)\n", value,
                ConstraintName(view, index).text);
  double maxAbs = 0.0, mean = 0.0, deviation = 0.0;
  int row = 0, col = 0;
  SparseMatrix_EntryStatistics(J, &maxAbs, &row, &col, &mean, &deviation);
  // An empty problem has no row or column to name, so index 0 is forced here and both names print
  // empty.
  if (n <= 0) row = col = 0;
  Output_Printf(mode,
                "Maximum of Grad F . . . . . . . % 5.4e eqn: (%.29s)\n"
                "                                            var: (%.29s)\n",
                maxAbs, ConstraintName(view, row).text, VariableName(view, col).text);
}

extern "C" void Report_InitialStatistics(MCP *mcp, const DenseVector *x, const Evaluation *e,
                                         int mode, int *modesUsed) {
  const Report_View view = McpView(mcp);
  *modesUsed = 0;
  // The listing depends on its option and on bits 1 and 2 of mode. It does not enter *modesUsed,
  // which tells the caller only about the sections below.
  if (GeneralOptions[OPT_OUTPUT_INITIAL_POINT].boolValue && (mode & 3) != 0) {
    Output_Printf(mode & 3, "\nINITIAL POINT:\n");
    Report_PointLinesOf(&view, x, Evaluation_GetF(e), mode & 3);
  }
  // Each section computes its own mode, so one report can mix them: with mode 7, a section whose
  // option is yes prints with 7 and the next, whose option is no, with 2, giving *modesUsed = 7.
  // With mode 4 and all three options no, nothing prints and it stays 0.
  int m = SectionMode(OPT_OUTPUT_INITIAL_STATISTICS, mode);
  if (m != 0) {
    Output_Printf(m, "\nINITIAL STATISTICS\n");
    ResidualMeasures(mcp, x, e, m);
    *modesUsed |= m;
  }
  m = SectionMode(OPT_OUTPUT_INITIAL_POINT_STATISTICS, mode);
  if (m != 0) {
    Output_Printf(m, "\nINITIAL POINT STATISTICS\n");
    Report_ZeroRowsColumnsOf(&view, x, e, m);
    *modesUsed |= m;
  }
  m = SectionMode(OPT_OUTPUT_INITIAL_SCALING_STATISTICS, mode);
  if (m != 0) {
    Output_Printf(m, "\nINITIAL JACOBIAN NORM STATISTICS\n");
    Report_NormStatisticsOf(&view, Evaluation_GetJ(e), m);
    *modesUsed |= m;
  }
}

extern "C" void Report_FinalStatistics(MCP *mcp, const DenseVector *x, const Evaluation *e,
                                       TerminationCode code, int mode, int *modesUsed) {
  const Report_View view = McpView(mcp);
  *modesUsed = 0;
  int m = SectionMode(OPT_OUTPUT_FINAL_STATISTICS, mode);
  if (m != 0) {
    Output_Printf(m, "\nFINAL STATISTICS\n");
    ResidualMeasures(mcp, x, e, m);
    *modesUsed |= m;
  }
  m = SectionMode(OPT_OUTPUT_FINAL_POINT_STATISTICS, mode);
  if (m != 0) {
    Output_Printf(m, "\nFINAL POINT STATISTICS\n");
    Report_ZeroRowsColumnsOf(&view, x, e, m);
    *modesUsed |= m;
  }
  m = SectionMode(OPT_OUTPUT_FINAL_SCALING_STATISTICS, mode);
  if (m != 0) {
    Output_Printf(m, "\nFINAL JACOBIAN NORM STATISTICS\n");
    Report_NormStatisticsOf(&view, Evaluation_GetJ(e), m);
    *modesUsed |= m;
  }
  m = SectionMode(OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS, mode);
  if (m != 0) {
    Output_Printf(m, "\nFINAL DEGENERACY STATISTICS\n");
    Report_DegeneracyOf(&view, x, Evaluation_GetF(e), m);
    *modesUsed |= m;
  }
  // No option governs the EXIT line: it appears whenever mode has bit 1 or 2, even if every
  // section above was skipped. Only the point listing after it depends on an option.
  if ((mode & 3) != 0) {
    Report_ExitMessage(code, mode & 3);
    if (GeneralOptions[OPT_OUTPUT_FINAL_POINT].boolValue) {
      Output_Printf(mode & 3, "\nFINAL POINT:\n");
      Report_PointLinesOf(&view, x, Evaluation_GetF(e), mode & 3);
    }
  }
}
