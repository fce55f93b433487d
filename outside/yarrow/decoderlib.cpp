/*
 * Resolves the decoder's entry point by ordinal on the first call, whichever thread makes it, and
 * gives later callers the same cached result; a failed load stays null.
 */
#include "outside/yarrow/decoderlib.h"

#include <windows.h>

#include <mutex>

namespace yarrow {

media::DecoderEntryFn DecoderEntry() {
    static std::once_flag once;
    static media::DecoderEntryFn entry = nullptr;
    std::call_once(once, [] {
        HMODULE lib = LoadLibraryW(L"decoder.dll");
        if (!lib) return;
        FARPROC p = GetProcAddress(lib, MAKEINTRESOURCEA(media::kDecoderEntryOrdinal));
        entry = reinterpret_cast<media::DecoderEntryFn>(reinterpret_cast<void (*)()>(p));
    });
    return entry;
}

}  // namespace yarrow
