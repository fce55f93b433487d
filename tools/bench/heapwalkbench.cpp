// The platform heap against the small-block pools (scripts/bench-smallblocks.sh):
// each is first worn as an alarm centre wears it in a long run (hundreds of
// thousands of live small blocks of mixed sizes, replaced at random many
// times over, as rows of the views and the reports' strings are), then timed
// on allocating and freeing blocks of the sizes a report makes.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/smallblocks.h"

namespace {

struct Allocator {
  const char* name;
  void* (*allocate)(size_t);
  void (*release)(void*);
};

HANDLE g_heap;
void* HeapAllocate(size_t n) { return HeapAlloc(g_heap, 0, n); }
void HeapRelease(void* p) { HeapFree(g_heap, 0, p); }

uint32_t g_seed = 12345;
uint32_t Next() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return g_seed >> 8;
}

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

void Measure(const Allocator& a, size_t live, size_t replaced) {
  g_seed = 12345;
  std::vector<void*> blocks(live);
  LARGE_INTEGER t0, t1, t2;
  QueryPerformanceCounter(&t0);
  for (void*& b : blocks) b = a.allocate(16 + Next() % 300);
  for (size_t i = 0; i < replaced; ++i) {
    void*& b = blocks[Next() % live];
    a.release(b);
    b = a.allocate(16 + Next() % 300);
  }
  QueryPerformanceCounter(&t1);
  // A report's blocks: a few of each size, freed a moment later.
  constexpr int kRounds = 200000;
  const size_t sizes[] = {21, 40, 61, 100, 120, 260, 300};
  void* held[sizeof sizes / sizeof sizes[0]];
  for (int r = 0; r < kRounds; ++r) {
    for (size_t k = 0; k < sizeof sizes / sizeof sizes[0]; ++k) held[k] = a.allocate(sizes[k]);
    for (void* p : held) a.release(p);
  }
  QueryPerformanceCounter(&t2);
  const double per = Seconds(t1, t2) / (kRounds * double(sizeof sizes / sizeof sizes[0])) * 1e9;
  std::printf("  %-26s worn in %6.2f s, then %8.0f ns an allocation and its release\n", a.name, Seconds(t0, t1), per);
  std::fflush(stdout);
  for (void* b : blocks) a.release(b);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t live = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500000;
  const size_t replaced = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000000;
  std::printf("%zu live blocks of 16..315 bytes, %zu replaced at random:\n", live, replaced);
  g_heap = HeapCreate(0, 0, 0);
  const Allocator heap{"the platform heap", HeapAllocate, HeapRelease};
  const Allocator pools{"the small-block pools", ui::SmallBlockAllocate, ui::SmallBlockRelease};
  Measure(heap, live, replaced);
  Measure(pools, live, replaced);
  return 0;
}
