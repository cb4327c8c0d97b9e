/* Host program of the misuse checks: makes one mistake a host can make with
   the exported API, chosen by its argument, against the shared library.
   Each mistake must end the process with a message and exit status 255 (the
   library's -1), never with a signal.  "solve" is the correct use (exit 0).

   The status stream goes to stderr, so that the library's errors are seen
   there next to its fatal misuse reports. */
#include <stdio.h>
#include <string.h>

#include "line_problem.h"
#include "tolmir.h"

/* F(x) = x - 1 on x >= 0: the solution is x = 1. */
static LineProblem line = {1.0, 0.0, 1e20};

static MCP_Interface Callbacks(void) {
  MCP_Interface rec;
  memset(&rec, 0, sizeof rec);
  rec.data = &line;
  rec.problem_size = LineProblem_Size;
  rec.bounds = LineProblem_Bounds;
  rec.function_evaluation = LineProblem_Function;
  rec.jacobian_evaluation = LineProblem_Jacobian;
  return rec;
}

static int Solve(int defaults, int nullProblem, int nullInformation, int callbacks) {
  Options *options = Options_Create();
  Information info;
  MCP_Interface rec = Callbacks();
  MCP *problem = MCP_Create(1, 1);
  int code;
  Tolmir_AddOptions(options);
  if (defaults) Options_Default(options);
  if (callbacks) MCP_SetInterface(problem, &rec);
  memset(&info, 0, sizeof info);
  info.outputMode = 7;
  code = Tolmir_Solve(nullProblem ? NULL : problem, nullInformation ? NULL : &info);
  printf("termination code %d, x = %g\n", code, MCP_GetX(problem)[0]);
  MCP_Destroy(problem);
  Options_Destroy(options);
  return code == 1 ? 0 : 1;
}

int main(int argc, char **argv) {
  const char *c = argc > 1 ? argv[1] : "";
  Output_SetStatus(stderr);

  if (strcmp(c, "solve") == 0) return Solve(1, 0, 0, 1);
  if (strcmp(c, "solve_without_defaults") == 0) return Solve(0, 0, 0, 1);
  if (strcmp(c, "solve_null_problem") == 0) return Solve(1, 1, 0, 1);
  if (strcmp(c, "solve_null_information") == 0) return Solve(1, 0, 1, 1);
  if (strcmp(c, "solve_without_callbacks") == 0) return Solve(1, 0, 0, 0);
  if (strcmp(c, "mcp_null_jacobian_slot") == 0 || strcmp(c, "mcp_null_bounds_slot") == 0) {
    MCP *problem = MCP_Create(1, 1);
    MCP_Interface rec = Callbacks();
    if (strcmp(c, "mcp_null_jacobian_slot") == 0) {
      rec.jacobian_evaluation = NULL;
    } else {
      rec.bounds = NULL;
    }
    MCP_SetInterface(problem, &rec);
    return 0;
  }
  if (strcmp(c, "cns_null_function_slot") == 0) {
    CNS *cns = CNS_Create(1, 1);
    CNS_Interface rec;
    memset(&rec, 0, sizeof rec);
    rec.problem_size = LineProblem_Size;
    rec.bounds = LineProblem_Bounds;
    rec.jacobian_evaluation = LineProblem_Jacobian;
    CNS_SetInterface(cns, &rec);
    return 0;
  }
  if (strcmp(c, "mcp_getx_null_problem") == 0) {
    printf("%p\n", (void *)MCP_GetX(NULL));
    return 0;
  }
  if (strcmp(c, "mcp_getj_null_output") == 0) {
    MCP *problem = MCP_Create(1, 1);
    int nnz, *colStart, *colLen, *row;
    MCP_GetJ(problem, &nnz, &colStart, &colLen, &row, NULL);
    return 0;
  }
  if (strcmp(c, "cns_getx_null_record") == 0) {
    printf("%p\n", (void *)CNS_GetX(NULL));
    return 0;
  }
  if (strcmp(c, "cnstomcp_null_record") == 0) {
    MCP *problem = NULL;
    return CNStoMCP(NULL, &problem, NULL, NULL);
  }
  if (strcmp(c, "output_null_print") == 0) {
    static Output_Interface rec = {NULL, NULL, NULL};
    Output_SetInterface(&rec);
    return 0;
  }
  if (strcmp(c, "error_null_record") == 0) {
    Error_SetInterface(NULL);
    return 0;
  }
  fprintf(stderr, "misuse_host: unknown case '%s'\n", c);
  return 2;
}
