/* One thread for the system BLAS while a factorization library that calls
   it (UMFPACK: dense updates of its frontal matrices) runs.  A threaded
   BLAS (OpenBLAS) wakes its threads for the larger calls, and after each
   call they spin on the other cores for a while: on the sizes of a basis
   that costs many times the CPU time of the call and gains no wall time.
   The thread count is lowered only around each call and put back after
   it, so the host program's own BLAS use keeps its setting. */
#ifndef TOLMIR_FACTOR_BLAS_THREADS_H
#define TOLMIR_FACTOR_BLAS_THREADS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* Sets the BLAS that `library` (a handle of the loader, null: the process's
   global scope) reaches to one thread and returns the thread count it had;
   0 when there is no BLAS with a thread setting (nothing is changed).    */
int BlasThreads_Single(void *library);

/* Puts back the count returned by BlasThreads_Single (nothing for 0).    */
void BlasThreads_Restore(int previous);

/* The same for the library's own BLAS calls (the dense finish of the
   factorization and the dense update kernels) over a whole solve: the
   setting is lowered when a solve starts and put back when it ends, or when
   a front end abandons a solve that a host error left.  Calls nest only
   once: a second enter before the leave changes nothing.                 */
void BlasThreads_EnterSolve(void);
void BlasThreads_LeaveSolve(void);

TOLMIR_END_C

#endif
