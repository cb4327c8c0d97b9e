// The basis layer: the installed method record and the timed handle.
#include "factor/basis.h"

#include <string.h>

#include "tolmir_error.h"
#include "tolmir_memory.h"
#include "tolmir_timer.h"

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
Basis *Basis_Create(int m, int n, int nnz) {
  Basis_Interface *method = currentInterface;
  if (method == nullptr || method->create == nullptr) Error("No basis create routine.\n");
  Basis *handle = static_cast<Basis *>(Memory_Allocate(sizeof(Basis)));
  handle->object = nullptr;
  handle->method = method;
  handle->seconds = 0.0;
  handle->timer = Timer_Create();
  Timer_Start(handle->timer);
  handle->object = method->create(m, n, nnz);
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

}  // extern "C"
