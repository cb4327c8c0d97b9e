// A small dense reference implementation of Lemke's complementary pivoting
// method with the lexicographic ratio test, for the tests of the problem
// library: it shows independently of the solver how the classic scheme
// behaves on a problem (for instance that it ends on a ray from the
// covering vector of ones) and gives a second solution of small LCPs.
//
// LCP(q, M): find z >= 0 with w = M z + q >= 0 and z'w = 0.  Dense M is
// row-major here: M[i * n + j] = M(i + 1, j + 1).  Vectors are 0-based.
#ifndef TOLMIR_TESTS_PROBLEMS_REFERENCE_LEMKE_H
#define TOLMIR_TESTS_PROBLEMS_REFERENCE_LEMKE_H

#include <vector>

namespace tolmir_problems {

enum class LemkeOutcome {
  kSolved,       // z holds a solution
  kRay,          // the path ended on a secondary ray (no pivot row)
  kPivotLimit    // more than the pivot limit
};

struct LemkeResult {
  LemkeOutcome outcome = LemkeOutcome::kPivotLimit;
  std::vector<double> z;  // the solution when solved
  int pivots = 0;         // pivots taken, the first one (z0 entering) included
};

// Lemke's method from the covering vector d (d > 0; empty: all ones) with
// the lexicographic ratio test on the tableau [I, -M, -d | q].  At most
// pivotLimit pivots.
LemkeResult ReferenceLemke(int n, const std::vector<double> &M, const std::vector<double> &q,
                           const std::vector<double> &d = {}, int pivotLimit = 10000);

}  // namespace tolmir_problems

#endif
