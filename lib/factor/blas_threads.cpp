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

}  // extern "C"
