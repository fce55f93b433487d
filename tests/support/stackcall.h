// 32-bit x86 only: calls a function with 32-bit arguments pushed as any C
// caller pushes them and reports how many bytes of them the callee removed
// from the stack on return: 0 for the C calling convention (__cdecl), four
// per argument for __stdcall. A host of either convention can thus see what
// an export really does.
#pragma once
#if defined(__i386__)
#include <cstdint>

namespace testsupport {

struct StackCall {
    uint32_t result;
    int32_t popped;  // bytes of arguments the callee removed
};

StackCall CallCountingPops(const void* fn, const uint32_t* args, int count);

template <class T>
uint32_t Word(T value) {
    static_assert(sizeof(T) <= 4, "one 32-bit stack word");
    return uint32_t(uintptr_t(value));
}

}  // namespace testsupport
#endif
