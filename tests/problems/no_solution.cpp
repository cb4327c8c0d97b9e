// Problems without solution: a solver must not report success on them.
//
// InfeasibleLcp1: LCP(q, M) with M = (-1), q = (-1): w = -z - 1 < 0 for
// every z >= 0, so not even the feasibility condition holds.
// InfeasibleLcp2: M = [1 -1; -1 1], q = (-1, -1): w1 + w2 = -2 for every z,
// so w >= 0 is impossible (an example of the infeasible LCPs with a
// copositive-plus M on which Lemke's method ends on a ray, R. W. Cottle,
// J.-S. Pang and R. E. Stone, "The Linear Complementarity Problem", 1992,
// section 4.4).
// JosephyInconsistentBounds: Josephy's NCP (see tests/support) with the
// bounds 1 <= x2 <= 0: the box is empty.
#include "problems/problems.h"
#include "support/ncp_problems.h"

namespace tolmir_problems {

Problem InfeasibleLcp1() {
  Problem p = LinearProblem("infeasible_lcp1", "no_solution", FromDense(1, 1, {-1.0}, true), {-1.0},
                            {0.0}, {kInfinity}, {0.0});
  p.hasSolution = false;
  return p;
}

Problem InfeasibleLcp2() {
  Problem p = LinearProblem("infeasible_lcp2", "no_solution",
                            FromDense(2, 2, {1.0, -1.0, -1.0, 1.0}, true), {-1.0, -1.0}, {0.0, 0.0},
                            {kInfinity, kInfinity}, {0.0, 0.0});
  p.hasSolution = false;
  return p;
}

Problem JosephyInconsistentBounds() {
  Problem p = FromNcpProblem(tolmir_test::Josephy(), 0, "josephy_inconsistent_bounds");
  p.family = "no_solution";
  p.lower[1] = 1.0;
  p.upper[1] = 0.0;
  p.solutions.clear();
  p.hasSolution = false;
  return p;
}

}  // namespace tolmir_problems
