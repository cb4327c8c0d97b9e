// Memory service: every allocation of the library goes through the installed
// Memory_Interface.  A failed allocation never returns: it ends in Error.
#include "core/memory.h"

#include <stdlib.h>

#include "core/error.h"

static void *Memory_DefaultAllocate(void *data, unsigned int size) {
  (void)data;
  return malloc(size);
}

static void Memory_DefaultFree(void *data, void *ptr) {
  (void)data;
  free(ptr);
}

static Memory_Interface memoryDefault = {NULL, Memory_DefaultAllocate, Memory_DefaultAllocate,
                                         Memory_DefaultFree, Memory_DefaultFree};
static Memory_Interface *memoryCurrent = &memoryDefault;

// The two failure reports, with the source lines the messages carry.
static void AllocateFailed(void) TOLMIR_NORETURN;
static void AllocateFailed(void) {
  Error(TOLMIR_INTERNAL_FORMAT, "Memory", 42, "Allocate", "allocation failed");
}
static void AllocateFactorsFailed(void) TOLMIR_NORETURN;
static void AllocateFactorsFailed(void) {
  Error(TOLMIR_INTERNAL_FORMAT, "Memory", 60, "AllocateFactors", "allocation failed");
}

// Returns size bytes (uninitialised) from the installed allocate member; size
// 0 returns null without calling it.  Never returns null otherwise.
extern "C" void *Memory_Allocate(unsigned int size) {
  if (size == 0) return NULL;
  Memory_Interface *iface = memoryCurrent;
  void *ptr = iface->allocate(iface->data, size);
  if (ptr == NULL) AllocateFailed();
  return ptr;
}

// As Memory_Allocate, through the allocateFactors member (factor storage).
extern "C" void *Memory_AllocateFactors(unsigned int size) {
  if (size == 0) return NULL;
  Memory_Interface *iface = memoryCurrent;
  void *ptr = iface->allocateFactors(iface->data, size);
  if (ptr == NULL) AllocateFactorsFailed();
  return ptr;
}

// Releases a block of Memory_Allocate; null does nothing.
extern "C" void Memory_Free(void *ptr) {
  if (ptr == NULL) return;
  Memory_Interface *iface = memoryCurrent;
  iface->free(iface->data, ptr);
}

// Releases a block of Memory_AllocateFactors; null does nothing.
extern "C" void Memory_FreeFactors(void *ptr) {
  if (ptr == NULL) return;
  Memory_Interface *iface = memoryCurrent;
  iface->freeFactors(iface->data, ptr);
}

// Installs iface by pointer; all four function members are required.
extern "C" void Memory_SetInterface(Memory_Interface *iface) {
  if (iface == NULL || iface->allocate == NULL || iface->allocateFactors == NULL ||
      iface->free == NULL || iface->freeFactors == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "Memory", 100, "SetInterface", "null element");
  }
  Error_Recover();  // blocks of an abandoned solve go back to the record that gave them
  memoryCurrent = iface;
}

extern "C" Memory_Interface *Memory_Default(void) {
  Error_Recover();
  memoryCurrent = &memoryDefault;
  return memoryCurrent;
}

// Byte count of count elements of elemSize bytes, or -1 when the request is
// negative or does not fit the service's 32-bit size.
static int64_t ArrayBytes(int64_t count, uint64_t elemSize) {
  if (count < 0) return -1;
  if (count == 0 || elemSize == 0) return 0;
  if ((uint64_t)count > (uint64_t)UINT32_MAX / elemSize) return -1;
  return (int64_t)((uint64_t)count * elemSize);
}

extern "C" void *Memory_AllocateArray(int64_t count, uint64_t elemSize) {
  int64_t bytes = ArrayBytes(count, elemSize);
  if (bytes < 0) AllocateFailed();
  return Memory_Allocate((unsigned int)bytes);
}

extern "C" void *Memory_AllocateFactorsArray(int64_t count, uint64_t elemSize) {
  int64_t bytes = ArrayBytes(count, elemSize);
  if (bytes < 0) AllocateFactorsFailed();
  return Memory_AllocateFactors((unsigned int)bytes);
}
