// One thread for the system BLAS around calls into UMFPACK (see
// blas_threads.h).
#include "factor/blas_threads.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace {

typedef int (*GetThreads)(void);
typedef void (*SetThreads)(int);

struct ThreadControl {
  bool resolved;
  void *library;  // the handle the setting was looked up through
  GetThreads get;
  SetThreads set;
};

ThreadControl control = {false, nullptr, nullptr, nullptr};

// The count a solve found (0: none saved).
int solveSaved = 0;
bool inSolve = false;

// Looks up the OpenBLAS thread setting through the handle of the library
// that calls the BLAS (its dependencies included: the library is loaded
// with local symbols, so its BLAS is not visible from elsewhere), or in
// the global scope for a null handle.
void Resolve(void *library) {
  if (control.resolved && control.library == library) return;
  control.resolved = true;
  control.library = library;
  control.get = nullptr;
  control.set = nullptr;
#if !defined(_WIN32)
  void *scope = library != nullptr ? library : RTLD_DEFAULT;
  void *get = dlsym(scope, "openblas_get_num_threads");
  void *set = dlsym(scope, "openblas_set_num_threads");
  if (get != nullptr && set != nullptr) {
    control.get = reinterpret_cast<GetThreads>(get);
    control.set = reinterpret_cast<SetThreads>(set);
  }
#endif
}

}  // namespace

extern "C" {

int BlasThreads_Single(void *library) {
  Resolve(library);
  if (control.get == nullptr) return 0;
  const int previous = control.get();
  if (previous <= 1) return 0;
  control.set(1);
  return previous;
}

void BlasThreads_Restore(int previous) {
  if (previous > 1 && control.set != nullptr) control.set(previous);
}

void BlasThreads_EnterSolve(void) {
  if (inSolve) return;
  inSolve = true;
  solveSaved = BlasThreads_Single(nullptr);
}

void BlasThreads_LeaveSolve(void) {
  if (!inSolve) return;
  inSolve = false;
  // The global scope's setting: the handle the last lookup went through may
  // be a factorization library's.
  Resolve(nullptr);
  BlasThreads_Restore(solveSaved);
  solveSaved = 0;
}

}  // extern "C"
