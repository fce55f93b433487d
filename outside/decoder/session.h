// One Xvid decoder, decoding into the caller's YV12 planes (Y, then V, then
// U, rows as wide as the picture). Created for a fixed size, it decodes only
// pictures of that size; created without one, it takes the size each stream
// header announces, which the caller learns from the header pass first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/common/decoder_api.h"
#include "media/common/xvidlib.h"

namespace decoder {

using media::LoadXvid;
using media::XvidLibrary;

// Xvid's error codes, which the library passes on.
constexpr int kErrFail = -1;
constexpr int kErrMemory = -2;
constexpr int kErrFormat = -3;
constexpr int kErrVersion = -4;

// Record versions this library understands: major version 1, as Xvid's.
bool VersionOk(int32_t version);

class Session {
public:
    // Creates Xvid's decoder; returns 0 and the session, or a negative error.
    static int Create(const XvidLibrary& xvid, int width, int height,
                      std::unique_ptr<Session>* out);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Bytes of bitstream used, or a negative error. A stream header pass is
    // reported with type -1 and the size it announces; pictures are decoded
    // only while that size is one this session accepts.
    int Decode(const media::DECODER_FRAME& frame, media::DECODER_STATS* stats);

private:
    Session(const XvidLibrary& xvid, void* handle, int width, int height);
    bool Accepts(int width, int height) const;

    const XvidLibrary& xvid_;
    void* handle_;
    const int width_;   // 0 x 0: the stream's own size
    const int height_;
    int stream_width_;  // size of the pictures being decoded, 0 until known
    int stream_height_;
    std::vector<uint8_t> bitstream_;  // padded copy: Xvid reads whole words around its input
    std::mutex lock_;
};

}  // namespace decoder
