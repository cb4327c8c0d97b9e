// One-row blocks.
#include <math.h>

#include "core/mcp.h"
#include "presolve/presolve_blocks.h"
#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_solve_one.h"
#include "presolve/presolve_tolerance.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// Solves the one-variable problem l <= x <= u perp M*x + a for variable v and fixes the variable
// when one value can be chosen. Presolve_SolveOneClear supplies the solution set, and its size
// together with the remaining column count decides the choice. An empty set goes to the tolerance
// policy with its shortfall. A chosen value goes to FixBlockVariables, which records the fixing
// and counts it; the remaining outcomes change nothing.
enum { NAME_LENGTH = 256 };

extern "C" int OneRow(MCP *mcp, int level, int *count, int *wbd, int v, double l, double u,
                      double M, double a) {
  (void)wbd;
  const PresolveView view = Presolve_View(mcp);
  const double kept = view.kept[v - 1];
  const int colCount = view.colCount[v - 1];
  int n;
  double s[3];
  // A constant row without a clear sign is left to the solver.
  if (PRESOLVE_EQ(M, 0.0, Presolve_JacobianTolerance()) && Presolve_SignUnclear(a))
    return TERMINATION_CONTINUE;
  if (Presolve_SolveOneClear(M, a, l, u, &n, s) != PRESOLVE_SOLVED) return TERMINATION_CONTINUE;
  double value;
  const char *name;
  // A count of -1 means the interval from s[0] to s[1].
  if (n == 0) {
    return Presolve_Infeasible(mcp, &v, 1, "OneRow", "Infeasible", Presolve_Shortfall(M, a, l, u));
  } else if (n == 1) {
    value = s[0];
    name = "OneRow Unique";
  } else if (n > 1 && colCount == 1) {
    // No other row uses the variable, so any solution will do. With M = -1, a = 1 and bounds [0,
    // 2], the solutions are 0, 1 and 2; kept 1.8 gives 2.
    value = Presolve_NearestSolution(s, n, kept);
    name = "OneRowCol";
  } else if (n > 1) {
    // Hides the parameter of the same name: this is the print level, the parameter the record
    // group.
    const int level = Presolve_OutputLevel();
    char rowName[NAME_LENGTH], varName[NAME_LENGTH];
    if (level >= 2) {
      MCP_GetOriginalConstraintName(mcp, v, rowName, NAME_LENGTH);
      MCP_GetOriginalVariableName(mcp, v, varName, NAME_LENGTH);
    }
    if (level >= 3 && n == 2)
      Output_Printf(OUTPUT_LOG,
                    "OneRow (%s): Antitone:\n  %5.4e <= (%s) <= %5.4e  perp  %5.4e*x + %5.4e  "
                    "-->  (%s) = %5.4e or %5.4e\n",
                    rowName, l, varName, u, M, a, varName, s[0], s[1]);
    else if (level >= 3)
      Output_Printf(OUTPUT_LOG,
                    "OneRow (%s): Antitone:\n  %5.4e <= (%s) <= %5.4e  perp  %5.4e*x + %5.4e  "
                    "-->  (%s) = %5.4e or %5.4e or %5.4e\n",
                    rowName, l, varName, u, M, a, varName, s[0], s[1], s[2]);
    else if (level == 2)
      Output_Printf(OUTPUT_LOG, "OneRow (%s): Antitone: (%s) has %d solutions.\n", rowName, varName,
                    n);
    // Other rows contain the variable, so picking one solution here could rule out theirs.
    return TERMINATION_CONTINUE;
  } else if (colCount == 0) {
    value = Presolve_Project(kept, s[0], s[1]);
    name = "ZerRowCol";
  } else {
    return TERMINATION_CONTINUE;
  }
  return FixBlockVariables(mcp, level, &v, &value, 1, name, count);
}
