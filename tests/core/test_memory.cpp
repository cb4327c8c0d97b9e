// Memory service: routing through the installed record, zero sizes, the
// allocation-failed errors and the 64-bit array requests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/general_options.h"
#include "core/memory.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "tolmir_memory.h"

using tolmir_test::CountingMemory;
using tolmir_test::ExactRegex;

namespace {

// The bracketed numbers and the routine names are part of the expected text, so a child that fails
// in the wrong routine doesn't match even though both errors exit with 255.
const char kAllocateFailed[] = "  ** SOLVER ERROR **\nMemory(42): Allocate: allocation failed\n";
const char kFactorsFailed[] = "  ** SOLVER ERROR **\nMemory(60): AllocateFactors: allocation failed\n";

// The child of a death test prints the error on stderr through the built-in
// printer (status stream only, so each text appears once).
void StatusToStderr() {
  Output_Default();
  Output_SetStatus(stderr);
}

}  // namespace

TEST(Memory, CountingRecordSeesEveryAllocationAndFree) {
  // Constructing the object is enough to route the service to its record; the allocations below
  // need no separate install step.
  CountingMemory memory;
  void *a = Memory_Allocate(24);
  void *f = Memory_AllocateFactors(100);
  std::memset(a, 1, 24);
  std::memset(f, 2, 100);
  // Plain and factor blocks have separate call counters, while the live totals cover both kinds:
  // 24 + 100 = 124 bytes in two blocks. The peak still reads 124 after both are freed.
  EXPECT_EQ(memory.allocations(), 1);
  EXPECT_EQ(memory.factorAllocations(), 1);
  EXPECT_EQ(memory.blocksLive(), 2);
  EXPECT_EQ(memory.bytesLive(), 124);
  Memory_Free(a);
  Memory_FreeFactors(f);
  EXPECT_EQ(memory.frees(), 1);
  EXPECT_EQ(memory.factorFrees(), 1);
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.bytesLive(), 0);
  EXPECT_EQ(memory.peakBytes(), 124);
  EXPECT_EQ(memory.mismatches(), 0);
}

TEST(Memory, SizeZeroAndNullCallNothing) {
  CountingMemory memory;
  // Null is the normal answer to a zero size, not a failure: the record is never asked and no
  // error is raised.
  EXPECT_EQ(Memory_Allocate(0), nullptr);
  EXPECT_EQ(Memory_AllocateFactors(0), nullptr);
  Memory_Free(nullptr);
  Memory_FreeFactors(nullptr);
  EXPECT_EQ(memory.allocations() + memory.factorAllocations(), 0);
  EXPECT_EQ(memory.frees() + memory.factorFrees(), 0);
}

TEST(Memory, DefaultRecordIsBackAfterUninstall) {
  Memory_Interface *builtIn;
  {
    CountingMemory memory;
    // Memory_Default makes the built-in record current as well as returning it, which is why the
    // next allocation leaves the counter at 0.
    builtIn = Memory_Default();
    void *p = Memory_Allocate(8);  // system allocator now
    Memory_Free(p);
    EXPECT_EQ(memory.allocations(), 0);
    // Reinstalls the counting record, so its scope ends with the same record installed as it began
    // with.
    Memory_SetInterface(memory.record());
  }
  ASSERT_NE(builtIn, nullptr);
  EXPECT_NE(builtIn->allocate, nullptr);
  EXPECT_NE(builtIn->allocateFactors, nullptr);
  EXPECT_NE(builtIn->free, nullptr);
  EXPECT_NE(builtIn->freeFactors, nullptr);
}

TEST(Memory, ArrayRequestsComputeTheByteCountIn64Bits) {
  CountingMemory memory;
  // With 8-byte doubles, 10 x 8 gives the 80 bytes the record must see as one request.
  void *p = Memory_AllocateArray(10, sizeof(double));
  EXPECT_EQ(memory.lastSize(), 80u);
  Memory_Free(p);
  void *q = Memory_AllocateFactorsArray(3, 12);
  EXPECT_EQ(memory.lastSize(), 36u);
  EXPECT_EQ(memory.factorAllocations(), 1);
  Memory_FreeFactors(q);
  // A zero in either factor makes the product 0, which takes the zero-size path: null, and the
  // plain allocation count stays at the 1 from above.
  EXPECT_EQ(Memory_AllocateArray(0, 8), nullptr);
  EXPECT_EQ(Memory_AllocateArray(5, 0), nullptr);
  EXPECT_EQ(memory.allocations(), 1);
}

TEST(Memory, FailedAllocationIsTheAllocationFailedError) {
  // The statement runs in a child process, so its installed record and redirected output don't
  // reach the parent.
  EXPECT_EXIT(
      {
        GeneralOptions_SetDefaults();
        StatusToStderr();
        CountingMemory memory;
        memory.failAllocation(2);
        Memory_Free(Memory_Allocate(4));  // the first one is served
        Memory_Allocate(4);
      },
      ::testing::ExitedWithCode(255), ExactRegex(kAllocateFailed));
  // The failure count applies to factor requests too: with 1 armed, the first request fails.
  EXPECT_EXIT(
      {
        GeneralOptions_SetDefaults();
        StatusToStderr();
        CountingMemory memory;
        memory.failAllocation(1);
        Memory_AllocateFactors(4);
      },
      ::testing::ExitedWithCode(255), ExactRegex(kFactorsFailed));
}

TEST(Memory, OverLargeOrNegativeArraysGiveTheSameError) {
  struct Case {
    int64_t count;
    uint64_t size;
  } cases[] = {{-1, 8},
               {INT64_C(1) << 32, 1},
               {(INT64_C(1) << 29) + 1, 8},  // one element past 4 GiB
               {INT64_C(1) << 62, UINT64_C(1) << 62}};  // product wraps in 64 bits
  // The limit is 2^32 - 1 bytes. 2^32 x 1 is one byte over, (2^29 + 1) x 8 is 2^32 + 8, and 2^62 x
  // 2^62 leaves 0 in the low 64 bits, so a check on the wrapped product would mistake it for an
  // empty request.
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          StatusToStderr();
          Memory_AllocateArray(c.count, c.size);
        },
        ::testing::ExitedWithCode(255), ExactRegex(kAllocateFailed))
        << c.count << " x " << c.size;
    EXPECT_EXIT(
        {
          StatusToStderr();
          Memory_AllocateFactorsArray(c.count, c.size);
        },
        ::testing::ExitedWithCode(255), ExactRegex(kFactorsFailed))
        << c.count << " x " << c.size;
  }
}

TEST(Memory, LargestRepresentableArrayIsPassedOn) {
  // 2^32 - 1 bytes still fits the service's size: the record sees it (and
  // refuses it here, so nothing is really allocated).
  EXPECT_EXIT(
      {
        StatusToStderr();
        CountingMemory memory;
        memory.failAllocation(1);
        Memory_AllocateArray(UINT32_MAX, 1);
      },
      ::testing::ExitedWithCode(255), ExactRegex(kAllocateFailed));
}

TEST(Memory, SetInterfaceRejectsIncompleteRecords) {
  const std::string message = "  ** FATAL ERROR **\nMemory(100): SetInterface: null element\n";
  EXPECT_EXIT(Memory_SetInterface(nullptr), ::testing::ExitedWithCode(255), ExactRegex(message));
  for (int missing = 0; missing < 4; ++missing) {
    // Works on a copy with one member cleared per round, so each of the four pointers is shown to
    // be required by itself and the built-in record stays whole.
    Memory_Interface record = *Memory_Default();
    switch (missing) {
      case 0: record.allocate = nullptr; break;
      case 1: record.allocateFactors = nullptr; break;
      case 2: record.free = nullptr; break;
      default: record.freeFactors = nullptr; break;
    }
    EXPECT_EXIT(Memory_SetInterface(&record), ::testing::ExitedWithCode(255), ExactRegex(message))
        << "member " << missing;
  }
}
