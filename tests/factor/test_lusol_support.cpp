// Helpers of the sparse LU kernel tests (see test_lusol_support.h).
#include "factor/test_lusol_support.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

namespace lusol_test {

// ---------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------
int Matrix::nnz() const {
  // Counts stored entries, not distinct places: a place that was added twice counts twice, just as
  // load() emits it twice.
  int count = 0;
  for (const auto &c : cols) count += (int)c.size();
  return count;
}

// Walks A by columns and scatters into y, so duplicate entries add up. Entry rows are 1-based
// while x and y are 0-based, hence first - 1. x must have at least n entries; this is not checked.
std::vector<double> Matrix::times(const std::vector<double> &x) const {
  std::vector<double> y(m, 0.0);
  for (int j = 0; j < n; j++)
    for (const auto &e : cols[j]) y[e.first - 1] += e.second * x[j];
  return y;
}

// Gathers instead of scattering: y[j] is the dot product of column j with x, so x needs m entries.
std::vector<double> Matrix::timesT(const std::vector<double> &x) const {
  std::vector<double> y(n, 0.0);
  for (int j = 0; j < n; j++)
    for (const auto &e : cols[j]) y[j] += e.second * x[e.first - 1];
  return y;
}

// Adds absolute values entry by entry, so duplicates at one place that cancel (1 and -1) still
// contribute 2 to the row sum. A matrix without entries gives 0.
double Matrix::normInf() const {
  std::vector<double> rowSum(m, 0.0);
  for (const auto &c : cols)
    for (const auto &e : c) rowSum[e.first - 1] += std::fabs(e.second);
  double norm = 0.0;
  for (double s : rowSum) norm = std::max(norm, s);
  return norm;
}

// The size and offsets are computed in size_t so that m * n cannot overflow int. Duplicates are
// summed, which agrees with times().
std::vector<double> Matrix::dense() const {
  std::vector<double> d((size_t)m * n, 0.0);
  for (int j = 0; j < n; j++)
    for (const auto &e : cols[j]) d[(size_t)j * m + e.first - 1] += e.second;
  return d;
}

// ---------------------------------------------------------------------------
// Generators
// ---------------------------------------------------------------------------
namespace {

// Builds a new distribution on every call, so the only state carried between draws is the
// generator; the order of calls therefore determines the matrix a seed gives.
double Uniform(std::mt19937 &gen, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(gen);
}

// A nonzero value of magnitude in [lo, hi] with a random sign.
double Signed(std::mt19937 &gen, double lo, double hi) {
  const double x = Uniform(gen, lo, hi);
  // The sign takes a second draw from the generator, after the magnitude. Swapping the two
  // statements would change every generated matrix.
  return (gen() & 1u) ? x : -x;
}

// Returns the values 1..n in a 0-based vector, so position k is p[k - 1], ready to pass to
// Matrix::add.
std::vector<int> Permutation(int n, std::mt19937 &gen) {
  std::vector<int> p(n);
  std::iota(p.begin(), p.end(), 1);
  std::shuffle(p.begin(), p.end(), gen);
  return p;
}

// Adds about count random off-pattern entries in [-1, 1] to A, never twice
// at the same place (marks hold the existing pattern by column).
void AddRandomEntries(Matrix &A, long count, std::mt19937 &gen) {
  std::vector<std::vector<int>> rowsOf(A.n);
  for (int j = 0; j < A.n; j++)
    for (const auto &e : A.cols[j]) rowsOf[j].push_back(e.first);
  // Both ranges start at 1, so A needs at least one row and one column: a distribution over (1, 0)
  // is undefined.
  std::uniform_int_distribution<int> pickRow(1, A.m), pickCol(1, A.n);
  for (long t = 0; t < count; t++) {
    const int i = pickRow(gen), j = pickCol(gen);
    auto &rows = rowsOf[j - 1];
    // A draw that hits an occupied place is skipped and not repeated, so count is an upper bound
    // on the entries added. The repeat would otherwise become a duplicate triplet.
    if (std::find(rows.begin(), rows.end(), i) != rows.end()) continue;
    rows.push_back(i);
    A.add(i, j, Signed(gen, 0.05, 1.0));
  }
}

}  // namespace

Matrix Diagonal(int n, uint32_t seed) {
  std::mt19937 gen(seed);
  Matrix A(n, n);
  for (int j = 1; j <= n; j++) A.add(j, j, Signed(gen, 0.5, 4.0));
  return A;
}

Matrix PermutedTriangular(int n, double density, uint32_t seed) {
  std::mt19937 gen(seed);
  const std::vector<int> p = Permutation(n, gen), q = Permutation(n, gen);
  Matrix A(n, n);
  for (int k = 1; k <= n; k++) {
    // Column q(k) of P T Q': the diagonal and random entries above it.
    A.add(p[k - 1], q[k - 1], Signed(gen, 1.0, 2.0));
    // Only positions r < k are visited, so in pivot order everything lies on or above the
    // diagonal, and the permutations just hide that. With n = 200 and density 0.05 about 0.05 *
    // 19900 = 995 entries join the 200 diagonal ones.
    for (int r = 1; r < k; r++)
      if (Uniform(gen, 0.0, 1.0) < density) A.add(p[r - 1], q[k - 1], Signed(gen, 0.1, 1.0));
  }
  return A;
}

Matrix RandomSparse(int n, double density, uint32_t seed) {
  std::mt19937 gen(seed);
  const std::vector<int> p = Permutation(n, gen);
  Matrix A(n, n);
  // Since p is a permutation, each row and each column receives exactly one of these large entries
  // (magnitude 2 to 4); the entries added next are at most 1 in magnitude.
  for (int j = 1; j <= n; j++) A.add(p[j - 1], j, Signed(gen, 2.0, 4.0));
  // For n = 50 and density 0.1 this makes 250 draws, so the matrix ends with at most 300 entries.
  AddRandomEntries(A, (long)(density * n * (double)n), gen);
  return A;
}

Matrix RandomRectangular(int m, int n, double density, uint32_t seed) {
  std::mt19937 gen(seed);
  const int k = std::min(m, n);
  const std::vector<int> p = Permutation(m, gen), q = Permutation(n, gen);
  Matrix A(m, n);
  // The first k places of p and q pair distinct rows with distinct columns. For 300 by 150 every
  // column gets a large entry, while 150 rows have only what the random draws give them.
  for (int t = 0; t < k; t++) A.add(p[t], q[t], Signed(gen, 2.0, 4.0));
  AddRandomEntries(A, (long)(density * m * (double)n), gen);
  return A;
}

Matrix DenseRandom(int m, int n, uint32_t seed) {
  std::mt19937 gen(seed);
  Matrix A(m, n);
  for (int j = 1; j <= n; j++)
    for (int i = 1; i <= m; i++) A.add(i, j, Signed(gen, 0.1, 1.0));
  return A;
}

Matrix Laplacian2D(int k) {
  const int n = k * k;
  Matrix A(n, n);
  for (int y = 0; y < k; y++) {
    for (int x = 0; x < k; x++) {
      // Grid point (x, y) becomes unknown y * k + x + 1, and the entries below are added by
      // ascending row. For k = 3 the centre (1, 1) is j = 5 with rows 2, 4, 5, 6, 8; the corner j
      // = 1 has only rows 1, 2, 4.
      const int j = y * k + x + 1;
      if (y > 0) A.add(j - k, j, -1.0);
      if (x > 0) A.add(j - 1, j, -1.0);
      A.add(j, j, 4.0);
      if (x < k - 1) A.add(j + 1, j, -1.0);
      if (y < k - 1) A.add(j + k, j, -1.0);
    }
  }
  return A;
}

// ---------------------------------------------------------------------------
// Factorization
// ---------------------------------------------------------------------------
Factorization::Factorization(int rows, int columns, int length, int pivotType)
    : m(rows),
      n(columns),
      lena(length),
      a(length, 0.0),
      w(std::max(columns, 1), 0.0),
      v(std::max(rows, 1), 0.0),
      indc(length, 0),
      indr(length, 0),
      ip(std::max(rows, 1), 0),
      iq(std::max(columns, 1), 0),
      lenc(std::max(columns, 1), 0),
      lenr(std::max(rows, 1), 0),
      locc(std::max(columns, 1), 0),
      locr(std::max(rows, 1), 0),
      iploc(std::max(columns, 1), 0),
      iqloc(std::max(rows, 1), 0),
      ipinv(std::max(rows, 1), 0),
      iqinv(std::max(columns, 1), 0) {
  // The parameter arrays have no initializer of their own, so they are cleared before single
  // entries are set. The work vectors above have at least one element even for m = 0 or n = 0.
  std::fill(luparm, luparm + LUSOL_LUPARM_LENGTH, 0);
  std::fill(parmlu, parmlu + LUSOL_PARMLU_LENGTH, 0.0);
  lu(LUSOL_IP_PRINTLEVEL) = -1;
  lu(LUSOL_IP_MAXCOL) = 5;
  lu(LUSOL_IP_PIVOTTYPE) = pivotType;
  // Keeps the factors themselves in a, indc and indr, which the solves, replace() and
  // CheckLayout() read afterwards.
  lu(LUSOL_IP_KEEPLU) = 1;
  pa(LUSOL_RP_LTOL1) = 10.0;
  pa(LUSOL_RP_LTOL2) = 10.0;
  pa(LUSOL_RP_SMALL) = 2.22e-16 * 1e3;
  pa(LUSOL_RP_UTOL1) = 1e-11;
  pa(LUSOL_RP_UTOL2) = 1e-11;
  pa(LUSOL_RP_USPACE) = 3.0;
  pa(LUSOL_RP_DENS1) = 0.3;
  pa(LUSOL_RP_DENS2) = 0.5;
}

int Factorization::load(const Matrix &A) {
  int l = 0;
  for (int j = 1; j <= A.n; j++) {
    for (const auto &e : A.cols[j - 1]) {
      // Triplets beyond lena are counted but not stored. The returned nelem can thus exceed lena,
      // which lets a test hand lu1fac too little storage without writing past the arrays.
      if (l < lena) {
        indc[l] = e.first;
        indr[l] = j;
        a[l] = e.second;
      }
      l++;
    }
  }
  return l;
}

// The factors overwrite the triplets in a, indc and indr, so load() must run again before each new
// call.
int Factorization::factorLoaded(int nelem) {
  int inform = -99;
  lu1fac(&m, &n, &nelem, &lena, luparm, parmlu, a.data(), indc.data(), indr.data(), ip.data(),
         iq.data(), lenc.data(), lenr.data(), locc.data(), locr.data(), iploc.data(),
         iqloc.data(), ipinv.data(), iqinv.data(), w.data(), &inform);
  return inform;
}

int Factorization::factor(const Matrix &A) { return factorLoaded(load(A)); }

int Factorization::factorTriplets(const std::vector<int> &rows, const std::vector<int> &cols,
                                  const std::vector<double> &values) {
  const int nelem = (int)values.size();
  // Stops at lena like load(), but nelem below keeps the full count. Indices are passed on
  // unchecked, so that invalid ones reach lu1fac; rows and cols must be at least as long as
  // values.
  for (int l = 0; l < nelem && l < lena; l++) {
    indc[l] = rows[l];
    indr[l] = cols[l];
    a[l] = values[l];
  }
  return factorLoaded(nelem);
}

// Both vectors are writable because the mode decides which one is input and which is result, and
// the input may be overwritten. They need at least m and n elements.
int Factorization::solveMode(int mode, std::vector<double> &vv, std::vector<double> &ww) {
  int inform = -99;
  lu6sol(&mode, &m, &n, vv.data(), ww.data(), &lena, luparm, parmlu, a.data(), indc.data(),
         indr.data(), ip.data(), iq.data(), lenc.data(), lenr.data(), locc.data(), locr.data(),
         &inform);
  return inform;
}

std::vector<double> Factorization::solve(const std::vector<double> &rhs, int *inform) {
  // The right-hand side goes into the member v and not into a local, because replace() picks up
  // what mode 5 leaves there.
  v = rhs;
  v.resize(std::max(m, 1));
  std::vector<double> x(std::max(n, 1), 0.0);
  const int code = solveMode(5, v, x);
  if (inform) *inform = code;
  x.resize(n);
  return x;
}

std::vector<double> Factorization::solveT(const std::vector<double> &rhs, int *inform) {
  // Works on locals only, so a solveT() between solve() and a column replacement does not disturb
  // the member v.
  std::vector<double> ww = rhs, x(std::max(m, 1), 0.0);
  ww.resize(std::max(n, 1));
  const int code = solveMode(6, x, ww);
  if (inform) *inform = code;
  x.resize(m);
  return x;
}

int Factorization::replace(int jrep, const std::vector<double> &column, int mode2, double *diag,
                           double *vnorm) {
  if (mode2 == 2) {
    // Called for its side effect: the solution is dropped, but v now holds L^-1 times the new
    // column, the form lu8rpc expects with mode2 = 2.
    solve(column);
  } else {
    v = column;
    v.resize(std::max(m, 1));
  }
  int mode1 = 1, inform = -99;
  double d = 0.0, vn = 0.0;
  lu8rpc(&mode1, &mode2, &m, &n, &jrep, v.data(), nullptr, &lena, luparm, parmlu, a.data(),
         indc.data(), indr.data(), ip.data(), iq.data(), lenc.data(), lenr.data(), locc.data(),
         locr.data(), &inform, &d, &vn);
  if (diag) *diag = d;
  if (vnorm) *vnorm = vn;
  return inform;
}

// ---------------------------------------------------------------------------
// Layout checker
// ---------------------------------------------------------------------------
namespace {

struct Op {  // row `row` += mult * row `pivot`
  int row, pivot;
  double mult;
};

// Returns from the enclosing function or lambda, which must therefore return a string. The
// argument `what` is a chain of << operands and is evaluated only when the condition holds; the
// do/while makes the macro one statement, usable after a for without braces.
#define FAIL_IF(cond, what)      \
  do {                           \
    if (cond) {                  \
      std::ostringstream out;    \
      out << what;               \
      return out.str();          \
    }                            \
  } while (0)

bool IsPermutation(const std::vector<int> &p, int n) {
  std::vector<char> seen(n + 1, 0);
  for (int k = 0; k < n; k++) {
    // The range test must come first, since it guards the index into seen. n values in 1..n
    // without repeats are necessarily a permutation.
    if (p[k] < 1 || p[k] > n || seen[p[k]]) return false;
    seen[p[k]] = 1;
  }
  return true;
}

// The L operations in the order of the L solve, rebuilt from the arrays.
std::string RebuildL(const Factorization &F, std::vector<Op> &ops, std::vector<int> &initial) {
  const int lena = F.lena;
  const int lenL = F.luparm[LUSOL_IP_LENL - 1];
  const int lenL0 = F.luparm[LUSOL_IP_LENL0 - 1];
  const int numL0 = F.luparm[LUSOL_IP_NUML0 - 1];
  const int lrow = F.luparm[LUSOL_IP_LROW - 1];
  FAIL_IF(lenL < lenL0 || lenL0 < 0, "lenL " << lenL << " < lenL0 " << lenL0);
  // The row file grows up from 1 and L grows down from lena, so they may touch (lrow + lenL =
  // lena) but not overlap.
  FAIL_IF(lrow + lenL > lena, "row file (lrow " << lrow << ") overlaps L (lenL " << lenL << ")");
  int sum = 0;
  for (int k = 1; k <= numL0; k++) {
    FAIL_IF(F.lenc[k - 1] < 1, "column " << k << " of the initial L has length " << F.lenc[k - 1]);
    sum += F.lenc[k - 1];
  }
  FAIL_IF(sum != lenL0, "initial L column lengths sum to " << sum << ", lenL0 = " << lenL0);
  // Initial columns are stored from the top end downwards. With lena = 100 and lengths 3 and 2,
  // column 1 occupies 98..100 and column 2 occupies 96..97.
  int l1 = lena + 1;
  for (int k = 1; k <= numL0; k++) {
    const int len = F.lenc[k - 1];
    const int lend = l1 - 1;
    l1 -= len;
    const int pivot = F.indr[l1 - 1];
    initial.push_back(pivot);
    for (int l = l1; l <= lend; l++) {
      FAIL_IF(F.indr[l - 1] != pivot, "column " << k << " of L does not share its pivot row");
      ops.push_back({F.indc[l - 1], pivot, F.a[l - 1]});
    }
  }
  // Update elements continue below the initial L, each with a pivot row of its own, and are
  // applied from high to low positions. With lena = 100, lenL0 = 5 and lenL = 7 they are read at
  // 95, then 94.
  for (int l = lena - lenL0; l >= lena - lenL + 1; l--)
    ops.push_back({F.indc[l - 1], F.indr[l - 1], F.a[l - 1]});
  // ApplyL() indexes with these rows unchecked, so they are validated here first.
  for (const Op &op : ops) {
    FAIL_IF(op.row < 1 || op.row > F.m || op.pivot < 1 || op.pivot > F.m || op.row == op.pivot,
            "L element with rows " << op.row << ", " << op.pivot);
    FAIL_IF(!std::isfinite(op.mult), "L element not finite");
  }
  return "";
}

// Overwrites x with L^-1 x. The order matters, as an operation may read an entry that an earlier
// one changed. With row 2, pivot 1, mult -0.5 and x = (4, 3), x(2) becomes 3 - 0.5 * 4 = 1.
void ApplyL(const std::vector<Op> &ops, std::vector<double> &x) {
  for (const Op &op : ops) x[op.row - 1] += op.mult * x[op.pivot - 1];
}

}  // namespace

std::string CheckLayout(const Factorization &F, const Matrix &A, double tol, int probes) {
  const int m = F.m, n = F.n;
  FAIL_IF(A.m != m || A.n != n, "matrix size differs");
  FAIL_IF(!IsPermutation(F.ip, m), "ip is not a permutation");
  FAIL_IF(!IsPermutation(F.iq, n), "iq is not a permutation");
  for (int j = 0; j < n; j++) FAIL_IF(F.locc[j] != 0, "locc(" << j + 1 << ") is not zero");

  const int nrank = F.luparm[LUSOL_IP_NRANK - 1];
  const int lenU = F.luparm[LUSOL_IP_LENU - 1];
  const int lrow = F.luparm[LUSOL_IP_LROW - 1];
  FAIL_IF(nrank < 0 || nrank > std::min(m, n), "nrank " << nrank);

  // Rows of U.
  std::vector<int> qpos(n + 1);
  // Inverts iq, which is why iq had to pass as a permutation. With iq = (3, 1, 2), column 3 has
  // position 1, so a row at pivot 2 that contains column 3 fails the trapezoid test below.
  for (int k = 1; k <= n; k++) qpos[F.iq[k - 1]] = k;
  std::vector<int> owner(std::max(lrow, 0) + 1, 0);
  std::vector<std::vector<std::pair<int, double>>> U(m + 1);
  int count = 0;
  for (int k = 1; k <= m; k++) {
    const int i = F.ip[k - 1];
    const int len = F.lenr[i - 1];
    // Rows past the rank must be empty. They also stay empty in U, so the numerical check later
    // demands that L^-1 A vanish there up to the tolerance.
    if (k > nrank) {
      FAIL_IF(len != 0, "row " << i << " beyond the rank has length " << len);
      continue;
    }
    FAIL_IF(len < 1, "row " << i << " of U (pivot " << k << ") is empty");
    const int l1 = F.locr[i - 1];
    FAIL_IF(l1 < 1 || l1 + len - 1 > lrow, "row " << i << " lies outside 1..lrow");
    FAIL_IF(F.indr[l1 - 1] != F.iq[k - 1], "row " << i << " does not start with its diagonal");
    for (int l = l1; l < l1 + len; l++) {
      const int j = F.indr[l - 1];
      // Must precede the qpos lookup, which j indexes.
      FAIL_IF(j < 1 || j > n, "row " << i << " has column " << j);
      FAIL_IF(qpos[j] < k, "row " << i << " (pivot " << k << ") has an element left of its diagonal");
      FAIL_IF(owner[l] != 0, "position " << l << " belongs to two rows");
      FAIL_IF(!std::isfinite(F.a[l - 1]), "U element not finite");
      owner[l] = i;
      U[i].push_back({j, F.a[l - 1]});
    }
    count += len;
  }
  FAIL_IF(count != lenU, "rows of U hold " << count << " elements, lenU = " << lenU);
  // Positions outside all rows are legal gaps, provided their indr is not positive.
  for (int l = 1; l <= lrow; l++)
    FAIL_IF(owner[l] == 0 && F.indr[l - 1] > 0,
            "free position " << l << " of the row file holds column " << F.indr[l - 1]
                             << " (a compression would attach it to a row)");

  std::vector<Op> ops;
  std::vector<int> initial;
  const std::string fault = RebuildL(F, ops, initial);
  if (!fault.empty()) return fault;

  // L^-1 A = U.
  double scale = std::max(A.normInf(), 1.0);
  // Compares L^-1 (A x) with U x without forming either product matrix. The allowed error grows
  // with the norm of A and the largest |x|, each taken as at least 1: for a Laplacian of norm 8
  // and tol 1e-9 it is 8e-9 per row.
  auto check = [&](const std::vector<double> &x) -> std::string {
    std::vector<double> y = A.times(x);
    ApplyL(ops, y);
    std::vector<double> ux(m, 0.0);
    for (int i = 1; i <= m; i++)
      for (const auto &e : U[i]) ux[i - 1] += e.second * x[e.first - 1];
    double xnorm = 0.0;
    for (double t : x) xnorm = std::max(xnorm, std::fabs(t));
    for (int i = 0; i < m; i++)
      FAIL_IF(std::fabs(y[i] - ux[i]) > tol * scale * std::max(xnorm, 1.0),
              "L^-1 A differs from U in row " << i + 1 << ": " << y[i] << " vs " << ux[i]);
    return "";
  };
  // Unit vectors test every column separately and let the message name the bad one, at the cost of
  // n products. A 200 by 200 matrix is just within the limit; 300 by 150 (45000) goes to the
  // probes.
  if (probes == 0 && (long)m * n <= 40000) {
    for (int j = 1; j <= n; j++) {
      std::vector<double> e(n, 0.0);
      e[j - 1] = 1.0;
      const std::string f = check(e);
      if (!f.empty()) return "column " + std::to_string(j) + ": " + f;
    }
  } else {
    // The fixed seed makes a failing probe repeatable. Three probes are used when the size alone
    // led here.
    std::mt19937 gen(12345);
    for (int t = 0; t < (probes > 0 ? probes : 3); t++) {
      std::vector<double> x(n);
      for (double &xi : x) xi = Uniform(gen, -1.0, 1.0);
      const std::string f = check(x);
      if (!f.empty()) return "probe: " + f;
    }
  }
  return "";
}

double MaxInitialMultiplier(const Factorization &F) {
  const int lenL0 = F.luparm[LUSOL_IP_LENL0 - 1];
  double worst = 0.0;
  // The initial L fills the top lenL0 positions, e.g. 96..100 for lena = 100 and lenL0 = 5. With
  // an empty L the loop does not run and the result is 0.
  for (int l = F.lena - lenL0 + 1; l <= F.lena; l++) worst = std::max(worst, std::fabs(F.a[l - 1]));
  return worst;
}

double MaxUpdateMultiplier(const Factorization &F) {
  const int lenL0 = F.luparm[LUSOL_IP_LENL0 - 1];
  const int lenL = F.luparm[LUSOL_IP_LENL - 1];
  double worst = 0.0;
  // Covers the part of L just below the initial one; it is empty, giving 0, as long as no update
  // has added elements.
  for (int l = F.lena - lenL + 1; l <= F.lena - lenL0; l++)
    worst = std::max(worst, std::fabs(F.a[l - 1]));
  return worst;
}

double RelativeResidual(const Matrix &A, const std::vector<double> &x,
                        const std::vector<double> &b, bool transpose) {
  // With transpose the roles of the sizes swap: x needs m entries and b needs n.
  const std::vector<double> r = transpose ? A.timesT(x) : A.times(x);
  double rnorm = 0.0, xnorm = 0.0, bnorm = 0.0;
  for (size_t i = 0; i < r.size(); i++) rnorm = std::max(rnorm, std::fabs(r[i] - b[i]));
  for (double t : x) xnorm = std::max(xnorm, std::fabs(t));
  for (double t : b) bnorm = std::max(bnorm, std::fabs(t));
  // The infinity norm of A' is the largest column sum of A.
  double anorm = 0.0;
  if (transpose) {
    for (const auto &c : A.cols) {
      double s = 0.0;
      for (const auto &e : c) s += std::fabs(e.second);
      anorm = std::max(anorm, s);
    }
  } else {
    anorm = A.normInf();
  }
  const double denom = anorm * xnorm + bnorm;
  // A zero denominator means b = 0 and A or x is zero; returning the plain residual avoids 0 / 0.
  return denom > 0.0 ? rnorm / denom : rnorm;
}

// Meaningful only after lu1fac has set w: the constructor fills w with zeros, so before that every
// column would count.
int CountDependent(const Factorization &F) {
  int count = 0;
  for (int j = 0; j < F.n; j++)
    if (F.w[j] <= 0.0) count++;
  return count;
}

}  // namespace lusol_test
