#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "support/ncp_problems.h"
namespace {
using namespace tolmir_test;
TEST(Scratch, Run) {
  const char *only = getenv("ONLY"); std::vector<NcpProblem> all = {KojimaShindo(), Josephy(), ShiftedArctan(), LogDomain(), StallingAtBound()}; std::vector<NcpProblem> ps; for (auto &p : all) if (!only || p.name == only) ps.push_back(p);
  for (auto &p : ps) for (auto &s : p.starts) {
    SolveOutcome o = SolveNcp(p, s);
    printf("%s code %d res %g natural %g dist %g major %d restarts %d domerr %d\n", p.name.c_str(), o.code, o.info.residual, NaturalResidual(p, o.x.data()), DistanceToSolution(p, o.x.data()), o.info.majorIterations, o.info.restarts, o.domainErrorCalls);
    if (getenv("SHOWLOG")) printf("%s\n", o.log.c_str());
  }
}
}
namespace {
TEST(Scratch, Status) {
  using namespace tolmir_test;
  NcpProblem p = StallingAtBound();
  SolveOutcome o = SolveNcp(p, p.starts[0], [](Options *opt) {
    if (getenv("OPTS")) Options_Set(opt, getenv("OPTS"));
    if (getenv("OPTS2")) Options_Set(opt, getenv("OPTS2"));
  });
  printf("code %d x %g\n", o.code, o.x[0]);
  printf("%s\n", getenv("SHOWLOG") ? o.log.c_str() : o.status.c_str());
}
}
