// Bimatrix games as LCPs.
//
// Source of the formulation: C. E. Lemke and J. T. Howson, "Equilibrium
// points of bimatrix games", SIAM Journal on Applied Mathematics 12 (1964)
// 413-423; R. W. Cottle, J.-S. Pang and R. E. Stone, "The Linear
// Complementarity Problem", Academic Press 1992 (SIAM 2009), section 1.2.
//
// Player 1 (mixed strategy x) pays x'A y, player 2 pays x'B y, with A, B > 0.
// The equilibria are the solutions of LCP(q, M) with
//   M = [0 A; B' 0],  q = -e,  z = (x, y):   A y >= e ⊥ x >= 0,  B'x >= e ⊥ y >= 0,
// scaled back as x / e'x and y / e'y.
//
// Lemke's scheme from the covering vector d = e ends on a secondary ray at
// once: z0 enters at level 1 and drives some w_r to zero; its complement z_r
// enters next, and since M_rr = 0 and M >= 0, its column in the updated
// tableau is -M_{.r} + M_rr (row r) <= 0 in every row: no pivot row exists.
// (This is why the games are solved by the Lemke-Howson scheme instead.)
//
// Matching pennies (J. von Neumann and O. Morgenstern, "Theory of Games and
// Economic Behavior", Princeton 1944), costs shifted to be positive:
//   A = [1 3; 3 1], B = [3 1; 1 3]; unique equilibrium (1/2, 1/2) for both,
//   LCP solution z = (1/4, 1/4, 1/4, 1/4).
// Rock-paper-scissors, cost 2 + (1 for a loss, -1 for a win):
//   A = 2 + [0 1 -1; -1 0 1; 1 -1 0], B = 4 - A; unique equilibrium uniform,
//   LCP solution z = 1/6 everywhere (row sums of A and column sums of B
//   are 6).
#include "problems/problems.h"

namespace tolmir_problems {

namespace {

Problem Game(const std::string &name, int m, int k, const std::vector<double> &A,
             const std::vector<double> &B, std::vector<double> solution) {
  const int n = m + k;
  std::vector<Triplet> t;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < k; ++j) {
      t.push_back({i + 1, m + j + 1, A[i * k + j]});   // block A in rows of x
      t.push_back({m + j + 1, i + 1, B[i * k + j]});   // block B' in rows of y
    }
  }
  Problem p = LinearProblem(name, "bimatrix", FromTriplets(n, n, t), std::vector<double>(n, -1.0),
                            std::vector<double>(n, 0.0), std::vector<double>(n, kInfinity),
                            std::vector<double>(n, 0.0));
  p.solutions = {std::move(solution)};
  p.solutionsComplete = true;
  return p;
}

}  // namespace

Problem MatchingPennies() {
  return Game("matching_pennies", 2, 2, {1, 3, 3, 1}, {3, 1, 1, 3}, std::vector<double>(4, 0.25));
}

Problem RockPaperScissors() {
  std::vector<double> A = {2, 3, 1, 1, 2, 3, 3, 1, 2};
  std::vector<double> B(9);
  for (int i = 0; i < 9; ++i) B[i] = 4 - A[i];
  return Game("rock_paper_scissors", 3, 3, A, B, std::vector<double>(6, 1.0 / 6));
}

}  // namespace tolmir_problems
