// The elimination finds the element of the pivot row in each column of that
// row through a row -> position map of one long column instead of scanning
// the column, and scans rows and columns a few elements at a time.  This
// file compiles a second copy of the factorization (with the pivot search)
// with the plain scans (LUSOL_LINEAR_COLUMN_SEARCH) under other names and checks
// that both give the same arrays bit for bit: the factors, the
// permutations, the parameter vectors, the leftovers in the work arrays --
// over the matrices of the factorization table, over matrices with dense
// columns (where the map is used at nearly every step, also to update the
// column and to find its largest element, and where exact cancellations
// drop elements of it), with both pivoting
// rules, with storage tight enough to force many compressions, and with
// garbage in w on entry (the map lives in w and must work as a hint only).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The reference copy: same sources, the scan selected, every function with
// external linkage renamed so that it does not clash with the library's.
#define LUSOL_LINEAR_COLUMN_SEARCH 1
#define LusolCheckInterrupt LusolLinear_CheckInterrupt
#define LusolCheckDeadline LusolLinear_CheckDeadline
#define lu1rec lusol_linear_lu1rec
#define lu1pq1 lusol_linear_lu1pq1
#define lu1pq2 lusol_linear_lu1pq2
#define lu1pq3 lusol_linear_lu1pq3
#define lu6chk lusol_linear_lu6chk
#define lu1fac lusol_linear_lu1fac
#define lu1fad lusol_linear_lu1fad
#define lu1gau lusol_linear_lu1gau
#define lu1pen lusol_linear_lu1pen
#define lu1mar lusol_linear_lu1mar
#define lu1mxc lusol_linear_lu1mxc
#define lu2max lusol_linear_lu2max
#define lu1slk lusol_linear_lu1slk
#include "factor/lusol_factor.cpp"
#include "factor/lusol_elimination.cpp"
#include "factor/lusol_pivot.cpp"
#undef lu1slk
#undef lu2max
#undef lu1mxc
#undef lu1mar
#undef lu1pen
#undef lu1gau
#undef lu1fad
#undef lu1fac
#undef lu6chk
#undef lu1pq3
#undef lu1pq2
#undef lu1pq1
#undef lu1rec
#undef LusolCheckDeadline
#undef LusolCheckInterrupt
#undef LUSOL_LINEAR_COLUMN_SEARCH

#include "factor/test_lusol_support.h"

using lusol_test::Factorization;
using lusol_test::Matrix;

namespace {

int FactorWithScan(Factorization &F, int nelem) {
  int inform = -99;
  lusol_linear_lu1fac(&F.m, &F.n, &nelem, &F.lena, F.luparm, F.parmlu, F.a.data(), F.indc.data(),
                      F.indr.data(), F.ip.data(), F.iq.data(), F.lenc.data(), F.lenr.data(),
                      F.locc.data(), F.locr.data(), F.iploc.data(), F.iqloc.data(),
                      F.ipinv.data(), F.iqinv.data(), F.w.data(), &inform);
  return inform;
}

template <class T>
bool SameBits(const std::vector<T> &x, const std::vector<T> &y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(T)) == 0;
}

// The first array in which the two holders differ, "" when none.  w is
// compared only after a factorization that finished (with 7 or 8 it is
// undefined, and the map leaves different contents there).
std::string FirstDifference(const Factorization &F, const Factorization &R, int inform) {
  if (std::memcmp(F.luparm, R.luparm, sizeof F.luparm) != 0) return "luparm";
  if (std::memcmp(F.parmlu, R.parmlu, sizeof F.parmlu) != 0) return "parmlu";
  if (!SameBits(F.a, R.a)) return "a";
  if (!SameBits(F.indc, R.indc)) return "indc";
  if (!SameBits(F.indr, R.indr)) return "indr";
  if (!SameBits(F.ip, R.ip)) return "ip";
  if (!SameBits(F.iq, R.iq)) return "iq";
  if (!SameBits(F.lenc, R.lenc)) return "lenc";
  if (!SameBits(F.lenr, R.lenr)) return "lenr";
  if (!SameBits(F.locc, R.locc)) return "locc";
  if (!SameBits(F.locr, R.locr)) return "locr";
  if (!SameBits(F.iploc, R.iploc)) return "iploc";
  if (!SameBits(F.iqloc, R.iqloc)) return "iqloc";
  if (!SameBits(F.ipinv, R.ipinv)) return "ipinv";
  if (!SameBits(F.iqinv, R.iqinv)) return "iqinv";
  if (inform != LUSOL_INFORM_NOSTORAGE && inform != LUSOL_INFORM_FAILURE && !SameBits(F.w, R.w))
    return "w";
  return "";
}

// Adds `value` to every row of column j (an element in every row).
Matrix WithDenseColumn(Matrix A, int j, double value) {
  std::vector<double> col(A.m, value);
  for (const auto &e : A.cols[j - 1]) col[e.first - 1] += e.second;
  A.cols[j - 1].clear();
  for (int i = 1; i <= A.m; i++) A.add(i, j, col[i - 1]);
  return A;
}

// Adds `value` to every column in row i (an element in every column).
Matrix WithDenseRow(Matrix A, int i, double value) {
  for (int j = 1; j <= A.n; j++) {
    bool present = false;
    for (auto &e : A.cols[j - 1])
      if (e.first == i) {
        e.second += value;
        present = true;
      }
    if (!present) A.add(i, j, value);
  }
  return A;
}

// An identity (a slack basis) with its columns in random order and a dense
// column in place of column `j`: the triangular phase pivots on the
// singletons, each of them in a row of the dense column.
Matrix SlacksWithCoveringColumn(int n, int j, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<int> p(n);
  for (int i = 0; i < n; i++) p[i] = i + 1;
  std::shuffle(p.begin(), p.end(), gen);
  Matrix A(n, n);
  for (int c = 1; c <= n; c++)
    if (c != j) A.add(p[c - 1], c, 1.0);
  std::uniform_real_distribution<double> u(0.5, 1.5);
  for (int i = 1; i <= n; i++) A.add(i, j, u(gen));
  return A;
}

// Entries 1 in a random pattern with a unit diagonal and a column of ones:
// eliminations in the column of ones cancel exactly (1 - 1 * 1), so its
// elements are dropped and the column is squeezed again and again.
Matrix OnesWithCoveringColumn(int n, double density, int j, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Matrix A(n, n);
  for (int c = 1; c <= n; c++) {
    if (c == j) continue;
    for (int i = 1; i <= n; i++)
      if (i == c || u(gen) < density) A.add(i, c, 1.0);
  }
  for (int i = 1; i <= n; i++) A.add(i, j, 1.0);
  return A;
}

struct ReferenceCase {
  std::string name;
  std::function<Matrix()> make;
};

std::vector<ReferenceCase> Cases() {
  using namespace lusol_test;
  return {
      {"Diagonal50", [] { return Diagonal(50, 1); }},
      {"PermutedTriangular200", [] { return PermutedTriangular(200, 0.05, 2); }},
      {"RandomSparse50", [] { return RandomSparse(50, 0.1, 3); }},
      {"RandomSparse200", [] { return RandomSparse(200, 0.03, 4); }},
      {"RandomSparse1000", [] { return RandomSparse(1000, 0.004, 5); }},
      {"RandomSparse2000", [] { return RandomSparse(2000, 0.0015, 6); }},
      {"DenseBlock60", [] { return DenseRandom(60, 60, 7); }},
      {"Tall300x150", [] { return RandomRectangular(300, 150, 0.02, 8); }},
      {"Wide150x300", [] { return RandomRectangular(150, 300, 0.02, 9); }},
      {"DenseTall30x12", [] { return DenseRandom(30, 12, 16); }},
      {"DenseWide12x30", [] { return DenseRandom(12, 30, 13); }},
      {"Laplacian30", [] { return Laplacian2D(30); }},
      {"LaplacianDenseColumn40", [] { return WithDenseColumn(Laplacian2D(40), 1600, 0.5); }},
      {"LaplacianTwoDenseColumns30",
       [] { return WithDenseColumn(WithDenseColumn(Laplacian2D(30), 900, 0.5), 17, 0.25); }},
      {"LaplacianDenseRowAndColumn30",
       [] { return WithDenseRow(WithDenseColumn(Laplacian2D(30), 450, 0.5), 3, 0.5); }},
      {"RandomDenseColumn500",
       [] { return WithDenseColumn(RandomSparse(500, 0.006, 21), 250, 1.0); }},
      {"SlacksCovering2000", [] { return SlacksWithCoveringColumn(2000, 700, 22); }},
      {"TallDenseColumn400x200",
       [] { return WithDenseColumn(RandomRectangular(400, 200, 0.01, 23), 3, 1.0); }},
      {"WideDenseColumn200x400",
       [] { return WithDenseColumn(RandomRectangular(200, 400, 0.01, 24), 399, 1.0); }},
      {"LaplacianDenseColumn44", [] { return WithDenseColumn(Laplacian2D(44), 1936, 0.5); }},
      {"LaplacianDenseFirstColumn35", [] { return WithDenseColumn(Laplacian2D(35), 1, 0.5); }},
      {"OnesCovering300", [] { return OnesWithCoveringColumn(300, 0.01, 150, 25); }},
      {"OnesCovering600Sparse", [] { return OnesWithCoveringColumn(600, 0.003, 600, 26); }},
  };
}

// What each run varies: the pivoting rule, the storage (ample, or tight so
// that the files are compressed again and again, or too small) and what w
// holds on entry.
struct Variant {
  int pivotType;
  int storage;  // 0 ample, 1 tight, 2 too small
  int garbage;  // 0 zeros, 1 positions inside the files, 2 NaN and huge values
};

void FillGarbage(std::vector<double> &w, int kind, int lena) {
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> pos(1, lena);
  for (size_t j = 0; j < w.size(); j++) {
    if (kind == 1)
      w[j] = (double)pos(gen);
    else if (kind == 2)
      w[j] = j % 3 == 0   ? std::numeric_limits<double>::quiet_NaN()
             : j % 3 == 1 ? 1e300
                          : -7.5;
  }
}

TEST(LusolColumnMap, FactorsIdenticalToTheColumnScan) {
  const std::vector<Variant> variants = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 2},
                                         {0, 2, 1}, {0, 0, 2}, {1, 1, 1}};
  for (const ReferenceCase &c : Cases()) {
    const Matrix A = c.make();
    for (const Variant &v : variants) {
      SCOPED_TRACE(c.name + " pivotType " + std::to_string(v.pivotType) + " storage " +
                   std::to_string(v.storage) + " w " + std::to_string(v.garbage));
      // Ample: the table's starting length, doubled while it is too small;
      // tight: the smallest length of steps of 1/8 that the scan manages
      // with; too small: just above the minimum that lu1fac accepts.
      const int minimum = A.nnz() + 2 * (A.m + A.n);
      int lena = v.storage == 0 ? 10 * A.nnz() + 4 * (A.m + A.n) + 1000 : minimum;
      if (v.storage == 2) {
        lena = minimum + 5;
      } else {
        for (;;) {
          Factorization probe(A.m, A.n, lena, v.pivotType);
          if (FactorWithScan(probe, probe.load(A)) != LUSOL_INFORM_NOSTORAGE) break;
          lena += v.storage == 0 ? lena : lena / 8 + 1;
        }
      }
      Factorization R(A.m, A.n, lena, v.pivotType), F(A.m, A.n, lena, v.pivotType);
      FillGarbage(F.w, v.garbage, lena);
      const int expected = FactorWithScan(R, R.load(A));
      const int inform = F.factorLoaded(F.load(A));
      ASSERT_EQ(inform, expected);
      if (v.storage != 2) {
        EXPECT_TRUE(inform == LUSOL_INFORM_OK || inform == LUSOL_INFORM_SINGULAR) << inform;
        EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
      }
      EXPECT_EQ(FirstDifference(F, R, inform), "");
    }
  }
}

}  // namespace
