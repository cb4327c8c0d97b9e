// STAND-INS for the globalization modules (the non-monotone stabilization
// step, the crash methods and the restart schedule).  They let a solve run
// end to end with the simplest behaviour of each entry point:
//   - NMS_Step accepts the Lemke point as the next iterate (full step);
//   - the crash methods do nothing;
//   - the restart schedule refuses every restart (the solve then ends with
//     code 2, no progress).
// Each group is compiled only while the source of its real module is absent
// (engine/nms_step.cpp, engine/crash.cpp, engine/restart_schedule.cpp); once
// that file exists the real definitions are used.  (An incremental build
// that still holds an old object of this file needs it recompiled.)
#include <stddef.h>

#include "core/mcp_evaluation.h"
#include "engine/initial_point.h"
#include "engine/linear_model.h"
#include "engine/nms_state.h"
#include "engine/restart.h"

#if !__has_include("engine/nms_step.cpp")
int NMS_Step(MCP *problem, LCP *model, int status, Information *info, DenseVector *x, DenseVector *z,
             Evaluation *evaluation, int *k) {
  info->step = 1.0;
  info->gradientEvaluations = 0;
  info->outputUsed = 0;
  LMCP_GetSolution(model, x);
  LMCP_NormalMapPoint(model, z);
  info->functionEvaluations = 1;
  if (!MCP_EvaluateFunction(problem, x, evaluation)) return NMS_FAILED;
  return NMS_NEWTON;
}
#endif

#if !__has_include("engine/crash.cpp")
void Crash_ProjectedNewton(MCP *problem, Information *info, DenseVector *x, Evaluation *evaluation) {}

void Crash_Bdiff(MCP *problem, Information *info, DenseVector *x, Evaluation *evaluation) {}

void Crash_Perturb(MCP *problem, Information *info, DenseVector *x, Evaluation *evaluation) {}

void Crash_AbortRun(void) {}
#endif

#if !__has_include("engine/restart_schedule.cpp")
int Restart_Schedule(MCP *problem, int granted) { return 0; }
#endif
