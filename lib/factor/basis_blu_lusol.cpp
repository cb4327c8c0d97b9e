// The blu_lusol basis method (see basis_blu_lusol.h).  The LUSOL storage,
// its growth and retry, the solve and the repair list are those of the LUSOL
// method (basis_lusol.h), run with the library's two procedures.
#include "factor/basis_blu_lusol.h"

#include <string.h>

#include "core/dense_vector.h"
#include "core/error.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis_options.h"
#include "tolmir_memory.h"

extern "C" {
SharedLibrary_Procedure BLU_LUSOL_lu1facProcedure = nullptr;
SharedLibrary_Procedure BLU_LUSOL_lu6solProcedure = nullptr;
}

namespace {

const SharedLibrary_Entry kProcedures[2] = {
    {"LUSOL_lu1fac", &BLU_LUSOL_lu1facProcedure},
    {"LUSOL_lu6sol", &BLU_LUSOL_lu6solProcedure},
};

inline BLU_LUSOL_Method *Object(void *object) { return static_cast<BLU_LUSOL_Method *>(object); }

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

// Loads the library (an Error when it cannot be loaded), then sizes the
// Schur block and the LUSOL storage as the LUSOL method does.
void *BLU_LUSOL_Create(int m, int n, int nnz) {
  BLU_LUSOL_Method *obj = Object(Memory_Allocate(sizeof(BLU_LUSOL_Method)));
  memset(obj, 0, sizeof *obj);
  obj->library.handle = nullptr;
  obj->library.count = 2;
  obj->library.table = kProcedures;
  Error_Guard(BLU_LUSOL_Destroy, obj);
  const char *given =
      BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue != 0 ? Basis_LibraryName() : nullptr;
  SharedLibrary_OpenForMethod(&obj->library, "blu_lusol", "lusol", given,
                              BLU_LUSOL_DefaultLibraryName, obj->fileName, sizeof obj->fileName,
                              obj);
  BLU_CreateForBasis(&obj->blu, m < 0 ? 0 : m);
  LUSOL_Initialize(&obj->lu, m, n, nnz);
  Error_Unguard();
  return obj;
}

// The library stays loaded and the procedure variables keep their values.
void BLU_LUSOL_Destroy(void *object) {
  if (object == nullptr) return;
  BLU_LUSOL_Method *obj = Object(object);
  BLU_Destroy(&obj->blu);
  LUSOL_Release(&obj->lu);
  Memory_Free(obj);
}

// As the LUSOL method's size; a larger row capacity also rebuilds the Schur
// block for the new basis size.
void BLU_LUSOL_Size(void *object, int m, int n, int nnz) {
  BLU_LUSOL_Method *obj = Object(object);
  if (obj->lu.maxM < m) {
    BLU_Destroy(&obj->blu);
    BLU_CreateForBasis(&obj->blu, m);
  }
  LUSOL_Size(&obj->lu, m, n, nnz);
}

}  // extern "C"

namespace {

// Factor, starting from the multiplier bound an earlier factorization since
// the last factor slot call had to tighten to.
int Refactor(BLU_LUSOL_Method *obj, SparseMatrix *J, IDenseVector *basis) {
  // A basis larger than the capacities grows the object as size would, so
  // that the Schur block follows the basis too.
  const int m = SparseMatrix_GetRows(J), n = IDenseVector_GetDimension(basis);
  if (m > obj->lu.maxM || n > obj->lu.maxN) BLU_LUSOL_Size(obj, m, n, 0);
  int status = LUSOL_FactorWith(&obj->lu, J, basis,
                                reinterpret_cast<LUSOL_FactorKernel>(BLU_LUSOL_lu1facProcedure));
  // The Schur block restarts after every factorization, whatever its status.
  BLU_Reset(&obj->blu, IDenseVector_Array(basis), n);
  BLU_SizeColumns(&obj->blu, SparseMatrix_GetCols(J));
  return status;
}

}  // namespace

extern "C" {

int BLU_LUSOL_Factor(void *object, SparseMatrix *J, IDenseVector *basis) {
  BLU_LUSOL_Method *obj = Object(object);
  obj->lu.grownLtol1 = 0.0;
  return Refactor(obj, J, basis);
}

// No update limit of its own: the Schur capacity min(limit, m) is the limit.
int BLU_LUSOL_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position) {
  BLU_LUSOL_Method *obj = Object(object);
  if (BLU_TryReplace(&obj->blu, J, basis, position)) return BASIS_UPDATED;
  int status = Refactor(obj, J, basis);
  return status == BASIS_FACTORED ? BASIS_REFACTORED : status;
}

// B0^-1 rhs by the library into the Schur block's y0, then the correction.
int BLU_LUSOL_Solve(void *object, DenseVector *x, DenseVector *rhs) {
  BLU_LUSOL_Method *obj = Object(object);
  DenseVector_SetDimension(x, obj->lu.n);
  LUSOL_SolveWith(&obj->lu, reinterpret_cast<LUSOL_SolveKernel>(BLU_LUSOL_lu6solProcedure),
                  DenseVector_Array(rhs), obj->blu.y0);
  return BLU_Solve(&obj->blu, DenseVector_Array(x));
}

int BLU_LUSOL_NumSingular(void *object) { return LUSOL_NumSingular(&Object(object)->lu); }

void BLU_LUSOL_GetSingular(void *object, int k, int *row, int *position) {
  LUSOL_GetSingular(&Object(object)->lu, k, row, position);
}

}  // extern "C"
