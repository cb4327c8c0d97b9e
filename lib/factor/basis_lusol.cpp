// The LUSOL basis method over the sparse LU kernels.
#include "factor/basis_lusol.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/error.h"
#include "tolmir_error.h"
#include "tolmir_memory.h"
#include "tolmir_output.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/memory.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_options.h"

namespace {

Basis_Interface lusolInterface = {LUSOL_Create, LUSOL_Destroy,     LUSOL_Size,
                                  LUSOL_Factor, LUSOL_Replace,     LUSOL_Solve,
                                  LUSOL_SolveT, LUSOL_NumSingular, LUSOL_GetSingular,
                                  nullptr};

// Status of a factorization or update after the kernel's inform.
enum { STATUS_OK = 0, STATUS_SINGULAR = 3, STATUS_STORAGE = 4 };

inline LUSOL_Method *Object(void *object) { return static_cast<LUSOL_Method *>(object); }
inline int &Luparm(LUSOL_Method *lu, int i) { return lu->luparm[i - 1]; }
inline double &Parmlu(LUSOL_Method *lu, int i) { return lu->parmlu[i - 1]; }
inline double DoubleOption(int index) { return BasisOptions[index].doubleValue; }

// Mode of the update and storage messages: status, plus the log on request.
inline int UpdateMode() { return BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue ? 3 : 2; }

// A storage length computed in doubles, truncated toward zero and clamped
// into 1 .. LUSOL_MAX_LENA (a NaN counts as the lower end), so that no
// option value can overflow it.
int ClampLength(double length) {
  if (!(length >= 1.0)) return 1;
  if (length >= static_cast<double>(LUSOL_MAX_LENA)) return LUSOL_MAX_LENA;
  return static_cast<int>(trunc(length));
}

// The elbow room actually used: negative values (and NaN) count as 0; the
// upper end is taken care of by ClampLength.
double Elbowroom() {
  double e = DoubleOption(OPT_FACTORIZATION_ELBOWROOM);
  return e >= 0.0 ? e : 0.0;
}

// Storage length for (m, n, nnz) used by create and size.
int InitialLength(int m, int n, int nnz) {
  double byEntries = trunc((1.0 + Elbowroom()) * static_cast<double>(nnz));
  double byVectors = DoubleOption(OPT_FACTORIZATION_VECTORROOM) * static_cast<double>(m > n ? m : n);
  return ClampLength(fmax(byEntries, byVectors));
}

int *IntArray(int count) { return static_cast<int *>(Memory_AllocateArray(count, sizeof(int))); }
double *DoubleArray(int count) {
  return static_cast<double *>(Memory_AllocateArray(count, sizeof(double)));
}

// The Allocate functions below record the capacity only once every array
// exists: after an allocation failure (an Error the host may leave by a
// jump) it reads 0, so the next size or factorization allocates again.
void AllocateRowArrays(LUSOL_Method *lu, int maxM) {
  lu->maxM = 0;
  lu->lenr = IntArray(maxM);
  lu->locr = IntArray(maxM);
  lu->ip = IntArray(maxM);
  lu->iqloc = IntArray(maxM);
  lu->ipinv = IntArray(maxM);
  lu->v = DoubleArray(maxM);
  lu->maxM = maxM;
}

void FreeRowArrays(LUSOL_Method *lu) {
  Memory_Free(lu->lenr);
  lu->lenr = nullptr;
  Memory_Free(lu->locr);
  lu->locr = nullptr;
  Memory_Free(lu->ip);
  lu->ip = nullptr;
  Memory_Free(lu->iqloc);
  lu->iqloc = nullptr;
  Memory_Free(lu->ipinv);
  lu->ipinv = nullptr;
  Memory_Free(lu->v);
  lu->v = nullptr;
}

void AllocateColumnArrays(LUSOL_Method *lu, int maxN) {
  lu->maxN = 0;
  lu->lenc = IntArray(maxN);
  lu->locc = IntArray(maxN);
  lu->iq = IntArray(maxN);
  lu->iploc = IntArray(maxN);
  lu->iqinv = IntArray(maxN);
  lu->singularRows = IntArray(maxN);
  lu->singularPositions = IntArray(maxN);
  lu->w = DoubleArray(maxN);
  lu->wT = DoubleArray(maxN);
  lu->maxN = maxN;
}

void FreeColumnArrays(LUSOL_Method *lu) {
  Memory_Free(lu->lenc);
  lu->lenc = nullptr;
  Memory_Free(lu->locc);
  lu->locc = nullptr;
  Memory_Free(lu->iq);
  lu->iq = nullptr;
  Memory_Free(lu->iploc);
  lu->iploc = nullptr;
  Memory_Free(lu->iqinv);
  lu->iqinv = nullptr;
  Memory_Free(lu->singularRows);
  lu->singularRows = nullptr;
  Memory_Free(lu->singularPositions);
  lu->singularPositions = nullptr;
  Memory_Free(lu->w);
  lu->w = nullptr;
  Memory_Free(lu->wT);
  lu->wT = nullptr;
}

// The marks are indexed by rows and by positions, so they need the larger
// of the two capacities.
void AllocateMarks(LUSOL_Method *lu) {
  lu->rowMarks = IntArray(lu->maxM > lu->maxN ? lu->maxM : lu->maxN);
}

// The factor block: lena row indices, lena column indices, lena values.
void AllocateFactors(LUSOL_Method *lu, int lena) {
  lu->lena = 0;
  lu->factors = Memory_AllocateFactorsArray(lena, 16);
  lu->lena = lena;
  lu->indc = static_cast<int *>(lu->factors);
  lu->indr = lu->indc + lu->lena;
  lu->a = reinterpret_cast<double *>(lu->indr + lu->lena);
}

void FreeFactors(LUSOL_Method *lu) {
  Memory_FreeFactors(lu->factors);
  lu->factors = nullptr;
  lu->indc = lu->indr = nullptr;
  lu->a = nullptr;
}

// Parameters read from the options before every factorization.
void SetFactorParameters(LUSOL_Method *lu) {
  Luparm(lu, LUSOL_IP_PIVOTTYPE) = BasisOptions[OPT_FACTORIZATION_PIVOT_TYPE].intValue;
  Parmlu(lu, LUSOL_RP_LTOL1) = 1.0 / DoubleOption(OPT_FACTORIZATION_TOLERANCE);
  Parmlu(lu, LUSOL_RP_LTOL2) = 1.0 / DoubleOption(OPT_FACTORIZATION_UPDATE_TOLERANCE);
  Parmlu(lu, LUSOL_RP_SMALL) = DoubleOption(OPT_FACTORIZATION_SMALL_TOLERANCE);
  Parmlu(lu, LUSOL_RP_UTOL1) = DoubleOption(OPT_FACTORIZATION_PIVOT_TOLERANCE);
  Parmlu(lu, LUSOL_RP_UTOL2) = DoubleOption(OPT_FACTORIZATION_PIVOT_TOLERANCE);
}

// Maps the inform of lu1fac or lu8rpc to a status; failures are Errors.
int MapStatus(int inform) {
  switch (inform) {
    case 0:
      return STATUS_OK;
    case -1:
    case 1:
    case 2:
      return STATUS_SINGULAR;
    case 7:
      return STATUS_STORAGE;
    default:
      if (inform == 3 || inform == 4 || inform >= 8)
        Error("Factorization: FactorStatus: error status: %d.\n", inform);
      Error("Factorization: FactorStatus: unknown status: %d.\n", inform);
  }
}

// Grows the capacities so that an m x n basis fits (contents lost).
void FitCapacities(LUSOL_Method *lu, int m, int n) {
  if (m > lu->maxM || n > lu->maxN) LUSOL_Size(lu, m, n, 0);
}

// Copies the entries of the basis columns into the kernels' coordinate
// arrays (the storage already sized for them by LoadBasis).
void CopyBasis(LUSOL_Method *lu, SparseMatrix *J, IDenseVector *basis) {
  const int n = IDenseVector_GetDimension(basis);
  const int *colStart = IDenseVector_Array(SparseMatrix_GetColArray(J)) - 1;
  const int *colLen = IDenseVector_Array(SparseMatrix_GetLenArray(J)) - 1;
  const int *rowIndex = IDenseVector_Array(SparseMatrix_GetRowArray(J)) - 1;
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J)) - 1;
  const int *column = IDenseVector_Array(basis) - 1;
  int *indc = lu->indc - 1;
  int *indr = lu->indr - 1;
  double *a = lu->a - 1;
  int k = 0;
  for (int j = 1; j <= n; ++j) {
    const int c = column[j];
    for (int l = colStart[c]; l <= colStart[c] + colLen[c] - 1; ++l) {
      ++k;
      indc[k] = rowIndex[l];
      indr[k] = j;
      a[k] = value[l];
    }
  }
  lu->nelem = k;
}

// Sizes the factor storage for the basis and copies its entries into the
// kernels' coordinate arrays.  Everything is checked before anything is
// copied: capacities for m and n, basis columns inside J, entry count
// against the storage.
void LoadBasis(LUSOL_Method *lu, SparseMatrix *J, IDenseVector *basis) {
  const int m = SparseMatrix_GetRows(J);
  const int n = IDenseVector_GetDimension(basis);

  const int64_t total = Basis_CountEntries(J, basis);
  FitCapacities(lu, m, n);
  lu->m = m;
  lu->n = n;

  const double luroomBefore = DoubleOption(OPT_FACTORIZATION_LUROOM);
  const int lenaBefore = lu->lena;
  double l1 = trunc(fmax(static_cast<double>(lu->lena),
                         (1.0 + Elbowroom()) * static_cast<double>(total)));
  double l2 = trunc(fmax(l1, DoubleOption(OPT_FACTORIZATION_VECTORROOM) *
                                 static_cast<double>(m > n ? m : n)));
  const int minlen = Luparm(lu, LUSOL_IP_MINLEN);
  if (l2 < static_cast<double>(minlen)) {
    l2 = trunc(static_cast<double>(minlen) * (1.0 + luroomBefore));
  } else if (lu->attempts > 0 && luroomBefore < 5.0) {
    double raised = luroomBefore + 0.1;
    BasisOptions[OPT_FACTORIZATION_LUROOM].doubleValue = raised;
    Output_Printf(UpdateMode(), "Basis: Resize: factorization_luroom increase (%.2f -> %.2f)\n",
                  raised - 0.1, raised);
  }
  const double luroom = DoubleOption(OPT_FACTORIZATION_LUROOM);
  const double factorEntries =
      static_cast<double>(Luparm(lu, LUSOL_IP_LENL)) + static_cast<double>(Luparm(lu, LUSOL_IP_LENU));
  int need = ClampLength(fmax(l2, (1.0 + luroom) * factorEntries));
  // A retry that would not enlarge the storage would fail the same way
  // again: double the storage instead, up to the largest block.
  if (lu->attempts > 0 && need <= lenaBefore) {
    if (lenaBefore >= LUSOL_MAX_LENA)
      Error("Basis: Resize: factor storage cannot grow beyond %d elements.\n", LUSOL_MAX_LENA);
    need = ClampLength(2.0 * static_cast<double>(lenaBefore));
  }
  if (need > lu->lena) {
    Output_Printf(UpdateMode(),
                  "Basis: Resize: refactorization: %d, storage allocated for basis: %d elements "
                  "(%d min)\n",
                  lu->attempts, need, minlen);
    FreeFactors(lu);
    AllocateFactors(lu, need);
  }
  if (total > static_cast<int64_t>(lu->lena)) Error("nnz > maxNNZ");
  CopyBasis(lu, J, basis);
}

// Column j is dependent when the kernels left w(j) <= 0.
int DependentColumn(const void *data, int j) { return static_cast<const double *>(data)[j - 1] <= 0.0; }

// Builds the repair list from the dependent-column marks in w, with the rows
// of the independent pivots taken (see Basis_PairDependentColumns).
void BuildSingularList(LUSOL_Method *lu) {
  const int m = lu->m, n = lu->n;
  const int common = m < n ? m : n;
  const double *w = lu->w - 1;
  const int *ip = lu->ip - 1;
  const int *iq = lu->iq - 1;
  int *marks = lu->rowMarks - 1;
  for (int r = 1; r <= m; ++r) marks[r] = 0;
  for (int i = 1; i <= common; ++i)
    if (w[iq[i]] > 0.0) marks[ip[i]] = 1;
  lu->listCount = Basis_PairDependentColumns(m, n, DependentColumn, lu->w, lu->rowMarks,
                                             lu->singularRows, lu->singularPositions);
  lu->listMade = 1;
}

// One call of a solve kernel (mode 5: v in, w out; mode 6: w in, v out);
// a failed solve is an Error.
void RunSolve(LUSOL_Method *lu, LUSOL_SolveKernel kernel, int mode, double *v, double *w) {
  int inform = 0;
  kernel(&mode, &lu->m, &lu->n, v, w, &lu->lena, lu->luparm, lu->parmlu, lu->a, lu->indc,
         lu->indr, lu->ip, lu->iq, lu->lenc, lu->lenr, lu->locc, lu->locr, &inform);
  if (inform == 1) Output_Printf(3, "Solve failed: residual: %e\n", Parmlu(lu, LUSOL_RP_RESID));
  if (inform != 0) Error("Factorization: SolveStatus: unknown status: %d\n", inform);
}

// Growth check.  The multiplier bounds (factorization_tolerance and
// factorization_update_tolerance) limit each elimination step, not their
// product: on grid-like bases (a 5-point Laplacian with a dense covering
// column, as in obstacle problems) a bound of 10 accepts pivots of 1 against
// a column maximum of 4, the multiplier ~3.73 of every step along a grid
// line compounds, and U grows to 1e14 or more while the rank check and the
// update's own stability test see nothing wrong; the solves are then
// silently wrong.  So the growth itself is checked: a factorization whose
// U is more than kGrowthLimit times larger than A is repeated on the same
// basis with the tighter multiplier bounds of kTighterLtol1 (the option
// values stay as they are), and an update that makes U more than
// kGrowthLimit times larger than both the basis and the new column (and
// larger than U after the factorization) is treated as unstable: the
// basis is refactored and the updates after that, until the caller factors
// a basis of its own, run under the next tighter bound of kTighterLtol1
// (otherwise the growth compounds again along the same grid lines and
// nearly every later update fails the check, so that a long run refactors
// on most of its replacements).  The
// limit is the growth the solves can bear: it scales the rounding error of
// the factors, so 1e5 keeps relative residuals near 1e-11.
const double kGrowthLimit = 1.0e5;
const double kTighterLtol1[] = {2.0, 1.1};
const int kTighterCount = 2;

// U / A growth reported by the last factorization: parmlu(16) when the
// kernel filled it, else Umax / Amax.
double FactorGrowth(LUSOL_Method *lu) {
  const double growth = Parmlu(lu, LUSOL_RP_GROWTH);
  if (growth > 0.0) return growth;
  return Parmlu(lu, LUSOL_RP_UMAX) / (Parmlu(lu, LUSOL_RP_AMAX) + 1.0e-20);
}

// The first of the tighter multiplier bounds below bound, or 0 when none is.
double TighterThan(double bound) {
  for (int t = 0; t < kTighterCount; ++t)
    if (kTighterLtol1[t] < bound) return kTighterLtol1[t];
  return 0.0;
}

// The next multiplier bound to factor with after too much growth, or 0 when
// none is tighter than the one just used.
double NextLtol1(LUSOL_Method *lu) { return TighterThan(Parmlu(lu, LUSOL_RP_LTOL1)); }

// Largest magnitude in basis column c of J (1-based column of J).
double ColumnMax(SparseMatrix *J, int c) {
  const int *colStart = IDenseVector_Array(SparseMatrix_GetColArray(J)) - 1;
  const int *colLen = IDenseVector_Array(SparseMatrix_GetLenArray(J)) - 1;
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J)) - 1;
  double big = 0.0;
  for (int l = colStart[c]; l <= colStart[c] + colLen[c] - 1; ++l) big = fmax(big, fabs(value[l]));
  return big;
}

// Largest magnitude in the rows of U (row i at locr(i), lenr(i) elements).
double UMax(LUSOL_Method *lu) {
  const int *lenr = lu->lenr - 1;
  const int *locr = lu->locr - 1;
  const double *a = lu->a - 1;
  double big = 0.0;
  for (int i = 1; i <= lu->m; ++i)
    for (int l = locr[i]; l <= locr[i] + lenr[i] - 1; ++l) big = fmax(big, fabs(a[l]));
  return big;
}

// 1 when the update that just put basis column `position` into the factors
// let U grow far beyond the basis entries, the entering column and U after
// the factorization (Amax and Umax in parmlu(10), parmlu(12) are those of
// the last factorization; the updates leave them alone).  U is scanned only
// when the bound uBound (raised by what the update wrote) passes the limit:
// below it no element of U can, so the decision is the scan's.
int UpdateGrew(LUSOL_Method *lu, SparseMatrix *J, IDenseVector *basis, int position) {
  lu->uBound = fmax(lu->uBound, Parmlu(lu, LUSOL_RP_UWRITTEN));
  const int column = IDenseVector_Array(basis)[position - 1];
  const double scale = fmax(Parmlu(lu, LUSOL_RP_AMAX), ColumnMax(J, column));
  const double limit = fmax(kGrowthLimit * scale, Parmlu(lu, LUSOL_RP_UMAX));
  if (!lu->growthScan && !(lu->uBound > limit)) return 0;
  lu->uBound = UMax(lu);
  return lu->uBound > limit;
}

}  // namespace

extern "C" {

Basis_Interface *LUSOL_Interface(void) { return &lusolInterface; }

void Basis_LUSOL(void) { Basis_SetInterface(&lusolInterface); }

void LUSOL_Initialize(LUSOL_Method *lu, int m, int n, int nnz) {
  if (m < 1) m = 1;
  if (n < 1) n = 1;
  if (nnz < 0) nnz = 0;
  memset(lu, 0, sizeof(*lu));
  AllocateRowArrays(lu, m);
  AllocateColumnArrays(lu, n);
  AllocateMarks(lu);
  AllocateFactors(lu, InitialLength(m, n, nnz));
  // locc must be all zero between kernel calls.
  memset(lu->locc, 0, sizeof(int) * static_cast<size_t>(lu->maxN));
  Luparm(lu, LUSOL_IP_PRINTLEVEL) = -1;
  Luparm(lu, LUSOL_IP_MAXCOL) = 5;
  Luparm(lu, LUSOL_IP_KEEPLU) = 1;
  SetFactorParameters(lu);
  Parmlu(lu, LUSOL_RP_USPACE) = 3.0;
  Parmlu(lu, LUSOL_RP_DENS1) = 0.3;
  Parmlu(lu, LUSOL_RP_DENS2) = 0.5;
}

void LUSOL_Release(LUSOL_Method *lu) {
  FreeRowArrays(lu);
  FreeColumnArrays(lu);
  Memory_Free(lu->rowMarks);
  lu->rowMarks = nullptr;
  FreeFactors(lu);
}

void *LUSOL_Create(int m, int n, int nnz) {
  LUSOL_Method *lu = static_cast<LUSOL_Method *>(Memory_Allocate(sizeof(LUSOL_Method)));
  memset(lu, 0, sizeof(*lu));
  Error_Guard(LUSOL_Destroy, lu);
  LUSOL_Initialize(lu, m, n, nnz);
  Error_Unguard();
  return lu;
}

void LUSOL_Destroy(void *object) {
  LUSOL_Method *lu = Object(object);
  if (lu == nullptr) return;
  LUSOL_Release(lu);
  Memory_Free(lu);
}

void LUSOL_Size(void *object, int m, int n, int nnz) {
  LUSOL_Method *lu = Object(object);
  int grownMarks = 0;
  if (lu->maxM < m) {
    FreeRowArrays(lu);
    AllocateRowArrays(lu, m);
    grownMarks = 1;
  }
  if (lu->maxN < n) {
    FreeColumnArrays(lu);
    AllocateColumnArrays(lu, n);
    memset(lu->locc, 0, sizeof(int) * static_cast<size_t>(lu->maxN));
    grownMarks = 1;
  }
  if (grownMarks || lu->rowMarks == nullptr) {
    Memory_Free(lu->rowMarks);
    lu->rowMarks = nullptr;
    AllocateMarks(lu);
    lu->listMade = 0;
  }
  const int length = InitialLength(m, n, nnz < 0 ? 0 : nnz);
  if (lu->lena < length) {
    FreeFactors(lu);
    AllocateFactors(lu, length);
  }
}

int LUSOL_FactorWith(LUSOL_Method *lu, SparseMatrix *J, IDenseVector *basis,
                     LUSOL_FactorKernel kernel) {
  SetFactorParameters(lu);
  // A bound an earlier factorization of this run had to tighten to is
  // where the next one starts (the bases of one run grow alike).
  if (lu->grownLtol1 > 0.0)
    Parmlu(lu, LUSOL_RP_LTOL1) = fmin(Parmlu(lu, LUSOL_RP_LTOL1), lu->grownLtol1);
  lu->listMade = 0;
  lu->attempts = 0;
  lu->nelem = 0;
  int status;
  // A retry after too much growth reloads the entries into the storage
  // that was large enough; a retry for storage sizes it anew.
  int sized = 0;
  int tightened = 0;
  for (;;) {
    if (sized)
      CopyBasis(lu, J, basis);
    else
      LoadBasis(lu, J, basis);
    int inform = 0;
    kernel(&lu->m, &lu->n, &lu->nelem, &lu->lena, lu->luparm, lu->parmlu, lu->a, lu->indc,
           lu->indr, lu->ip, lu->iq, lu->lenc, lu->lenr, lu->locc, lu->locr, lu->iploc,
           lu->iqloc, lu->ipinv, lu->iqinv, lu->w, &inform);
    status = MapStatus(inform);
    lu->attempts += 1;
    lu->updates = 0;
    lu->compressions = Luparm(lu, LUSOL_IP_NCP);
    if (status == STATUS_STORAGE) {
      sized = 0;
      continue;
    }
    const double tighter = NextLtol1(lu);
    if (!(FactorGrowth(lu) > kGrowthLimit) || tighter == 0.0) break;
    Parmlu(lu, LUSOL_RP_LTOL1) = tighter;
    tightened = 1;
    sized = 1;
  }
  if (tightened) lu->grownLtol1 = Parmlu(lu, LUSOL_RP_LTOL1);
  // A basis that grew under the option's multiplier bound grows the same way
  // under updates with a looser one, and every such update would then fail
  // the growth check and refactor.  So the replacements that follow use the
  // tightened bound too; the next factorization resets both from the options.
  if (tightened)
    Parmlu(lu, LUSOL_RP_LTOL2) = fmin(Parmlu(lu, LUSOL_RP_LTOL2), Parmlu(lu, LUSOL_RP_LTOL1));
  // Likewise after an update failed the growth check: the factors of the
  // refactorization may be fine, but the updates that follow meet the same
  // grid lines and would grow again, each one failing the check.
  if (lu->grownLtol2 > 0.0)
    Parmlu(lu, LUSOL_RP_LTOL2) = fmin(Parmlu(lu, LUSOL_RP_LTOL2), lu->grownLtol2);
  // The growth check's bound starts from Umax of the factors (lu1fac with
  // keepLU reports the largest magnitude in U in parmlu(12)); unusable
  // factors leave it infinite.
  lu->uBound = status == STATUS_OK || status == STATUS_SINGULAR ? Parmlu(lu, LUSOL_RP_UMAX)
                                                                : HUGE_VAL;
  if (status == STATUS_SINGULAR) {
    int mode = BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue ? 3 : 2;
    Output_Printf(mode, "Factorization: number of singularities %d(%d)\n",
                  Luparm(lu, LUSOL_IP_NSING), lu->m);
  }
  return status;
}

int LUSOL_Factor(void *object, SparseMatrix *J, IDenseVector *basis) {
  LUSOL_Method *lu = Object(object);
  lu->grownLtol1 = lu->grownLtol2 = 0.0;
  return LUSOL_FactorWith(lu, J, basis, lu1fac);
}

int LUSOL_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position) {
  LUSOL_Method *lu = Object(object);
  Parmlu(lu, LUSOL_RP_SMALL) = DoubleOption(OPT_FACTORIZATION_SMALL_TOLERANCE);
  if (position > lu->n)
    Error("Factorization: Replace: called replace with index %d >= n\n", position);
  if (position >= 1) {
    const int frequency = BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES_FREQUENCY].intValue;
    if (frequency > 0 && lu->updates >= 1 && (lu->updates - 1) % frequency == 0)
      Output_Printf(UpdateMode(), "Basis: update %2d: LU: %d z: %d dmin: %g\n", lu->updates,
                    Luparm(lu, LUSOL_IP_LENL) + Luparm(lu, LUSOL_IP_LENU),
                    Luparm(lu, LUSOL_IP_NCP), Parmlu(lu, LUSOL_RP_DUMIN));
    if (lu->updates < BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue) {
      int mode1 = 1, mode2 = 2, jrep = position, inform = 0;
      double diag = 0.0, vnorm = 0.0;
      lu8rpc(&mode1, &mode2, &lu->m, &lu->n, &jrep, lu->v, lu->w, &lu->lena, lu->luparm,
             lu->parmlu, lu->a, lu->indc, lu->indr, lu->ip, lu->iq, lu->lenc, lu->lenr,
             lu->locc, lu->locr, &inform, &diag, &vnorm);
      Parmlu(lu, LUSOL_RP_DUMIN) = fmin(Parmlu(lu, LUSOL_RP_DUMIN), fabs(diag));
      const int status = MapStatus(inform);
      if (status == STATUS_OK) {
        if (!UpdateGrew(lu, J, basis, position)) {
          lu->updates += 1;
          return BASIS_UPDATED;
        }
        // The updates after the refactorization run under the next tighter
        // multiplier bound (none left: the tightest stays).
        if (!lu->forgetGrowth) {
          const double tighter = TighterThan(Parmlu(lu, LUSOL_RP_LTOL2));
          lu->grownLtol2 = tighter > 0.0 ? tighter : Parmlu(lu, LUSOL_RP_LTOL2);
        }
      }
      // A rank change, an unstable update (the kernel's test or the growth
      // check above) or lack of storage: refactor.
      // The storage-exhausted update may leave locc dirty.
      memset(lu->locc, 0, sizeof(int) * static_cast<size_t>(lu->maxN));
    }
  }
  int status = LUSOL_FactorWith(lu, J, basis, lu1fac);
  return status == BASIS_FACTORED ? BASIS_REFACTORED : status;
}

void LUSOL_SolveWith(LUSOL_Method *lu, LUSOL_SolveKernel kernel, const double *rhs,
                     double *result) {
  Parmlu(lu, LUSOL_RP_SMALL) = DoubleOption(OPT_FACTORIZATION_SMALL_TOLERANCE);
  memcpy(lu->v, rhs, sizeof(double) * static_cast<size_t>(lu->m));
  RunSolve(lu, kernel, 5, lu->v, result);
}

int LUSOL_Solve(void *object, DenseVector *x, DenseVector *rhs) {
  LUSOL_Method *lu = Object(object);
  DenseVector_SetDimension(x, lu->n);
  LUSOL_SolveWith(lu, lu6sol, DenseVector_Array(rhs), DenseVector_Array(x));
  return 0;
}

// The transposed solve reads its right-hand side from a work array of its
// own, so that neither v (kept for the next update) nor the dependent-column
// marks in w are touched.
int LUSOL_SolveT(void *object, DenseVector *x, DenseVector *rhs) {
  LUSOL_Method *lu = Object(object);
  Parmlu(lu, LUSOL_RP_SMALL) = DoubleOption(OPT_FACTORIZATION_SMALL_TOLERANCE);
  memcpy(lu->wT, DenseVector_Array(rhs), sizeof(double) * static_cast<size_t>(lu->m));
  DenseVector_SetDimension(x, lu->n);
  RunSolve(lu, lu6sol, 6, DenseVector_Array(x), lu->wT);
  return 0;
}

int LUSOL_NumSingular(void *object) {
  LUSOL_Method *lu = Object(object);
  BuildSingularList(lu);
  return Luparm(lu, LUSOL_IP_NSING);
}

void LUSOL_GetSingular(void *object, int k, int *row, int *position) {
  LUSOL_Method *lu = Object(object);
  if (!lu->listMade) BuildSingularList(lu);
  Basis_RepairPair(k, lu->listCount, lu->singularRows, lu->singularPositions, row, position);
  if (lu->w[*position - 1] > 0.0) Error("Nonsingular variable obtained.\n");
}

}  // extern "C"
