/* Internal part of the memory service. */
#ifndef TOLMIR_CORE_MEMORY_H
#define TOLMIR_CORE_MEMORY_H

#include <stdint.h>
#include "tolmir_memory.h"

TOLMIR_BEGIN_C

/* Allocates count elements of elemSize bytes through Memory_Allocate.  The
   byte count is computed in 64 bits; a request that the service cannot
   represent (more than 2^32 - 1 bytes) or a negative count raises the same
   "allocation failed" error as a failed allocation.  Count 0 gives null. */
void *Memory_AllocateArray(int64_t count, uint64_t elemSize);
/* The same through Memory_AllocateFactors. */
void *Memory_AllocateFactorsArray(int64_t count, uint64_t elemSize);

TOLMIR_END_C

#endif
