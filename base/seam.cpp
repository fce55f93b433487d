#include "base/seam.h"

#include <cstdlib>
#ifdef _WIN32
#include <windows.h>
#endif

namespace base {

uint64_t SeamValueFrom(const char* text, uint64_t normal) {
    if (!text || *text == '\0') return normal;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return normal;
        const uint64_t digit = uint64_t(*p - '0');
        // Past `normal` already: no wait is lengthened, no limit raised.
        if (v > normal / 10) return normal;
        v *= 10;
        if (digit > normal - v) return normal;
        v += digit;
    }
    return v == 0 ? normal : v;
}

uint64_t SeamValue(const char* name, uint64_t normal) {
#ifdef _WIN32
    // The process's own block, which a host may change between two uses; the
    // C runtime's copy is made once at start-up.
    char text[32];
    const DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
    return n > 0 && n < sizeof text ? SeamValueFrom(text, normal) : normal;
#else
    return SeamValueFrom(std::getenv(name), normal);
#endif
}

}  // namespace base
