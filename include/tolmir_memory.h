/* Memory service: every allocation of the library goes through it. */
#ifndef TOLMIR_MEMORY_H
#define TOLMIR_MEMORY_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* A host allocator.  All four members are required; data is passed back
   as their first argument.  The allocation members return at least size
   bytes (uninitialised) or null on failure. */
typedef struct Memory_Interface {
  void *data;
  void *(*allocate)(void *data, unsigned int size);
  void *(*allocateFactors)(void *data, unsigned int size); /* factor storage */
  void (*free)(void *data, void *ptr);                     /* blocks of allocate */
  void (*freeFactors)(void *data, void *ptr);              /* blocks of allocateFactors */
} Memory_Interface;

/* Size 0 returns null without calling the record; a failed allocation is
   an Error ("allocation failed"), so a nonzero size never returns null. */
TOLMIR_API void *Memory_Allocate(unsigned int size);
TOLMIR_API void *Memory_AllocateFactors(unsigned int size);
/* Release a block through the member matching its allocation; null is
   ignored. */
TOLMIR_API void Memory_Free(void *ptr);
TOLMIR_API void Memory_FreeFactors(void *ptr);
/* Installs the record by pointer (it must outlive its installation and every
   block it made); null or a null member is a fatal misuse. */
TOLMIR_API void Memory_SetInterface(Memory_Interface *iface);
/* Installs the built-in record (the system allocator) and returns it. */
TOLMIR_API Memory_Interface *Memory_Default(void);

TOLMIR_END_C

#endif
