/* Memory service: every allocation of the library goes through it. */
#ifndef TOLMIR_MEMORY_H
#define TOLMIR_MEMORY_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct Memory_Interface {
  void *data;
  void *(*allocate)(void *data, unsigned int size);
  void *(*allocateFactors)(void *data, unsigned int size);
  void (*free)(void *data, void *ptr);
  void (*freeFactors)(void *data, void *ptr);
} Memory_Interface;

/* Size 0 returns null; a failed allocation is an Error (never returns null
   for a nonzero size). */
TOLMIR_API void *Memory_Allocate(unsigned int size);
TOLMIR_API void *Memory_AllocateFactors(unsigned int size);
TOLMIR_API void Memory_Free(void *ptr);
TOLMIR_API void Memory_FreeFactors(void *ptr);
TOLMIR_API void Memory_SetInterface(Memory_Interface *iface);
TOLMIR_API Memory_Interface *Memory_Default(void);

TOLMIR_END_C

#endif
