// Restarts: the refusal rules.  The schedule of a granted restart is
// Restart_Schedule.
#include "engine/restart.h"

#include "core/general_options.h"
#include "engine/solver.h"
#include "tolmir_error.h"

int Tolmir_Restart(MCP *problem) {
  const int granted = SolverState_Global->restarts;
  if (granted >= GeneralOptions[OPT_RESTART_LIMIT].intValue) {
    Warning("Too many restarts.\n");
    return 0;
  }
  if (granted > 2) return 0;
  return Restart_Schedule(problem, granted);
}
