// Small problems for the tests of single reductions: k test variables
// (1..k) beside a shield core of 5 free variables (k+1..k+5) with a dense,
// nonsingular, positive definite block.  The core's rows and columns are too
// long for any column, row or block reduction, so a test sees the reduction
// under test alone; the test rows may be coupled to the core, so that their
// values depend on the rest of the problem.  q is built from a chosen
// solution: F is 0 where the chosen value lies inside the bounds, +1 at a
// lower and -1 at an upper bound.
#ifndef TOLMIR_TESTS_PRESOLVE_PRESOLVE_SHIELD_H
#define TOLMIR_TESTS_PRESOLVE_PRESOLVE_SHIELD_H

#include <vector>

#include "presolve/presolve.h"
#include "presolve/presolve_fixture.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_rows.h"
#include "support/lcp_oracle.h"

namespace presolve_test {

const double kInf = 1e20;
const int kCore = 5;

struct Shielded {
  int k = 0;
  std::vector<double> M;       // k x k row-major block of the test variables
  std::vector<double> l, u;    // their bounds
  std::vector<double> target;  // the chosen solution of the test variables
  std::vector<double> couple;  // per test row: coefficient of one core variable (0: none)

  lcp_oracle::BoxLcp Build() const {
    const int n = k + kCore;
    lcp_oracle::BoxLcp p;
    p.n = n;
    p.M.assign(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < k; i++)
      for (int j = 0; j < k; j++) p.M[i * n + j] = M[i * k + j];
    for (int i = 0; i < kCore; i++)
      for (int j = 0; j < kCore; j++) p.M[(k + i) * n + k + j] = i == j ? 6.0 : 1.0;
    for (int i = 0; i < k; i++)
      if (i < static_cast<int>(couple.size()) && couple[i] != 0)
        p.M[i * n + k + i % kCore] = couple[i];
    p.l = l;
    p.u = u;
    std::vector<double> x = target;
    const double core[kCore] = {0.5, -1, 2, 0, 1};
    for (int i = 0; i < kCore; i++) {
      p.l.push_back(-kInf);
      p.u.push_back(kInf);
      x.push_back(core[i]);
    }
    p.q.assign(n, 0.0);
    for (int i = 0; i < n; i++) {
      double want = 0.0;
      if (x[i] == p.l[i]) want = 1.0;
      if (x[i] == p.u[i]) want = -1.0;
      double mx = 0.0;
      for (int j = 0; j < n; j++) mx += p.M[i * n + j] * x[j];
      p.q[i] = want - mx;
    }
    return p;
  }
};

// Rounds of the driver for tests of one round alone.
inline void OnlyRounds(Presolve_RoundFunction rows, Presolve_RoundFunction columns) {
  const PresolveRounds rounds = {nullptr, rows, columns};
  Presolve_SetRounds(&rounds);
}

// Tests of the row round alone at output level Level.
template <int Level>
class RowRoundOnly : public DefaultOptionsTest {
 protected:
  void SetUp() override {
    DefaultOptionsTest::SetUp();
    OnlyRounds(Presolve_Rows, nullptr);
    PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = Level;
  }
};

}  // namespace presolve_test

#endif
