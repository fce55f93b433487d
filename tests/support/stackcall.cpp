/*
 * Calls a function through assembly that compares the stack pointer before and after the call,
 * which C++ itself can't observe.
 */
#include "tests/support/stackcall.h"

#if defined(__i386__)
// The earlier stack pointer waits in edi, which a callee must preserve. The epilogue restores the
// stack from ebp, so it works whichever side removes the arguments.
extern "C" uint32_t __cdecl kx_call_counting_pops(const void* fn, const uint32_t* args, int count,
                                                  int32_t* popped);
// Pushes args[count-1] .. args[0], calls fn, and measures the stack pointer
// right after the call against its value before it.
__asm__(
    ".text\n"
    ".globl _kx_call_counting_pops\n"
    "_kx_call_counting_pops:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 12(%ebp), %esi\n"
    "  movl 16(%ebp), %ecx\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jle 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %esp, %edi\n"
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  subl %edi, %ecx\n"
    "  movl 20(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

namespace testsupport {

// With two arguments, popped is 8 after a __stdcall callee and 0 after a __cdecl one.
StackCall CallCountingPops(const void* fn, const uint32_t* args, int count) {
    StackCall c{};
    c.result = kx_call_counting_pops(fn, args, count, &c.popped);
    return c;
}

}  // namespace testsupport
#endif
