#include "ui/smallblocks.h"

#include <windows.h>

#include <cstdint>

namespace {

// Each block starts with its size class; the header keeps what follows
// aligned as the heap's own blocks are.
constexpr size_t kHeader = 16;
constexpr size_t kStep = 16;
constexpr size_t kClasses = 32;
constexpr size_t kLargest = kStep * kClasses;
constexpr size_t kChunk = 1 << 20;
constexpr uint32_t kFromHeap = 0xFFFFFFFFu;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  SRWLOCK lock = SRWLOCK_INIT;
  FreeBlock* free = nullptr;
  char* carve = nullptr;   // the rest of the pool's newest chunk
  size_t left = 0;
};

Pool pools[kClasses];

}  // namespace

namespace ui {

void* SmallBlockAllocate(size_t n) {
  if (n == 0) n = 1;
  char* block = nullptr;
  if (n > kLargest) {
    if (n > SIZE_MAX - kHeader) return nullptr;
    block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, n + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<uint32_t*>(block) = kFromHeap;
    return block + kHeader;
  }
  const uint32_t c = uint32_t((n - 1) / kStep);
  const size_t size = kHeader + (c + 1) * kStep;
  Pool& pool = pools[c];
  AcquireSRWLockExclusive(&pool.lock);
  if (pool.free) {
    block = reinterpret_cast<char*>(pool.free);
    pool.free = pool.free->next;
  } else {
    if (pool.left < size) {
      // Chunks are never given back: a pool keeps what the program's
      // busiest moment needed of that size.
      char* chunk = static_cast<char*>(VirtualAlloc(nullptr, kChunk, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
      if (chunk) {
        pool.carve = chunk;
        pool.left = kChunk;
      }
    }
    if (pool.left >= size) {
      block = pool.carve;
      pool.carve += size;
      pool.left -= size;
    }
  }
  ReleaseSRWLockExclusive(&pool.lock);
  if (!block) return nullptr;
  *reinterpret_cast<uint32_t*>(block) = c;
  return block + kHeader;
}

void SmallBlockRelease(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  const uint32_t c = *reinterpret_cast<uint32_t*>(block);
  if (c == kFromHeap) {
    HeapFree(GetProcessHeap(), 0, block);
    return;
  }
  Pool& pool = pools[c];
  AcquireSRWLockExclusive(&pool.lock);
  reinterpret_cast<FreeBlock*>(block)->next = pool.free;
  pool.free = reinterpret_cast<FreeBlock*>(block);
  ReleaseSRWLockExclusive(&pool.lock);
}

}  // namespace ui
