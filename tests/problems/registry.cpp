// The registry of the problem library: every problem the tests solve, at
// the sizes they use.  The benchmark builds its larger instances with the
// same builders (problems.h).
#include <cstdio>
#include <cstdlib>

#include "problems/problems.h"
#include "support/ncp_problems.h"

namespace tolmir_problems {

namespace {

// The small nonlinear problems of the globalization's test set, one entry
// per start.  `complete`: the listed solutions are all the solutions (their
// comments in tests/support/ncp_problems.cpp give the reasons).
void AddNcp(std::vector<RegistryEntry> &list, tolmir_test::NcpProblem (*make)(), bool complete) {
  const tolmir_test::NcpProblem ncp = make();
  const int starts = static_cast<int>(ncp.starts.size());
  for (int s = 0; s < starts; ++s) {
    const std::string name = starts == 1 ? ncp.name : ncp.name + "_start" + std::to_string(s + 1);
    list.push_back({name, [make, s, name, complete]() {
                      Problem p = FromNcpProblem(make(), s, name);
                      p.solutionsComplete = complete;
                      return p;
                    }});
  }
}

void Add(std::vector<RegistryEntry> &list, std::function<Problem()> make) {
  const std::string name = make().name;
  list.push_back({name, std::move(make)});
}

}  // namespace

std::vector<RegistryEntry> TestProblems() {
  std::vector<RegistryEntry> list;
  // Nonlinear problems.
  AddNcp(list, tolmir_test::KojimaShindo, true);
  AddNcp(list, tolmir_test::Josephy, true);
  AddNcp(list, tolmir_test::ShiftedArctan, true);
  AddNcp(list, tolmir_test::LogDomain, true);
  AddNcp(list, tolmir_test::StallingAtBound, true);
  list.back().make = []() {
    // 0 is a local minimizer of the merit function over the box.
    Problem p = FromNcpProblem(tolmir_test::StallingAtBound(), 0, "stalling_at_bound");
    p.solutionsComplete = true;
    p.failureAllowed = true;
    return p;
  };
  list.push_back({"stalling_at_bound_far_start", []() {
                    // The same problem from beyond the hump of the merit function.
                    Problem p = FromNcpProblem(tolmir_test::StallingAtBound(), 0,
                                               "stalling_at_bound_far_start");
                    p.start = {3.0};
                    p.solutionsComplete = true;
                    return p;
                  }});
  for (int s = 0; s < 3; ++s) Add(list, [s]() { return Mathiesen(s); });
  for (int s = 0; s < 2; ++s) Add(list, [s]() { return NashCournot(s); });
  // Linear complementarity problems.
  Add(list, []() { return MurtyExponential(8, 1); });
  Add(list, []() { return MurtyExponential(6, 2); });
  Add(list, []() { return MurtyExponential(8, 2); });
  Add(list, []() { return HilbertLcp(5, 1); });
  Add(list, []() { return HilbertLcp(10, 1); });
  Add(list, []() { return HilbertLcp(4, 2); });
  Add(list, []() { return HilbertLcp(8, 2); });
  Add(list, MatchingPennies);
  Add(list, RockPaperScissors);
  Add(list, []() { return RandomSparseLcp(100, 3, 1); });
  Add(list, []() { return RandomSparseLcp(400, 3, 2); });
  Add(list, WyndorLp);
  Add(list, []() { return RandomLpLcp(20, 30, 3); });
  Add(list, []() { return RandomLpLcp(60, 100, 4); });
  // Bound-constrained quadratic problems.
  Add(list, []() { return Obstacle(10, 10); });
  Add(list, []() { return Obstacle(30, 30); });
  Add(list, []() { return Torsion(10, 10); });
  Add(list, []() { return Torsion(30, 30); });
  Add(list, []() { return JournalBearing(10, 10); });
  Add(list, []() { return JournalBearing(30, 30); });
  // A nonlinear problem on the same grids.
  Add(list, []() { return NonlinearObstacle(10, 10); });
  Add(list, []() { return NonlinearObstacle(30, 30); });
  // Problems without solution.
  Add(list, InfeasibleLcp1);
  Add(list, InfeasibleLcp2);
  Add(list, JosephyInconsistentBounds);
  return list;
}

Problem TestProblem(const std::string &name) {
  for (const RegistryEntry &e : TestProblems()) {
    if (e.name == name) return e.make();
  }
  std::fprintf(stderr, "no problem named %s in the registry\n", name.c_str());
  std::abort();
}

}  // namespace tolmir_problems
