/*
 * Wraps malloc and free in a record that counts calls and live bytes and can refuse chosen
 * requests. Each block carries a header with its size and kind, so a release can lower the byte
 * count and notice a block freed through the wrong member. The static members only pass their
 * kind, 1 or 2, to Take or Release.
 */
#include "support/counting_memory.h"

#include <cstdlib>
#include <cstring>

namespace tolmir_test {

namespace {
// Header in front of each block: its size and which member made it.  Kept 16
// bytes so the block keeps malloc's alignment.
struct BlockHeader {
  uint64_t size;
  uint32_t kind;   // 1 allocate, 2 allocateFactors
  uint32_t magic;
};
static_assert(sizeof(BlockHeader) == 16, "header must keep 16-byte alignment");
const uint32_t kMagic = 0x7017a11cu;
const uint32_t kReleased = 0xdeadf4eeu;
}  // namespace

CountingMemory::CountingMemory() {
  record_.data = this;
  record_.allocate = &CountingMemory::Allocate;
  record_.allocateFactors = &CountingMemory::AllocateFactors;
  record_.free = &CountingMemory::Free;
  record_.freeFactors = &CountingMemory::FreeFactors;
  Memory_SetInterface(&record_);
}

CountingMemory::~CountingMemory() { Memory_Default(); }

// With k = 3 the next two requests succeed, the third returns null and later ones succeed again; k
// <= 0 cancels a pending refusal.
void CountingMemory::failAllocation(long k) {
  countdown_ = k > 0 ? k : 0;
  refuseRest_ = false;
}

void CountingMemory::failFrom(long k) {
  countdown_ = k > 0 ? k : 1;
  refuseRest_ = true;
}

void *CountingMemory::Take(unsigned int size, int kind) {
  if (countdown_ > 0) {
    if (--countdown_ == 0) {
      ++failures_;
      // Back at 1, the countdown reaches zero on the next request too, so refusals go on until
      // failAllocation or failFrom resets it.
      if (refuseRest_) countdown_ = 1;
      return nullptr;
    }
  }
  void *raw = std::malloc(sizeof(BlockHeader) + size);
  if (raw == nullptr) return nullptr;
  BlockHeader *header = static_cast<BlockHeader *>(raw);
  header->size = size;
  header->kind = static_cast<uint32_t>(kind);
  header->magic = kMagic;
  if (kind == 1) ++allocations_; else ++factorAllocations_;
  ++blocksLive_;
  bytesLive_ += size;
  if (bytesLive_ > peakBytes_) peakBytes_ = bytesLive_;
  lastSize_ = size;
  return header + 1;
}

void CountingMemory::Release(void *ptr, int kind) {
  // A null pointer counts as a release call but leaves the live counts unchanged.
  if (kind == 1) ++frees_; else ++factorFrees_;
  if (ptr == nullptr) return;
  BlockHeader *header = static_cast<BlockHeader *>(ptr) - 1;
  if (header->magic != kMagic) {
    // Not a live block of this record: count it and leave it alone rather
    // than corrupt the heap.
    ++mismatches_;
    return;
  }
  // A block of the other kind is counted as a mismatch but still freed, since both kinds come from
  // malloc.
  if (header->kind != static_cast<uint32_t>(kind)) ++mismatches_;
  --blocksLive_;
  bytesLive_ -= static_cast<int64_t>(header->size);
  header->magic = kReleased;
  std::free(header);
}

void *CountingMemory::Allocate(void *data, unsigned int size) {
  return static_cast<CountingMemory *>(data)->Take(size, 1);
}
void *CountingMemory::AllocateFactors(void *data, unsigned int size) {
  return static_cast<CountingMemory *>(data)->Take(size, 2);
}
void CountingMemory::Free(void *data, void *ptr) { static_cast<CountingMemory *>(data)->Release(ptr, 1); }
void CountingMemory::FreeFactors(void *data, void *ptr) {
  static_cast<CountingMemory *>(data)->Release(ptr, 2);
}

}  // namespace tolmir_test
