// Small blocks (up to 512 bytes) from pools of their own size, each handed
// out and taken back in constant time, for a program whose allocations would
// otherwise walk the platform heap's free lists (see alarmcentre/Smallblocks.cpp).
// Larger blocks go to the process heap. Safe from any thread.
#pragma once
#include <cstddef>

namespace ui {
// Null when the memory is exhausted.
void* SmallBlockAllocate(std::size_t n);
// A block of SmallBlockAllocate, or null.
void SmallBlockRelease(void* p);
}  // namespace ui
