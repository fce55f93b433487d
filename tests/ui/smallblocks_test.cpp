#include "ui/smallblocks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Every size up to well past the pools' largest: aligned as the heap's own
// blocks, writable to the last byte, and apart from every other block.
TEST(SmallBlocks, EverySizeIsAlignedWholeAndApart) {
  std::vector<std::pair<unsigned char*, size_t>> held;
  for (size_t n = 0; n <= 2048; ++n) {
    auto* p = static_cast<unsigned char*>(ui::SmallBlockAllocate(n));
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % MEMORY_ALLOCATION_ALIGNMENT, 0u) << n;
    std::memset(p, int(n & 0xFF), n);
    held.push_back({p, n});
  }
  for (const auto& h : held)
    for (size_t i = 0; i < h.second; ++i) ASSERT_EQ(h.first[i], h.second & 0xFF) << h.second << " byte " << i;
  for (const auto& h : held) ui::SmallBlockRelease(h.first);
  ui::SmallBlockRelease(nullptr);
}

TEST(SmallBlocks, AReleasedBlockIsHandedOutAgain) {
  void* a = ui::SmallBlockAllocate(100);
  ui::SmallBlockRelease(a);
  void* b = ui::SmallBlockAllocate(97);
  EXPECT_EQ(a, b) << "the same size class takes the block back";
  ui::SmallBlockRelease(b);
}

TEST(SmallBlocks, AnImpossibleSizeGivesNull) {
  EXPECT_EQ(ui::SmallBlockAllocate(SIZE_MAX), nullptr);
  EXPECT_EQ(ui::SmallBlockAllocate(SIZE_MAX - 8), nullptr);
}

// Threads allocating and releasing at once: no block is handed out twice
// (each block keeps the mark its thread wrote until it is released).
TEST(SmallBlocks, ThreadsSharingThePoolsNeverGetOneBlockTwice) {
  constexpr int kThreads = 4, kRounds = 20000;
  std::vector<std::thread> threads;
  std::vector<int> bad(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &bad] {
      struct Held {
        uint32_t* p;
        size_t words;
        uint32_t mark;
      };
      std::vector<Held> mine;
      uint32_t seed = 7u + uint32_t(t);
      for (int r = 0; r < kRounds; ++r) {
        seed = seed * 1664525u + 1013904223u;
        const size_t words = 1 + (seed >> 8) % 160;
        auto* p = static_cast<uint32_t*>(ui::SmallBlockAllocate(words * 4));
        if (!p) {
          ++bad[size_t(t)];
          continue;
        }
        for (size_t i = 0; i < words; ++i) p[i] = seed;
        mine.push_back({p, words, seed});
        if (mine.size() > 64) {
          const size_t k = seed % mine.size();
          for (size_t i = 0; i < mine[k].words; ++i)
            if (mine[k].p[i] != mine[k].mark) ++bad[size_t(t)];
          ui::SmallBlockRelease(mine[k].p);
          mine[k] = mine.back();
          mine.pop_back();
        }
      }
      for (const Held& h : mine) ui::SmallBlockRelease(h.p);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[size_t(t)], 0) << "thread " << t;
}

}  // namespace
