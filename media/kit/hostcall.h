// Calls into a host's callback. The engines declare their callbacks __cdecl,
// but on 32-bit x86 many hosts hand in __stdcall functions, which pop their
// own arguments: the call goes through a thunk that puts the stack pointer
// back afterwards, so either kind works. Elsewhere there is one convention
// and the call is direct.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kit {

#if defined(__i386__) && defined(_WIN32)
extern "C" uintptr_t __cdecl kit_call_host(const void* fn, const uintptr_t* args, size_t count);

template <class T>
uintptr_t Word(T v) {
    if constexpr (std::is_pointer<T>::value)
        return reinterpret_cast<uintptr_t>(v);
    else
        return uintptr_t(v);
}

template <class R, class... P, class... A>
R CallHost(R (*fn)(P...), A... args) {
    static_assert(sizeof...(P) == sizeof...(A), "one value for each argument");
    static_assert(((std::is_integral<P>::value || std::is_pointer<P>::value || std::is_enum<P>::value) && ...),
                  "host callbacks take integers and pointers");
    static_assert(((sizeof(P) <= sizeof(uintptr_t)) && ...), "one stack word for each argument");
    const uintptr_t words[sizeof...(P) + 1] = {Word(P(args))..., 0};
    uintptr_t r = kit_call_host(reinterpret_cast<const void*>(fn), words, sizeof...(P));
    if constexpr (!std::is_void<R>::value) return R(r);
}
#else
template <class R, class... P, class... A>
R CallHost(R (*fn)(P...), A... args) {
    return fn(P(args)...);
}
#endif

}  // namespace kit
