// The statistics report of a constrained nonlinear system, on the sections
// of the MCP report.
#include "extra/cns_report.h"

#include "core/general_options.h"
#include "core/statistics.h"
#include "tolmir_output.h"

namespace {

// Adapts a CNS to the shared report routines. View wraps the record, its bounds and these name
// callbacks, which get the record as a void pointer and cast it back; the section bodies pass that
// view on. The initial and final reports run the bodies through Section, which applies the options
// and collects the printed modes.
void VariableName(void *record, int i, char *buf, int len) {
  CNS_GetVariableName((CNS *)record, i, buf, len);
}
void ConstraintName(void *record, int i, char *buf, int len) {
  CNS_GetConstraintName((CNS *)record, i, buf, len);
}

// Built anew for each section body, so it picks up the bounds the CNS holds at that moment. The
// fields are filled by position.
Report_View View(CNS *cns) {
  Report_View view = {cns, VariableName, ConstraintName, CNS_GetLowerBounds(cns),
                      CNS_GetUpperBounds(cns)};
  return view;
}

// Prints a gated section: its header and body with the section's mask.
template <class Body>
void Section(int option, const char *header, int modes, int *printed, Body body) {
  // With modes 5, an enabled option gives mask 5, while a disabled one gives 2 & 5 = 0 and the
  // section is skipped. With modes 7 a disabled option still prints to mode 2.
  const int mask = (GeneralOptions[option].boolValue ? 7 : 2) & modes;
  if (mask == 0) return;
  Output_Printf(mask, "%s", header);
  body(mask);
  *printed |= modes;
}

}  // namespace

extern "C" {

void Report_CNS_ExitMessage(int code, int modes) {
  Report_ExitMessage((TerminationCode)code, modes);
}

void Report_CNS_Point(CNS *cns, const DenseVector *x, const Evaluation *ev, int modes) {
  const Report_View view = View(cns);
  Report_PointLinesOf(&view, x, Evaluation_GetF(ev), modes);
}

// Deliberately empty: Section still prints the header and records the modes.
void Report_CNS_Statistics(CNS *, const DenseVector *, const Evaluation *, int) {}

void Report_CNS_ZeroRowsColumns(CNS *cns, const DenseVector *x, const Evaluation *ev, int modes) {
  const Report_View view = View(cns);
  Report_ZeroRowsColumnsOf(&view, x, ev, modes);
}

void Report_CNS_NormStatistics(CNS *cns, const SparseMatrix *J, int modes) {
  const Report_View view = View(cns);
  Report_NormStatisticsOf(&view, J, modes);
}

void Report_CNS_Degeneracy(CNS *cns, const DenseVector *x, const DenseVector *F, int modes) {
  const Report_View view = View(cns);
  Report_DegeneracyOf(&view, x, F, modes);
}

// The point listing does not touch *printed; only the three sections add to it.
void Report_CNS_InitialStatistics(CNS *cns, const DenseVector *x, const Evaluation *ev, int modes,
                                  int *printed) {
  *printed = 0;
  if (GeneralOptions[OPT_OUTPUT_INITIAL_POINT].boolValue && (modes & 3) != 0) {
    Output_Printf(modes & 3, "\nINITIAL POINT:\n");
    Report_CNS_Point(cns, x, ev, modes & 3);
  }
  // Capturing by reference works because Section calls the body before it returns.
  Section(OPT_OUTPUT_INITIAL_STATISTICS, "\nINITIAL STATISTICS\n", modes, printed,
          [&](int m) { Report_CNS_Statistics(cns, x, ev, m); });
  Section(OPT_OUTPUT_INITIAL_POINT_STATISTICS, "\nINITIAL POINT STATISTICS\n", modes, printed,
          [&](int m) { Report_CNS_ZeroRowsColumns(cns, x, ev, m); });
  Section(OPT_OUTPUT_INITIAL_SCALING_STATISTICS, "\nINITIAL JACOBIAN NORM STATISTICS\n", modes,
          printed, [&](int m) { Report_CNS_NormStatistics(cns, Evaluation_GetJ(ev), m); });
}

void Report_CNS_FinalStatistics(CNS *cns, const DenseVector *x, const Evaluation *ev, int code,
                                int modes, int *printed) {
  *printed = 0;
  Section(OPT_OUTPUT_FINAL_STATISTICS, "\nFINAL STATISTICS\n", modes, printed,
          [&](int m) { Report_CNS_Statistics(cns, x, ev, m); });
  Section(OPT_OUTPUT_FINAL_POINT_STATISTICS, "\nFINAL POINT STATISTICS\n", modes, printed,
          [&](int m) { Report_CNS_ZeroRowsColumns(cns, x, ev, m); });
  Section(OPT_OUTPUT_FINAL_SCALING_STATISTICS, "\nFINAL JACOBIAN NORM STATISTICS\n", modes,
          printed, [&](int m) { Report_CNS_NormStatistics(cns, Evaluation_GetJ(ev), m); });
  Section(OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS, "\nFINAL DEGENERACY STATISTICS\n", modes,
          printed, [&](int m) { Report_CNS_Degeneracy(cns, x, Evaluation_GetF(ev), m); });
  // The exit line depends on the modes alone, not on an option. With modes 4 both it and the final
  // point are left out.
  if ((modes & 3) != 0) {
    Report_CNS_ExitMessage(code, modes & 3);
    *printed |= modes & 3;
    if (GeneralOptions[OPT_OUTPUT_FINAL_POINT].boolValue) {
      Output_Printf(modes & 3, "\nFINAL POINT:\n");
      Report_CNS_Point(cns, x, ev, modes & 3);
    }
  }
}

}  // extern "C"
