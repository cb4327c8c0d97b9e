/* Host program that defines functions of its own under names the shared
   library exports (Error, Warning, Options_Set).  The library must keep
   calling its own: the warning of an inconsistent bound and the error of a
   problem too large are printed by the library ("  ** WARNING **", "  **
   SOLVER ERROR **" on the status stream, here stderr) and the process ends
   with the library's exit status 255, while the host's functions, which
   print "host:" lines and exit with status 3, are never reached.  The
   host's Options_Set only shows that such a name links. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "line_problem.h"
#include "tolmir.h"

void Warning(const char *format, ...) {
  (void)format;
  printf("host: Warning called\n");
  fflush(stdout);
}

void Error(const char *format, ...) {
  (void)format;
  printf("host: Error called\n");
  fflush(stdout);
  exit(3);
}

int Options_Set(Options *options, const char *line) {
  (void)options;
  printf("host: Options_Set called with %s\n", line);
  return 0;
}

/* One variable with lower bound 2 above its upper bound 1. */
static LineProblem line = {0.0, 2.0, 1.0};

int main(void) {
  Options *options;
  CNS *cns;
  CNS_Interface rec;
  MCP *mcp = NULL;
  int code;

  Output_SetStatus(stderr);
  options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  /* The library warns about the bound, through its own Warning. */
  cns = CNS_Create(1, 1);
  memset(&rec, 0, sizeof rec);
  rec.data = &line;
  rec.problem_size = LineProblem_Size;
  rec.bounds = LineProblem_Bounds;
  rec.function_evaluation = LineProblem_Function;
  rec.jacobian_evaluation = LineProblem_Jacobian;
  CNS_SetInterface(cns, &rec);
  code = CNStoMCP(cns, &mcp, NULL, NULL);
  printf("CNStoMCP: %d\n", code);
  fflush(stdout);
  CNS_Destroy(cns);

  /* The library ends the process through its own Error. */
  MCP_Create(100000, 2147483647 - 100000 + 1);
  printf("not reached\n");
  Options_Destroy(options);
  return 0;
}
