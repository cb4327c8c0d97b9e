// The blu_lusol basis method (see basis_blu_lusol.h).
#include "factor/basis_blu_lusol.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include "core/dense_vector.h"
#include "core/error.h"
#include "core/idense_vector.h"
#include "core/memory.h"
#include "core/sparse_matrix.h"
#include "factor/basis_options.h"
#include "tolmir_error.h"
#include "tolmir_memory.h"
#include "tolmir_output.h"

extern "C" {
SharedLibrary_Procedure BLU_LUSOL_lu1facProcedure = nullptr;
SharedLibrary_Procedure BLU_LUSOL_lu6solProcedure = nullptr;
}

namespace {

const char *const kModule = "BLU_LUSOL";

const SharedLibrary_Entry kProcedures[2] = {
    {"LUSOL_lu1fac", &BLU_LUSOL_lu1facProcedure},
    {"LUSOL_lu6sol", &BLU_LUSOL_lu6solProcedure},
};

// Basis status codes returned by the status mapping (4: storage too small).
enum { STATUS_OK = 0, STATUS_SINGULAR = 3, STATUS_STORAGE = 4 };

inline Option &Opt(int index) { return BasisOptions[index]; }

// Mode of the update and storage messages, and of the singularity message.
int UpdatesMode() { return Opt(OPT_OUTPUT_FACTORIZATION_UPDATES).boolValue ? 3 : 2; }
int SingularitiesMode() {
  return Opt(OPT_OUTPUT_FACTORIZATION_SINGULARITIES).boolValue ? 3 : 2;
}

// Truncation toward zero of a non-negative storage length, kept within int
// (a larger request then fails in the allocation with its own error).
int TruncLength(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= (double)INT_MAX) return INT_MAX;
  return (int)value;
}

// Storage length for (m, n, nnz), as used by create and size.
int StorageLength(int m, int n, int nnz) {
  double elbow = Opt(OPT_FACTORIZATION_ELBOWROOM).doubleValue;
  double room = Opt(OPT_FACTORIZATION_VECTORROOM).doubleValue;
  double byEntries = (double)TruncLength((1.0 + elbow) * (double)nnz);
  double byVectors = room * (double)(m > n ? m : n);
  return TruncLength(byEntries > byVectors ? byEntries : byVectors);
}

template <typename T>
T *AllocateArray(int64_t count) {
  return static_cast<T *>(Memory_AllocateArray(count, sizeof(T)));
}

void FreeArray(void *p) {
  if (p != nullptr) Memory_Free(p);
}

// 1-based access to the parameter vectors.
inline int &Luparm(BLU_LUSOL_Method *obj, int i) { return obj->luparm[i - 1]; }
inline double &Parmlu(BLU_LUSOL_Method *obj, int i) { return obj->parmlu[i - 1]; }

void AllocateRowArrays(BLU_LUSOL_Method *obj) {
  int m = obj->maxM;
  obj->lenr = AllocateArray<int>(m);
  obj->locr = AllocateArray<int>(m);
  obj->ip = AllocateArray<int>(m);
  obj->iqloc = AllocateArray<int>(m);
  obj->ipinv = AllocateArray<int>(m);
  obj->v = AllocateArray<double>(m);
}

void FreeRowArrays(BLU_LUSOL_Method *obj) {
  FreeArray(obj->lenr);
  FreeArray(obj->locr);
  FreeArray(obj->ip);
  FreeArray(obj->iqloc);
  FreeArray(obj->ipinv);
  FreeArray(obj->v);
  obj->lenr = obj->locr = obj->ip = obj->iqloc = obj->ipinv = nullptr;
  obj->v = nullptr;
}

void AllocateColumnArrays(BLU_LUSOL_Method *obj) {
  int n = obj->maxN;
  obj->lenc = AllocateArray<int>(n);
  obj->locc = AllocateArray<int>(n);
  obj->iq = AllocateArray<int>(n);
  obj->iploc = AllocateArray<int>(n);
  obj->iqinv = AllocateArray<int>(n);
  obj->w = AllocateArray<double>(n);
  obj->singularRows = AllocateArray<int>(n);
  obj->singularPositions = AllocateArray<int>(n);
}

void FreeColumnArrays(BLU_LUSOL_Method *obj) {
  FreeArray(obj->lenc);
  FreeArray(obj->locc);
  FreeArray(obj->iq);
  FreeArray(obj->iploc);
  FreeArray(obj->iqinv);
  FreeArray(obj->w);
  FreeArray(obj->singularRows);
  FreeArray(obj->singularPositions);
  obj->lenc = obj->locc = obj->iq = obj->iploc = obj->iqinv = nullptr;
  obj->singularRows = obj->singularPositions = nullptr;
  obj->w = nullptr;
}

// The row marks of the repair list are indexed by rows and by positions.
void AllocateMarks(BLU_LUSOL_Method *obj) {
  FreeArray(obj->rowMarks);
  obj->rowMarks = AllocateArray<int>(obj->maxM > obj->maxN ? obj->maxM : obj->maxN);
}

// The factor block: lena row indices, lena column indices, lena doubles.
void AllocateFactors(BLU_LUSOL_Method *obj) {
  obj->factors = Memory_AllocateFactorsArray(obj->lena, 16);
  obj->indc = static_cast<int *>(obj->factors);
  obj->indr = obj->indc + obj->lena;
  obj->a = reinterpret_cast<double *>(obj->indr + obj->lena);
}

void FreeFactors(BLU_LUSOL_Method *obj) {
  if (obj->factors != nullptr) Memory_FreeFactors(obj->factors);
  obj->factors = nullptr;
  obj->indc = obj->indr = nullptr;
  obj->a = nullptr;
}

void CreateBLU(BLU_LUSOL_Method *obj, int m) {
  int limit = Opt(OPT_FACTORIZATION_UPDATE_LIMIT).intValue;
  BLU_Create(&obj->blu, m, limit < m ? limit : m, Opt(OPT_FACTORIZATION_BLU_NTHRESHOLD).doubleValue,
             Opt(OPT_FACTORIZATION_SMALL_TOLERANCE).doubleValue);
}

// luparm(6) and parmlu(1-5) from the options (create and every factorization).
void SetFactorParameters(BLU_LUSOL_Method *obj) {
  Luparm(obj, LUSOL_IP_PIVOTTYPE) = Opt(OPT_FACTORIZATION_PIVOT_TYPE).intValue;
  Parmlu(obj, LUSOL_RP_LTOL1) = 1.0 / Opt(OPT_FACTORIZATION_TOLERANCE).doubleValue;
  Parmlu(obj, LUSOL_RP_LTOL2) = 1.0 / Opt(OPT_FACTORIZATION_UPDATE_TOLERANCE).doubleValue;
  Parmlu(obj, LUSOL_RP_SMALL) = Opt(OPT_FACTORIZATION_SMALL_TOLERANCE).doubleValue;
  Parmlu(obj, LUSOL_RP_UTOL1) = Opt(OPT_FACTORIZATION_PIVOT_TOLERANCE).doubleValue;
  Parmlu(obj, LUSOL_RP_UTOL2) = Opt(OPT_FACTORIZATION_PIVOT_TOLERANCE).doubleValue;
}

// Basis status of an lu1fac result (0, 3 or 4); the codes of a failure of
// the kernels are an Error.
int FactorStatus(BLU_LUSOL_Method *obj, int inform) {
  switch (inform) {
    case 0:
      return STATUS_OK;
    case -1:
    case 1:
    case 2:
      Output_Printf(SingularitiesMode(), "Factorization: number of singularities %d(%d)\n",
                    Luparm(obj, LUSOL_IP_NSING), obj->m);
      return STATUS_SINGULAR;
    case 7:
      return STATUS_STORAGE;
    default:
      if (inform == 3 || inform == 4 || inform >= 8)
        Error("Factorization: FactorStatus: error status: %d.\n", inform);
      Error("Factorization: FactorStatus: unknown status: %d.\n", inform);
  }
}

// Sizes the storage for the basis and copies its entries into the
// coordinate arrays (before every lu1fac).
void LoadAndResize(BLU_LUSOL_Method *obj, SparseMatrix *J, IDenseVector *basis) {
  int m = SparseMatrix_GetRows(J);
  int n = IDenseVector_GetDimension(basis);
  const int *cols = IDenseVector_Array(basis);
  const int *start = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *length = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *rows = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *values = DenseVector_Array(SparseMatrix_GetDataArray(J));
  int columns = SparseMatrix_GetCols(J);

  int64_t total = 0;
  for (int j = 0; j < n; ++j) {
    if (cols[j] < 1 || cols[j] > columns)
      Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "Factor", "basis column outside the matrix");
    total += length[cols[j] - 1];
  }
  if (total > INT_MAX) Error("nnz > maxNNZ");

  // Capacities of the row and column arrays follow the basis.
  if (m > obj->maxM || n > obj->maxN) BLU_LUSOL_Size(obj, m, n, (int)total);
  obj->m = m;
  obj->n = n;

  double elbow = Opt(OPT_FACTORIZATION_ELBOWROOM).doubleValue;
  double room = Opt(OPT_FACTORIZATION_VECTORROOM).doubleValue;
  double byEntries = (1.0 + elbow) * (double)total;
  int l1 = TruncLength((double)obj->lena > byEntries ? (double)obj->lena : byEntries);
  double byVectors = room * (double)(m > n ? m : n);
  int l2 = TruncLength((double)l1 > byVectors ? (double)l1 : byVectors);
  int minlen = Luparm(obj, LUSOL_IP_MINLEN);
  Option &luroom = Opt(OPT_FACTORIZATION_LUROOM);
  if (l2 < minlen) {
    l2 = TruncLength((double)minlen * (1.0 + luroom.doubleValue));
  } else if (obj->attempts > 0 && luroom.doubleValue < 5.0) {
    luroom.doubleValue += 0.1;
    Output_Printf(UpdatesMode(), "Basis: Resize: factorization_luroom increase (%.2f -> %.2f)\n",
                  luroom.doubleValue - 0.1, luroom.doubleValue);
  }
  double byFactors = (1.0 + luroom.doubleValue) *
                     ((double)Luparm(obj, LUSOL_IP_LENL) + (double)Luparm(obj, LUSOL_IP_LENU));
  int need = TruncLength((double)l2 > byFactors ? (double)l2 : byFactors);
  // A retry must have more room than the attempt that ran out of it, or
  // the loop would repeat the same failure for ever.
  if (obj->attempts > 0 && need <= obj->lena)
    need = TruncLength((double)obj->lena * 1.5 + 1.0);
  if (need > obj->lena) {
    Output_Printf(UpdatesMode(),
                  "Basis: Resize: refactorization: %d, storage allocated for basis: %d elements "
                  "(%d min)\n",
                  obj->attempts, need, minlen);
    FreeFactors(obj);
    obj->lena = need;
    AllocateFactors(obj);
  }

  if (total > obj->lena) Error("nnz > maxNNZ");
  int k = 0;
  for (int j = 1; j <= n; ++j) {
    int c = cols[j - 1] - 1;
    for (int p = start[c] - 1; p < start[c] - 1 + length[c]; ++p) {
      obj->indc[k] = rows[p];
      obj->indr[k] = j;
      obj->a[k] = values[p];
      ++k;
    }
  }
  obj->nelem = k;
}

// The factor loop: load, factor, retry with more storage while it is short.
int FactorLoop(BLU_LUSOL_Method *obj, SparseMatrix *J, IDenseVector *basis) {
  SetFactorParameters(obj);
  obj->listMade = 0;
  obj->attempts = 0;
  obj->nelem = 0;
  BLU_LUSOL_lu1facType lu1fac = reinterpret_cast<BLU_LUSOL_lu1facType>(BLU_LUSOL_lu1facProcedure);
  int status;
  do {
    LoadAndResize(obj, J, basis);
    int inform = 0;
    lu1fac(&obj->m, &obj->n, &obj->nelem, &obj->lena, obj->luparm, obj->parmlu, obj->a, obj->indc,
           obj->indr, obj->ip, obj->iq, obj->lenc, obj->lenr, obj->locc, obj->locr, obj->iploc,
           obj->iqloc, obj->ipinv, obj->iqinv, obj->w, &inform);
    status = FactorStatus(obj, inform);
    obj->attempts += 1;
    obj->compressions = Luparm(obj, LUSOL_IP_NCP);
  } while (status == STATUS_STORAGE);
  return status;
}

// Pairs each dependent column (w(j) <= 0) with a row not used by an
// independent pivot: first its own row when free, then the free rows in
// increasing order for the deferred ones.
void BuildRepairList(BLU_LUSOL_Method *obj) {
  int n = obj->n;
  int *marks = obj->rowMarks;
  const double *w = obj->w;
  for (int r = 1; r <= n; ++r) marks[r - 1] = 0;
  int markCount = obj->maxM > obj->maxN ? obj->maxM : obj->maxN;
  for (int i = 1; i <= n; ++i) {
    int row = obj->ip[i - 1];
    if (w[obj->iq[i - 1] - 1] > 0.0 && row >= 1 && row <= markCount) marks[row - 1] = 1;
  }
  int count = 0;
  for (int j = 1; j <= n; ++j) {
    if (w[j - 1] > 0.0) continue;
    if (marks[j - 1] == 0) {
      obj->singularRows[count] = j;
      obj->singularPositions[count] = j;
      ++count;
      marks[j - 1] = 1;
    } else {
      marks[j - 1] = -1;
    }
  }
  int cursor = 1;
  for (int j = 1; j <= n; ++j) {
    if (w[j - 1] > 0.0 || marks[j - 1] != -1) continue;
    while (cursor <= n && marks[cursor - 1] != 0) ++cursor;
    if (cursor > n) break;  // no free row left: the list stays shorter
    obj->singularRows[count] = cursor;
    obj->singularPositions[count] = j;
    ++count;
    ++cursor;
  }
  obj->listCount = count;
  obj->listMade = 1;
}

Basis_Interface bluLusolInterface = {
    BLU_LUSOL_Create, BLU_LUSOL_Destroy, BLU_LUSOL_Size, BLU_LUSOL_Factor, BLU_LUSOL_Replace,
    BLU_LUSOL_Solve,  nullptr,           BLU_LUSOL_NumSingular, BLU_LUSOL_GetSingular, nullptr};

}  // namespace

extern "C" {

Basis_Interface *BLU_LUSOL_Interface(void) { return &bluLusolInterface; }

void Basis_BLU_LUSOL(void) { Basis_SetInterface(&bluLusolInterface); }

char *BLU_LUSOL_DefaultLibraryName(char *buffer, int capacity) {
  if (buffer == nullptr || capacity < 1) return buffer;
#if defined(_WIN32)
  strncpy(buffer, "lusol.dll", (size_t)capacity - 1);
  buffer[capacity - 1] = '\0';
#else
#if defined(__APPLE__)
  const char *platformName = "liblusol.dylib";
#else
  const char *platformName = "liblusol.so";
#endif
  char beside[BLU_LUSOL_NAME_CAPACITY];
  SharedLibrary_BesideThisModule(platformName, beside, sizeof beside);
  const char *names[2] = {beside, platformName};
  const char *chosen = SharedLibrary_FirstLoadable(names, 2);
  strncpy(buffer, chosen, (size_t)capacity - 1);
  buffer[capacity - 1] = '\0';
#endif
  return buffer;
}

void *BLU_LUSOL_Create(int m, int n, int nnz) {
  if (m < 0) m = 0;
  if (n < 0) n = 0;
  if (nnz < 0) nnz = 0;
  BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(Memory_Allocate(sizeof(BLU_LUSOL_Method)));
  memset(obj, 0, sizeof *obj);
  obj->library.handle = nullptr;
  obj->library.count = 2;
  obj->library.table = kProcedures;

  const Option &name = Opt(OPT_FACTORIZATION_LIBRARY_NAME);
  if (name.intValue == 0) {
    BLU_LUSOL_DefaultLibraryName(obj->fileName, sizeof obj->fileName);
  } else if (Basis_LibraryName()[0] != '\0') {
    strncpy(obj->fileName, Basis_LibraryName(), sizeof obj->fileName - 1);
  } else {
    Memory_Free(obj);
    Error("  Cannot load the lusol library:\n"
          "    factorization_library_name option is set, but its value is empty.\n\n");
  }
  obj->library.fileName = obj->fileName;

  Output_Printf(OUTPUT_LOG, "\nLoading shared library for factorization method blu_lusol . . . ");
  if (SharedLibrary_Load(&obj->library) != SHAREDLIBRARY_LOADED) {
    SharedLibrary_Unload(&obj->library);
    Memory_Free(obj);
    Output_Printf(OUTPUT_LOG, "\n");
    Error("  Cannot load the lusol library:\n"
          "    make sure the lusol library can be located by doing one of the following:\n"
          SHAREDLIBRARY_HINT_SYSTEM SHAREDLIBRARY_HINT_SEARCH
          "    - specifying its absolute filename using option factorization_library_name.\n\n");
  }
  Output_Printf(OUTPUT_LOG, "success\n");

  CreateBLU(obj, m);

  obj->maxM = m;
  obj->maxN = n;
  obj->lena = StorageLength(m, n, nnz);
  Luparm(obj, LUSOL_IP_PRINTLEVEL) = -1;
  Luparm(obj, LUSOL_IP_MAXCOL) = 5;
  Luparm(obj, LUSOL_IP_KEEPLU) = 1;
  SetFactorParameters(obj);
  Parmlu(obj, LUSOL_RP_USPACE) = 3.0;
  Parmlu(obj, LUSOL_RP_DENS1) = 0.3;
  Parmlu(obj, LUSOL_RP_DENS2) = 0.5;
  AllocateRowArrays(obj);
  AllocateColumnArrays(obj);
  AllocateMarks(obj);
  AllocateFactors(obj);
  return obj;
}

void BLU_LUSOL_Destroy(void *object) {
  if (object == nullptr) return;
  BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(object);
  BLU_Destroy(&obj->blu);
  FreeRowArrays(obj);
  FreeColumnArrays(obj);
  FreeArray(obj->rowMarks);
  FreeFactors(obj);
  // The library stays loaded and the procedure variables keep their values.
  Memory_Free(obj);
}

void BLU_LUSOL_Size(void *object, int m, int n, int nnz) {
  BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(object);
  bool marks = false;
  if (obj->maxM < m) {
    FreeRowArrays(obj);
    obj->maxM = m;
    AllocateRowArrays(obj);
    BLU_Destroy(&obj->blu);
    CreateBLU(obj, m);
    marks = true;
  }
  if (obj->maxN < n) {
    FreeColumnArrays(obj);
    obj->maxN = n;
    AllocateColumnArrays(obj);
    marks = true;
  }
  if (marks) AllocateMarks(obj);
  int need = StorageLength(m, n, nnz);
  if (obj->lena < need) {
    FreeFactors(obj);
    obj->lena = need;
    AllocateFactors(obj);
  }
}

int BLU_LUSOL_Factor(void *object, SparseMatrix *J, IDenseVector *basis) {
  BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(object);
  int status = FactorLoop(obj, J, basis);
  // The Schur block restarts after every factorization, whatever its status.
  BLU_Reset(&obj->blu, IDenseVector_Array(basis), IDenseVector_GetDimension(basis));
  BLU_SizeColumns(&obj->blu, SparseMatrix_GetCols(J));
  return status;
}

int BLU_LUSOL_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position) {
  BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(object);
  if (BLU_NumUpdates(&obj->blu) < BLU_MaxUpdates(&obj->blu)) {
    BLU_SizeColumns(&obj->blu, SparseMatrix_GetCols(J));
    if (BLU_Replace(&obj->blu, IDenseVector_Value(basis, position), position) != 3) return 2;
  }
  int status = BLU_LUSOL_Factor(obj, J, basis);
  return status == 0 ? 1 : status;
}

int BLU_LUSOL_Solve(void *object, DenseVector *x, DenseVector *rhs) {
  BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(object);
  Parmlu(obj, LUSOL_RP_SMALL) = Opt(OPT_FACTORIZATION_SMALL_TOLERANCE).doubleValue;
  const double *b = DenseVector_Array(rhs);
  for (int i = 0; i < obj->m; ++i) obj->v[i] = b[i];
  DenseVector_SetDimension(x, obj->n);
  BLU_LUSOL_lu6solType lu6sol = reinterpret_cast<BLU_LUSOL_lu6solType>(BLU_LUSOL_lu6solProcedure);
  int mode = 5, inform = 0;
  lu6sol(&mode, &obj->m, &obj->n, obj->v, obj->blu.y0, &obj->lena, obj->luparm, obj->parmlu, obj->a,
         obj->indc, obj->indr, obj->ip, obj->iq, obj->lenc, obj->lenr, obj->locc, obj->locr,
         &inform);
  if (inform == 1) Output_Printf(3, "Solve failed: residual: %e\n", Parmlu(obj, LUSOL_RP_RESID));
  if (inform != 0) Error("Factorization: SolveStatus: unknown status: %d\n", inform);
  return BLU_Solve(&obj->blu, DenseVector_Array(x));
}

int BLU_LUSOL_NumSingular(void *object) {
  BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(object);
  BuildRepairList(obj);
  return Luparm(obj, LUSOL_IP_NSING);
}

void BLU_LUSOL_GetSingular(void *object, int k, int *row, int *position) {
  BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(object);
  if (!obj->listMade) BuildRepairList(obj);
  if (k < 1 || k > obj->listCount)
    Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "GetSingular", "no such repair pair");
  *row = obj->singularRows[k - 1];
  *position = obj->singularPositions[k - 1];
  if (obj->w[*position - 1] > 0.0) Error("Nonsingular variable obtained.\n");
}

}  // extern "C"
