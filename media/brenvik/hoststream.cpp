#include "media/brenvik/hoststream.h"

#include <climits>
#include <cstdint>

namespace brenvik {

#if defined(__i386__)
// Calls a host function of two arguments and puts the stack pointer back
// afterwards, so a callback built as __stdcall (which pops its arguments)
// works as well as a __cdecl one.
extern "C" int __cdecl brenvik_call_host2(const void* fn, uintptr_t a, uintptr_t b);
__asm__(
    ".text\n"
    ".globl _brenvik_call_host2\n"
    "_brenvik_call_host2:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl 16(%ebp)\n"
    "  pushl 12(%ebp)\n"
    "  call *8(%ebp)\n"
    "  movl %ebp, %esp\n"
    "  popl %ebp\n"
    "  ret\n");

static int CallRead(BRENVIK_READ fn, char* buffer, int length) {
    return brenvik_call_host2(reinterpret_cast<const void*>(fn), uintptr_t(buffer), uintptr_t(length));
}
static void CallSeek(BRENVIK_SEEK fn, unsigned long position) {
    brenvik_call_host2(reinterpret_cast<const void*>(fn), uintptr_t(position), 0);
}
#else
static int CallRead(BRENVIK_READ fn, char* buffer, int length) { return fn(buffer, length); }
static void CallSeek(BRENVIK_SEEK fn, unsigned long position) { fn(position, 0); }
#endif

size_t HostStream::Read(uint8_t* dst, size_t n) {
    if (aborted_ || !callbacks_.read || n == 0) return 0;
    int ask = n > size_t(INT_MAX) ? INT_MAX : int(n);
    int got = CallRead(callbacks_.read, reinterpret_cast<char*>(dst), ask);
    if (got <= 0) return 0;
    return size_t(got) < size_t(ask) ? size_t(got) : size_t(ask);
}

void HostStream::Seek(uint32_t position) {
    if (aborted_ || !callbacks_.seek) return;
    CallSeek(callbacks_.seek, position);
}

}  // namespace brenvik
