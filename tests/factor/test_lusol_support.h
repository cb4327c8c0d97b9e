// Helpers of the sparse LU kernel tests: a sparse test matrix, a holder of
// the kernels' arrays, generators of test matrices, and the layout checker
// that rebuilds L and U from the arrays and compares them with A.
#ifndef TOLMIR_TESTS_FACTOR_TEST_LUSOL_SUPPORT_H
#define TOLMIR_TESTS_FACTOR_TEST_LUSOL_SUPPORT_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "factor/lusol.h"

namespace lusol_test {

// A sparse m by n matrix by columns: cols[j - 1] lists (row, value) with
// 1-based rows.
struct Matrix {
  int m = 0, n = 0;
  std::vector<std::vector<std::pair<int, double>>> cols;

  Matrix() = default;
  Matrix(int rows, int columns) : m(rows), n(columns), cols(columns) {}
  void add(int i, int j, double value) { cols[j - 1].push_back({i, value}); }
  int nnz() const;
  // y = A x (x has n entries, y m entries, 0-based vectors).
  std::vector<double> times(const std::vector<double> &x) const;
  // y = A' x (x has m entries).
  std::vector<double> timesT(const std::vector<double> &x) const;
  // Largest absolute row sum (infinity norm).
  double normInf() const;
  // Dense copy, column-major, element (i, j) at (j - 1) m + i - 1.
  std::vector<double> dense() const;
};

// Generators (deterministic for a given seed).
Matrix Diagonal(int n, uint32_t seed);
// A triangular matrix with nonzero diagonal, rows and columns permuted.
Matrix PermutedTriangular(int n, double density, uint32_t seed);
// Random sparse with about density n^2 entries off a permuted dominant
// diagonal, so that it is nonsingular and reasonably conditioned.
Matrix RandomSparse(int n, double density, uint32_t seed);
// Random rectangular m by n, full rank min(m, n) (a dominant permuted
// "diagonal" of min(m, n) entries plus random entries).
Matrix RandomRectangular(int m, int n, double density, uint32_t seed);
// Fully dense random m by n (entries uniform in [-1, 1], nonzero).
Matrix DenseRandom(int m, int n, uint32_t seed);
// The 5-point Laplacian of a k by k grid (n = k^2).
Matrix Laplacian2D(int k);

// The kernels' arrays for an m by n matrix and lena elements, with the
// parameters the LUSOL basis method uses by default.
class Factorization {
 public:
  Factorization(int m, int n, int lena, int pivotType = 0);

  // Loads A as triplets (column by column) and calls lu1fac; returns inform.
  int factor(const Matrix &A);
  // The two halves of factor(): load the triplets of A into a, indc, indr
  // (returns nelem), then call lu1fac on them.  factorLoaded owns no object
  // with a destructor, so an interrupt jump may leave it.
  int load(const Matrix &A);
  int factorLoaded(int nelem);
  // Same, with the triplets given explicitly (for the error tests).
  int factorTriplets(const std::vector<int> &rows, const std::vector<int> &cols,
                     const std::vector<double> &values);

  // lu6sol mode 5: returns w with A w = v (v is left holding L^-1 v in
  // lastV(), as the column replacement expects).
  std::vector<double> solve(const std::vector<double> &v, int *inform = nullptr);
  // lu6sol mode 6: returns v with A' v = w.
  std::vector<double> solveT(const std::vector<double> &w, int *inform = nullptr);
  // lu6sol with any mode on explicit v and w (sizes m and n).
  int solveMode(int mode, std::vector<double> &v, std::vector<double> &w);

  // lu8rpc with mode1 = 1.  mode2 = 2 (the default) first solves with the
  // new column (mode 5) as the LUSOL basis method does; mode2 = 1 passes
  // the column itself.
  int replace(int jrep, const std::vector<double> &column, int mode2 = 2, double *diag = nullptr,
              double *vnorm = nullptr);

  // Parameters, 1-based index like the kernels.
  int &lu(int k) { return luparm[k - 1]; }
  double &pa(int k) { return parmlu[k - 1]; }

  int m, n, lena;
  int luparm[LUSOL_LUPARM_LENGTH];
  double parmlu[LUSOL_PARMLU_LENGTH];
  std::vector<double> a, w, v;
  std::vector<int> indc, indr, ip, iq, lenc, lenr, locc, locr, iploc, iqloc, ipinv, iqinv;
};

// Rebuilds L and U from the arrays as the storage layout describes and
// checks them against A: permutations, row file of U (diagonal first,
// trapezoidal in pivot order, rows in 1..lrow without overlaps, every
// non-free position of the row file owned by a row, lenU), L file (initial
// columns in pivot order sharing their pivot row, update elements below),
// locc all zero, and L^-1 A = U (exactly on a dense copy for small
// matrices, otherwise on random probe vectors; probes > 0 asks for that
// many probes whatever the size).  Returns "" when all holds, else a
// description of the first fault.
std::string CheckLayout(const Factorization &F, const Matrix &A, double tol = 1e-9,
                        int probes = 0);

// Largest |multiplier| among the elements of the initial L and among those
// added by updates.
double MaxInitialMultiplier(const Factorization &F);
double MaxUpdateMultiplier(const Factorization &F);

// Relative residual ||A x - b||_inf / (||A||_inf ||x||_inf + ||b||_inf).
double RelativeResidual(const Matrix &A, const std::vector<double> &x,
                        const std::vector<double> &b, bool transpose = false);

// Number of columns marked dependent in w (w(j) <= 0).
int CountDependent(const Factorization &F);

}  // namespace lusol_test

#endif
