// A Memory_Interface for tests that counts every allocation and release and
// can be told to refuse the k-th allocation.
//
//   {
//     tolmir_test::CountingMemory memory;      // installs itself
//     ... library calls ...
//     EXPECT_EQ(memory.blocksLive(), 0);        // everything released
//     EXPECT_EQ(memory.bytesLive(), 0);
//   }                                           // built-in record again
//
//   memory.failAllocation(3);  // the 3rd allocation from now returns null,
//                              // so Memory_Allocate raises its Error
//
// Install it before the library objects it should see are created and keep
// it until they are destroyed: a block must be released through the record
// that allocated it.  Blocks released through the wrong member (free for a
// factor block, or the reverse) are released anyway and counted in
// mismatches().  One instance at a time.
#ifndef TOLMIR_TESTS_SUPPORT_COUNTING_MEMORY_H
#define TOLMIR_TESTS_SUPPORT_COUNTING_MEMORY_H

#include <cstdint>

#include "tolmir_memory.h"

namespace tolmir_test {

class CountingMemory {
 public:
  // Installs this record with Memory_SetInterface.
  CountingMemory();
  // Installs the built-in record again with Memory_Default.
  ~CountingMemory();
  CountingMemory(const CountingMemory &) = delete;
  CountingMemory &operator=(const CountingMemory &) = delete;

  // Successful calls of the allocate and allocateFactors members.
  long allocations() const { return allocations_; }
  long factorAllocations() const { return factorAllocations_; }
  // Calls of the free and freeFactors members.
  long frees() const { return frees_; }
  long factorFrees() const { return factorFrees_; }
  // Allocations refused on purpose (failAllocation).
  long failures() const { return failures_; }
  // Releases through the member that does not match the allocating one.
  long mismatches() const { return mismatches_; }
  // Blocks and bytes allocated and not yet released (both kinds together).
  long blocksLive() const { return blocksLive_; }
  int64_t bytesLive() const { return bytesLive_; }
  // Largest bytesLive() seen.
  int64_t peakBytes() const { return peakBytes_; }
  // Size requested by the last successful allocation of either kind.
  unsigned int lastSize() const { return lastSize_; }

  // The k-th allocation (1-based, counting both kinds, from this call on)
  // returns null; 0 turns refusing off.  Only that one allocation is refused.
  void failAllocation(long k);
  // Every allocation from the k-th on (1-based, from this call on) is refused.
  void failFrom(long k);

  // The record installed; exposed for tests of Memory_SetInterface.
  Memory_Interface *record() { return &record_; }

 private:
  static void *Allocate(void *data, unsigned int size);
  static void *AllocateFactors(void *data, unsigned int size);
  static void Free(void *data, void *ptr);
  static void FreeFactors(void *data, void *ptr);
  void *Take(unsigned int size, int kind);
  void Release(void *ptr, int kind);

  Memory_Interface record_;
  long allocations_ = 0, factorAllocations_ = 0, frees_ = 0, factorFrees_ = 0;
  long failures_ = 0, mismatches_ = 0, blocksLive_ = 0;
  int64_t bytesLive_ = 0, peakBytes_ = 0;
  unsigned int lastSize_ = 0;
  long countdown_ = 0;   // allocations left before the one to refuse; 0 off
  bool refuseRest_ = false;
};

}  // namespace tolmir_test

#endif
