// The program's small blocks (up to 512 bytes) come from pools of their own
// size. The platform's heap keeps freed blocks on lists that each span a
// range of sizes and walks a list until a block is large enough; a station
// that logs a thousand reports a second for hours, with a million rows in its
// views, leaves those lists long, and under wine, whose heap has no
// low-fragmentation front end, each allocation then walks them: after half an
// hour the reading thread spent half its time there. A pool per size class
// hands out and takes back a block in constant time. Larger blocks stay with
// the platform's heap.
#include <new>

#include "ui/smallblocks.h"

namespace {

void* AllocateOrThrow(std::size_t n) {
  for (;;) {
    if (void* p = ui::SmallBlockAllocate(n)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return ui::SmallBlockAllocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return ui::SmallBlockAllocate(n); }
void operator delete(void* p) noexcept { ui::SmallBlockRelease(p); }
void operator delete[](void* p) noexcept { ui::SmallBlockRelease(p); }
void operator delete(void* p, std::size_t) noexcept { ui::SmallBlockRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { ui::SmallBlockRelease(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ui::SmallBlockRelease(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ui::SmallBlockRelease(p); }
