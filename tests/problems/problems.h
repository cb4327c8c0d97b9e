// The families of the problem library and its registry.  Each builder
// returns a complete Problem (see problem.h); the formulas and sources are
// in the comment before each definition.  Sizes are parameters where the
// family scales; the registry lists the sizes the tests solve.
#ifndef TOLMIR_TESTS_PROBLEMS_PROBLEMS_H
#define TOLMIR_TESTS_PROBLEMS_PROBLEMS_H

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "problems/problem.h"

namespace tolmir_problems {

// ---- Nonlinear problems ------------------------------------------------------

// Mathiesen's Walrasian equilibrium model (n = 4: activity level and three
// prices); F is undefined where the first or second price is zero.  The
// solution set is a ray of prices: (3, 6t, t, 5t), t > 0.  Starts: 0 (1,1,1,1),
// 1 (1, 2, 3, 4), 2 (10, 1, 1, 1).
Problem Mathiesen(int startIndex);
// The 5-firm Nash-Cournot oligopoly of Murphy, Sherali and Soyster (n = 5).
// Starts: 0 all 10, 1 all 1.
Problem NashCournot(int startIndex);
// A 2-D nonlinear obstacle problem on an nx x ny interior grid of the unit
// square: u >= 0 complementary to -Laplacian u + exp(u) - 50 sin(2 pi x)
// sin(2 pi y) (Jacobian: the five-point Laplacian plus diag(exp(u))).
Problem NonlinearObstacle(int nx, int ny);

// ---- Linear complementarity problems ------------------------------------------

// Murty's exponential LCP: M upper triangular, 1 on the diagonal, 2 above,
// with q = -e (variant 1) or q_i = -(2^i + ... + 2^n) (variant 2).  The
// unique solution is computed by back substitution.
Problem MurtyExponential(int n, int variant);
// The Hilbert-matrix LCP: M_ij = 1/(i + j - 1).  Variant 1: q = -e;
// variant 2: q built from the alternating solution z = (1, 0, 1, 0, ...).
Problem HilbertLcp(int n, int variant);
// Bimatrix games in the LCP form of their Nash equilibria; Lemke's method
// from the covering vector of ones ends on a ray at its second pivot.
Problem MatchingPennies();
Problem RockPaperScissors();
// A random sparse LCP with positive definite M (its symmetric part strictly
// diagonally dominant), about perColumn off-diagonal entries per column.
Problem RandomSparseLcp(int n, int perColumn, std::uint64_t seed);
// The optimality conditions of a linear program min c'x, Ax >= b, x >= 0 as
// the skew-symmetric LCP in (x, y).  Wyndor: the textbook LP with solution
// x = (2, 6), y = (0, 1.5, 1).  Random: m rows, k columns, a constructed
// primal-dual solution.
Problem WyndorLp();
Problem RandomLpLcp(int m, int k, std::uint64_t seed);

// ---- Bound-constrained quadratic problems (MINPACK-2) ----------------------------

// 2-D obstacle problem on an nx x ny interior grid of the unit square.
Problem Obstacle(int nx, int ny);
// Elastic-plastic torsion on an nx x ny interior grid of the unit square.
Problem Torsion(int nx, int ny);
// Pressure distribution in a journal bearing on an nx x ny interior grid.
Problem JournalBearing(int nx, int ny);

// ---- Problems without solution -----------------------------------------------------

// F(x) = -x - 1 on x >= 0: w = -z - 1 < 0 for every z >= 0.
Problem InfeasibleLcp1();
// w1 = z1 - z2 - 1, w2 = -z1 + z2 - 1: w1 + w2 = -2, so never both >= 0.
Problem InfeasibleLcp2();
// Josephy's NCP with the bounds of x2 crossed (1 <= x2 <= 0).
Problem JosephyInconsistentBounds();

// ---- Registry --------------------------------------------------------------------

struct RegistryEntry {
  std::string name;  // the problem's name
  std::function<Problem()> make;
};

// Test names print the problem's name.
inline void PrintTo(const RegistryEntry &e, std::ostream *os) { *os << e.name; }

// Every problem the tests solve, at the sizes the tests use (small to
// moderate); every listed start of the multi-start problems is its own
// entry.  Names are unique.
std::vector<RegistryEntry> TestProblems();

// One problem by name from TestProblems (aborts when there is none).
Problem TestProblem(const std::string &name);

}  // namespace tolmir_problems

#endif
