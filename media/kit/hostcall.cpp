#include "media/kit/hostcall.h"

#if defined(__i386__) && defined(_WIN32)
// Pushes count words from args (last first), calls fn and restores the stack
// pointer from the frame, whatever fn popped.
__asm__(
    ".text\n"
    ".globl _kit_call_host\n"
    "_kit_call_host:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  movl 12(%ebp), %esi\n"
    "  movl 16(%ebp), %ecx\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *8(%ebp)\n"
    "  leal -4(%ebp), %esp\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n");
#endif
