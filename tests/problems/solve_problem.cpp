/*
 * Runs one solve from setup to teardown and gathers its outcome in a SolveResult. The output
 * record goes in first, so that text printed during setup also reaches the sink, and the solver's
 * objects are destroyed only after their results are copied.
 */
#include "problems/solve_problem.h"

#include <chrono>

#include "tolmir_output.h"

namespace tolmir_problems {

namespace {

// An output record that keeps the log stream's text or drops everything.
struct Sink {
  bool keep = true;
  std::string log;
  static void Print(void *data, int mode, const char *text) {
    Sink *self = static_cast<Sink *>(data);
    // mode is a bit mask, so text sent to several streams at once is kept if the log is among
    // them.
    if (self->keep && (mode & OUTPUT_LOG)) self->log += text;
  }
};

// The Jacobian-element-types slot of a linear problem: every entry linear.
void AllLinear(void *, int nnz, int *type) {
  for (int k = 0; k < nnz; k++) type[k] = 0;
}

}  // namespace

SolveResult SolveProblem(const Problem &p, bool keepLog,
                         const std::function<void(Options *)> &configure,
                         bool declareStructure) {
  SolveResult result;
  Sink sink;
  sink.keep = keepLog;
  Output_Interface record = {};
  record.data = &sink;
  record.print = &Sink::Print;
  Output_SetInterface(&record);

  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  // Runs after the defaults are set, which would otherwise overwrite its changes.
  if (configure) configure(options);

  ProblemCallbacks callbacks(p);
  MCP *mcp = MCP_Create(p.n, p.nnz);
  MCP_Interface rec = callbacks.Interface();
  MCP_SetInterface(mcp, &rec);
  if (declareStructure) {
    MCP_Jacobian_Structure_Constant(mcp, 1);
    if (p.linear) {
      Presolve_Interface hooks = {};
      hooks.jacobian_types = &AllLinear;
      MCP_SetPresolveInterface(mcp, &hooks);
    }
  }
  result.info.outputMode = 7;
  const auto begin = std::chrono::steady_clock::now();
  result.code = Tolmir_Solve(mcp, &result.info);
  result.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  // x and F are copied out here because the MCP that supplies them is destroyed next.
  result.x.assign(MCP_GetX(mcp), MCP_GetX(mcp) + p.n);
  result.f.assign(MCP_GetF(mcp), MCP_GetF(mcp) + p.n);
  MCP_Destroy(mcp);
  Options_Destroy(options);
  // The record points at the local sink, so the output goes back to the default before the log is
  // moved out and sink goes out of scope.
  Output_Default();
  result.log = std::move(sink.log);
  result.functionCalls = callbacks.functionCalls;
  result.jacobianCalls = callbacks.jacobianCalls;
  return result;
}

}  // namespace tolmir_problems
