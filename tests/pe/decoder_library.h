// decoder.dll as a host program binds it: loaded by name, DecoderEntry by
// ordinal.
#pragma once
#include <windows.h>

#include "media/common/decoder_api.h"

namespace testing_pe {

class DecoderLibrary {
public:
    // If the load fails, module_ is null and entry_ keeps its null default, so callers test
    // entry() alone.
    DecoderLibrary() : module_(LoadLibraryW(L"decoder.dll")) {
        if (module_) {
            // The ordinal travels in the low word of the name pointer, which is how GetProcAddress
            // tells it from a string.
            entry_ = reinterpret_cast<media::DecoderEntryFn>(reinterpret_cast<void*>(
                GetProcAddress(module_, MAKEINTRESOURCEA(media::kDecoderEntryOrdinal))));
        }
    }
    ~DecoderLibrary() {
        // Pointers from entry() must not be called after this, so decoders built on them have to
        // go first.
        if (module_) FreeLibrary(module_);
    }
    DecoderLibrary(const DecoderLibrary&) = delete;
    DecoderLibrary& operator=(const DecoderLibrary&) = delete;

    HMODULE module() const { return module_; }
    media::DecoderEntryFn entry() const { return entry_; }

private:
    HMODULE module_;
    media::DecoderEntryFn entry_ = nullptr;
};

}  // namespace testing_pe
