// Contract of the outside video decoder library `decoder`: one entry point,
// exported at ordinal 5 as DecoderEntry(handle, op, record1, record2).
// Records carrying pointers use pointer-sized fields so 64-bit builds work;
// on 32-bit they match the library's five- and six-word records.
#pragma once
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define DECODER_CALL __cdecl
#else
#define DECODER_CALL
#endif

namespace media {

constexpr int32_t kDecoderVersion = 0x10085;
constexpr int kDecoderEntryOrdinal = 5;

enum DecoderOp {
    kDecoderInit = 0,       // record1: DECODER_INIT
    kDecoderCreate = 100,   // record1: DECODER_CREATE, handle written back
    kDecoderDestroy = 101,  // handle
    kDecoderDecode = 102,   // record1: DECODER_FRAME, record2: DECODER_STATS
};

constexpr int32_t kColourSpaceYv12 = 4;
constexpr int32_t kStatsStreamHeader = -1;  // DECODER_STATS::type of a header-only pass

struct DECODER_INIT {
    int32_t version = kDecoderVersion;
    int32_t cpu_flags = 0;
    int32_t debug = 0;
};

struct DECODER_CREATE {
    int32_t version = kDecoderVersion;
    int32_t width = 0;
    int32_t height = 0;
    int32_t reserved = 0;
    void* handle = nullptr;  // written by the library
};

struct DECODER_FRAME {
    int32_t version = kDecoderVersion;
    int32_t general = 1;
    const void* bitstream = nullptr;
    int32_t length = 0;
    int32_t colour_space = kColourSpaceYv12;
    void* output = nullptr;  // Y (width*height), then V, then U (each width/2*height/2)
};

struct DECODER_STATS {
    int32_t version = kDecoderVersion;
    int32_t type = 0;     // -1: only a stream header was read
    int32_t general = 0;
    int32_t width = 0;    // with type -1: the picture size the header announces
    int32_t height = 0;
    int32_t reserved[3] = {};
};

extern "C" {
typedef int(DECODER_CALL* DecoderEntryFn)(void* handle, int op, void* record1, void* record2);
}

}  // namespace media
