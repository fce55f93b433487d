// A player's picture: video frames decoded through the `decoder` library at
// the size the stream announces, the latest picture kept for painting and
// snapshots.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/common/picturedecoder.h"

namespace yarrow {

// The on-screen texts and the mask choosing them (bits 1 time, 2 bit rate,
// 4 host text, 8 channel text).
struct Overlay {
    int mask = 0;
    uint32_t time = 0;       // LONG_TIME of the last frame
    uint32_t kbits = 0;      // stream bit rate, kbit/s
    std::string host;
    std::string channel;
};

class Picture {
public:
    // standard: 0 PAL, 1 NTSC; gives the picture size assumed until the
    // stream announces one.
    explicit Picture(int standard);

    // Decodes one video frame (type 0, 1 or 2). Pictures that depend on
    // earlier ones are dropped until a key picture came. True when a new
    // picture is ready.
    bool Decode(const uint8_t* frame, size_t length, bool key);
    // Forget the decoder's history (after a jump): wait for a key picture.
    void Restart() { need_key_ = true; }
    // Blanks the picture (the player stopped).
    void Clear();

    bool HasPicture() const;
    int width() const;
    int height() const;

    // Paints the picture scaled into dc's rectangle r, or returns false when
    // there is none.
    bool Paint(HDC dc, const RECT& r) const;
    // Writes the picture as a 24-bit BMP file to file; false when there is no
    // picture or the write failed.
    bool WriteBmp(HANDLE file) const;

private:
    bool EnsureDecoder(const uint8_t* frame, size_t length);

    int standard_;
    std::unique_ptr<media::PictureDecoder> decoder_;  // the receiving thread's only
    std::vector<uint8_t> scratch_;                    // decoded, not yet shown
    bool need_key_ = true;

    mutable std::mutex mutex_;  // guards what follows
    std::vector<uint8_t> bits_;  // bottom-up RGB32
    int width_ = 0;
    int height_ = 0;
    bool has_ = false;
};

}  // namespace yarrow
