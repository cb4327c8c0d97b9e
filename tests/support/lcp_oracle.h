// Brute-force oracle for small box-constrained linear complementarity
// problems, for tests of the presolve and of anything that solves small LCPs.
//
// A box LCP: find x with l <= x <= u such that, for every i, with
// F(x) = M x + q,
//   x_i = l_i and F_i >= 0, or x_i = u_i and F_i <= 0, or l_i < x_i < u_i and F_i = 0.
// A bound whose magnitude is at least `inf` is infinite.
#ifndef TOLMIR_TESTS_SUPPORT_LCP_ORACLE_H
#define TOLMIR_TESTS_SUPPORT_LCP_ORACLE_H

#include <string>
#include <vector>

#include "tolmir_mcp.h"

namespace lcp_oracle {

struct BoxLcp {
  int n = 0;
  std::vector<double> M;  // row-major: M[i * n + j] = dF_i / dx_j
  std::vector<double> q, l, u;

  BoxLcp() = default;
  BoxLcp(int n_, std::vector<double> M_, std::vector<double> q_, std::vector<double> l_,
         std::vector<double> u_)
      : n(n_), M(std::move(M_)), q(std::move(q_)), l(std::move(l_)), u(std::move(u_)) {}

  double F(const std::vector<double>& x, int i) const;
};

// x solves the problem: within its bounds (up to tol) and complementary to F
// with tolerance tol on F and on the distance to a bound.
bool IsSolution(const BoxLcp& p, const std::vector<double>& x, double tol, double inf = 1e20);

struct OracleResult {
  // The isolated solutions found, without duplicates (within tol).
  std::vector<std::vector<double>> points;
  // Some placement of the variables (each at its lower bound, its upper bound
  // or strictly inside) gave a singular system: the solution set may then
  // hold more than the points listed (segments, faces).
  bool degenerate = false;
};

// Enumerates all 3^n placements (n <= 8) and solves the linear system of the
// interior variables of each by Gaussian elimination with partial pivoting.
// A pivot below pivotTol counts as singular.
OracleResult Solve(const BoxLcp& p, double tol = 1e-9, double inf = 1e20,
                   double pivotTol = 1e-12);

// True when the two point lists hold the same points (within tol), in any order.
bool SamePoints(std::vector<std::vector<double>> a, std::vector<std::vector<double>> b,
                double tol);

// An MCP record whose F is the affine map M x + q of a BoxLcp, with the
// callbacks counted, for tests of the presolve, the postsolve and the solve.
//
//   lcp_oracle::LcpFixture fx(problem);   // start point 0 unless set
//   fx.start = {...};
//   MCP *mcp = fx.Create();                // MCP_Create + interfaces + flags
//   ... MCP_Presolve(mcp) ... MCP_Postsolve(...) ...
//   fx.Destroy();                          // also done by the destructor
//
// The Jacobian lists the entries of M that are not 0.0 column by column (rows
// increasing); explicitZeros keeps the zero entries of `pattern` as stored
// zeros.  Every entry is reported linear (jacobian_types 0) unless
// nonlinearEntries is set.  Callback data is this object: keep it alive and
// in place while the record exists.
class LcpFixture {
 public:
  explicit LcpFixture(const BoxLcp& p);
  ~LcpFixture();
  LcpFixture(const LcpFixture&) = delete;
  LcpFixture& operator=(const LcpFixture&) = delete;

  // Creates the record with the interfaces installed and the structure flag
  // set as configured; returns it (owned by the fixture).
  MCP* Create();
  void Destroy();
  MCP* mcp() const { return mcp_; }

  // Configuration (before Create, or between solves).
  BoxLcp problem;
  std::vector<double> start;          // start point; empty: all 0
  std::vector<int> startBasis;        // basis slot answer; empty: no basis slot
  bool structureConstant = true;      // MCP_Jacobian_Structure_Constant
  bool presolveHooks = true;          // install the Presolve_Interface
  bool nonlinearEntries = false;      // jacobian_types leaves every entry at 1
  bool names = false;                 // variable and constraint name slots ("v<i>", "r<i>")
  int reportedN = -1;                 // problem_size n (default: problem.n)
  int reportedNnz = -1;               // problem_size nnz (default: entries of M)
  std::vector<bool> pattern;          // n*n row-major: stored entries (default: M != 0)
  std::vector<int> rowTypes;          // row_types answer (1 primal, -1 dual); empty: all 0
  // Points at which F is undefined (the callbacks then report one domain error).
  bool (*undefinedAt)(const double* x, int n) = nullptr;

  // Counters and the last points seen.
  int startCalls = 0, finishCalls = 0, boundsCalls = 0, basisCalls = 0;
  int functionCalls = 0, jacobianCalls = 0;
  int presolveStartCalls = 0, presolveEndCalls = 0, postsolveStartCalls = 0,
      postsolveEndCalls = 0, jacobianTypesCalls = 0, rowTypesCalls = 0;
  std::vector<double> lastJacobianPoint, finishPoint;
  // The order of the hook and callback calls by name ("start", "size",
  // "bounds", "basis", "jacobian", "function", "presolve_start", ...).
  std::vector<std::string> calls;
  void ResetCounters();

  // F of the problem at a full point.
  std::vector<double> F(const std::vector<double>& x) const;
  // Number of stored Jacobian entries.
  int Entries() const;

 private:
  bool Stored(int i, int j) const;
  static void ProblemSize(void* data, int* n, int* nnz);
  static void Bounds(void* data, int n, double* x, double* l, double* u);
  static int Function(void* data, int n, const double* x, double* f);
  static int Jacobian(void* data, int n, const double* x, int wantf, double* f, int* nnz,
                      int* col_start, int* col_len, int* row, double* value);
  static void Start(void* data);
  static void Finish(void* data, const double* x);
  static void VariableName(void* data, int i, char* buf, int len);
  static void ConstraintName(void* data, int i, char* buf, int len);
  static void Basis(void* data, int n, int* basis);
  static void PresolveStart(void* data);
  static void PostsolveStart(void* data);
  static void PresolveEnd(void* data);
  static void PostsolveEnd(void* data);
  static void JacobianTypes(void* data, int nnz, int* type);
  static void RowTypes(void* data, int n, int* type);

  MCP* mcp_ = nullptr;
};

}  // namespace lcp_oracle

#endif
