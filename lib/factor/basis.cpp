// The basis layer: the installed method record and the timed handle.
#include "factor/basis.h"

#include <string.h>

#include "core/error.h"
#include "tolmir_error.h"
#include "tolmir_memory.h"
#include "tolmir_timer.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"

namespace {

// The record in force before any method is installed: every slot empty.
Basis_Interface emptyInterface = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr};

Basis_Interface *currentInterface = &emptyInterface;

// Adds the time since the last start of the handle's timer to its seconds.
inline void StopClock(Basis *handle) { handle->seconds += Timer_Query(handle->timer); }

}  // namespace

extern "C" {

void Basis_SetInterface(Basis_Interface *iface) {
  if (iface == nullptr) Error("null argument");
  currentInterface = iface;
}

Basis_Interface *Basis_GetInterface(void) { return currentInterface; }

int Basis_MethodIsCurrent(const Basis *handle) {
  return handle != nullptr && handle->method == currentInterface;
}

// Allocates the handle, creates and starts its timer, creates the method
// object and sets seconds to the time create took.  The slot is tested before
// anything is allocated.
// A handle whose creation an allocation failure cut short: its timer, when
// made (the method object is the method's to guard).
static void ReleasePartialHandle(void *h) {
  Basis *handle = static_cast<Basis *>(h);
  if (handle->timer != nullptr) Timer_Destroy(handle->timer);
  Memory_Free(handle);
}

Basis *Basis_Create(int m, int n, int nnz) {
  Basis_Interface *method = currentInterface;
  if (method == nullptr || method->create == nullptr) Error("No basis create routine.\n");
  Basis *handle = static_cast<Basis *>(Memory_Allocate(sizeof(Basis)));
  handle->object = nullptr;
  handle->method = method;
  handle->seconds = 0.0;
  handle->timer = nullptr;
  Error_Guard(ReleasePartialHandle, handle);
  handle->timer = Timer_Create();
  Timer_Start(handle->timer);
  handle->object = method->create(m, n, nnz);
  Error_Unguard();
  handle->seconds = Timer_Query(handle->timer);
  return handle;
}

void Basis_Destroy(Basis *handle) {
  if (handle == nullptr) return;
  Basis_Interface *method = handle->method;
  if (method == nullptr || method->destroy == nullptr) Error("No basis destroy routine.\n");
  method->destroy(handle->object);
  Timer_Destroy(handle->timer);
  Memory_Free(handle);
}

void Basis_Size(Basis *handle, int m, int n, int nnz) {
  Basis_Interface *method = handle->method;
  if (method == nullptr || method->size == nullptr) Error("No basis size routine.\n");
  Timer_Start(handle->timer);
  method->size(handle->object, m, n, nnz);
  StopClock(handle);
}

int Basis_Factor(Basis *handle, SparseMatrix *J, IDenseVector *basis) {
  Basis_Interface *method = handle->method;
  if (method == nullptr || method->factor == nullptr) Error("No basis factor routine.\n");
  Timer_Start(handle->timer);
  int status = method->factor(handle->object, J, basis);
  StopClock(handle);
  return status;
}

int Basis_Replace(Basis *handle, SparseMatrix *J, IDenseVector *basis, int position) {
  Basis_Interface *method = handle->method;
  if (method == nullptr || method->replace == nullptr) Error("No basis replace routine.\n");
  Timer_Start(handle->timer);
  int status = method->replace(handle->object, J, basis, position);
  StopClock(handle);
  return status;
}

int Basis_Solve(Basis *handle, DenseVector *x, DenseVector *rhs) {
  Basis_Interface *method = handle->method;
  if (method == nullptr || method->solve == nullptr) Error("No basis solve routine.\n");
  Timer_Start(handle->timer);
  int result = method->solve(handle->object, x, rhs);
  StopClock(handle);
  return result;
}

int Basis_NumSingular(Basis *handle) {
  Basis_Interface *method = handle->method;
  if (method == nullptr || method->num_singular == nullptr)
    Error("No basis num_singular routine.\n");
  Timer_Start(handle->timer);
  int count = method->num_singular(handle->object);
  StopClock(handle);
  return count;
}

void Basis_GetSingular(Basis *handle, int k, int *row, int *position) {
  Basis_Interface *method = handle->method;
  if (method == nullptr || method->get_singular == nullptr)
    Error("No basis get_singular routine.\n");
  Timer_Start(handle->timer);
  method->get_singular(handle->object, k, row, position);
  StopClock(handle);
}

int Basis_BannerLine(int line, char *buffer, int capacity) {
  Basis_Interface *method = currentInterface;
  if (method == nullptr || method->banner_line == nullptr) {
    if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
    return 0;
  }
  return method->banner_line(line, buffer, capacity);
}

int64_t Basis_CountEntries(SparseMatrix *J, IDenseVector *basis) {
  const int n = IDenseVector_GetDimension(basis);
  const int columns = SparseMatrix_GetCols(J);
  const int *column = IDenseVector_Array(basis);
  const int *length = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  int64_t total = 0;
  for (int j = 0; j < n; ++j) {
    const int c = column[j];
    if (c < 1 || c > columns) Error("Basis: Factor: basis column %d outside 1..%d.\n", c, columns);
    total += length[c - 1];
  }
  return total;
}

int Basis_PairDependentColumns(int m, int n, Basis_DependentTest dependent, const void *data,
                               int *marks, int *rows, int *positions) {
  // Pass 1: a dependent position whose own row is free takes it; one whose
  // row is taken is deferred (its row marked -1).  Positions beyond m have
  // no row of their own and are always deferred.
  int count = 0;
  for (int j = 1; j <= n; ++j) {
    if (!dependent(data, j)) continue;
    if (j > m) continue;
    if (marks[j - 1] == 0) {
      rows[count] = j;
      positions[count] = j;
      ++count;
      marks[j - 1] = 1;
    } else {
      marks[j - 1] = -1;
    }
  }
  // Pass 2: the deferred positions take the free rows in increasing order.
  int cursor = 1;
  for (int j = 1; j <= n; ++j) {
    if (!dependent(data, j)) continue;
    if (j <= m && marks[j - 1] != -1) continue;
    while (cursor <= m && marks[cursor - 1] != 0) ++cursor;
    if (cursor > m) break;
    rows[count] = cursor;
    positions[count] = j;
    ++count;
    ++cursor;
  }
  return count;
}

void Basis_RepairPair(int k, int count, const int *rows, const int *positions, int *row,
                      int *position) {
  if (k < 1 || k > count) Error("Basis: GetSingular: singularity %d outside 1..%d.\n", k, count);
  *row = rows[k - 1];
  *position = positions[k - 1];
}

}  // extern "C"
