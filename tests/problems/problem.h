// The problem library: complementarity problems from the literature, each
// with F, an analytic sparse Jacobian, bounds, a start and (where known) its
// solutions, served to the solver through the public MCP callback record.
//
//   tolmir_problems::Problem p = tolmir_problems::Obstacle(30, 30);
//   tolmir_problems::ProblemCallbacks cb(p);
//   MCP *mcp = MCP_Create(p.n, p.nnz);
//   MCP_Interface rec = cb.Interface();
//   MCP_SetInterface(mcp, &rec);
//   ... Tolmir_Solve(mcp, &info) ...
//   double r = tolmir_problems::MinMapResidual(p, MCP_GetX(mcp));
//
// A problem is a mixed complementarity problem: find l <= x <= u with
// F_i(x) = 0 where l_i < x_i < u_i, F_i(x) >= 0 where x_i = l_i and
// F_i(x) <= 0 where x_i = u_i.  Infinite bounds are +-kInfinity (the
// solver's default infinity).  Vectors are 0-based here (x[0] is variable
// 1); the Jacobian is held in the record's own format, compressed columns
// with 1-based column starts and row indices.  Nothing here depends on the
// solver or on GoogleTest, so the benchmark compiles the same sources.
#ifndef TOLMIR_TESTS_PROBLEMS_PROBLEM_H
#define TOLMIR_TESTS_PROBLEMS_PROBLEM_H

#include <functional>
#include <string>
#include <vector>

#include "support/counting_callbacks.h"
#include "tolmir_mcp.h"

namespace tolmir_test {
struct NcpProblem;
}

namespace tolmir_problems {

// The value that stands for an infinite bound.
constexpr double kInfinity = 1e20;

// A sparse matrix in compressed columns, 1-based: column j (0-based here,
// column j + 1 of the matrix) holds the entries at positions colStart[j] ..
// colStart[j] + colLen[j] - 1 (1-based) of row and value.  Columns are
// stored contiguously in order and rows ascend inside a column.
struct CompressedColumns {
  int rows = 0;
  int cols = 0;
  std::vector<int> colStart;
  std::vector<int> colLen;
  std::vector<int> row;
  std::vector<double> value;

  int nnz() const { return static_cast<int>(row.size()); }
  // y := this * x (x has cols entries, y rows entries).
  void Multiply(const double *x, double *y) const;
  // Entry (r, c), both 1-based; 0 when not stored.
  double At(int r, int c) const;
};

// Builds compressed columns from a dense column-major array
// (dense[(c - 1) * rows + (r - 1)] = A(r, c)).  With keepZeros every entry
// is stored; otherwise only the nonzero ones.
CompressedColumns FromDense(int rows, int cols, const std::vector<double> &dense, bool keepZeros);
// Builds compressed columns from (row, col, value) triplets, 1-based;
// duplicates are summed; explicit zeros are kept (they fix the structure).
struct Triplet {
  int row;
  int col;
  double value;
};
CompressedColumns FromTriplets(int rows, int cols, std::vector<Triplet> triplets);

struct Problem {
  std::string name;    // unique, letters, digits and '_' only (test names)
  std::string family;  // the family it belongs to (several problems share one)
  int n = 0;
  int nnz = 0;         // Jacobian entries the callback writes (at most)
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<double> start;

  // F at x (n entries each); returns the number of components at which F
  // is undefined (0: defined).
  std::function<int(const double *x, double *f)> function;
  // Jacobian at x into J (sized n x n by the caller's first call; the
  // structure is the same at every point); returns the number of undefined
  // components like `function`.
  std::function<int(const double *x, CompressedColumns &J)> jacobian;

  // False for problems known to have no solution: a solver must not report
  // success on them.
  bool hasSolution = true;
  // True when the start is a point local methods cannot leave (a local
  // minimizer of the merit function over the box that is no solution): the
  // solver may stop without success there, but must not claim it falsely.
  bool failureAllowed = false;
  // Known solutions (empty when none is known or the solution set is not a
  // finite list); each of size n.
  std::vector<std::vector<double>> solutions;
  // True when the listed solutions (or the solution set below) are all the
  // solutions there are: a computed solution must then lie near one.
  bool solutionsComplete = false;
  // Accuracy to which a computed solution is expected near a listed one
  // (literature values are often given to four or five digits; ill-posed
  // problems allow less).
  double solutionAccuracy = 1e-5;
  // For solution sets that are not a finite list: a distance of x to the
  // set (unset otherwise).
  std::function<double(const double *x)> solutionSetDistance;

  // Linear problems, F(x) = M x + q: M and q (the peers of the benchmark
  // take them as matrices).  Empty M for nonlinear problems.
  bool linear = false;
  CompressedColumns M;
  std::vector<double> q;
  // Size parameter of a scalable family (0 for fixed-size problems).
  int scale = 0;
};

// A linear problem F(x) = M x + q with the given bounds and start; the
// Jacobian is M.
Problem LinearProblem(std::string name, std::string family, CompressedColumns M,
                      std::vector<double> q, std::vector<double> lower,
                      std::vector<double> upper, std::vector<double> start);

// A problem of the globalization's small nonlinear set, with one of its
// starts (index into its start list); the dense Jacobian is stored with
// every entry, so its structure is constant.
Problem FromNcpProblem(const tolmir_test::NcpProblem &problem, int startIndex,
                       const std::string &name);

// The callback record of a problem.  Counts the evaluations.  The object
// must outlive every solve that uses its record; the problem must outlive
// the object.
class ProblemCallbacks : public tolmir_test::CountingCallbacks {
 public:
  explicit ProblemCallbacks(const Problem &problem);

  const Problem &problem;

 private:
  // The problem's compressed columns; aborts when they exceed the record's
  // capacity or have the wrong number of columns (a fault of the problem).
  int WriteJacobian(int n, const double *x, int *nnz, int *colStart, int *colLen, int *row,
                    double *value) override;

  CompressedColumns J_;
};

// The min-map residual at x, computed from the problem alone: the infinity
// norm over i of mid(x_i - l_i, x_i - u_i, F_i(x)), plus the largest bound
// violation.  It is 0 exactly at solutions.  +infinity when F is undefined
// at x or x or F(x) is not finite.
double MinMapResidual(const Problem &problem, const double *x);
// The same for a given F (f: n entries).
double MinMapResidual(const Problem &problem, const double *x, const double *f);

// Smallest infinity-norm distance from x to a listed solution, or the
// solution-set distance when the problem has one (+infinity when neither
// is known).
double DistanceToSolution(const Problem &problem, const double *x);

}  // namespace tolmir_problems

#endif
