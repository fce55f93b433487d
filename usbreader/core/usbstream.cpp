/*
 * Turns whole-sector reads into a byte stream, and slider positions into speed, timer and volume
 * numbers. Read serves bytes from one buffered sector and fetches the next when that is used up.
 * Seek only sets the position and leaves the fetching to the next Read.
 */
#include "usbreader/core/usbstream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dorrak {

void SectorStream::Open(uint32_t sector_size, SectorReader read) {
    read_ = std::move(read);
    size_ = SectorSizeUsable(sector_size) ? sector_size : 0;
    next_ = 0;
    offset_ = 0;
    reload_ = false;
    ended_ = false;
}

void SectorStream::Close() {
    read_ = nullptr;
    next_ = 0;
    offset_ = 0;
    reload_ = false;
}

int SectorStream::Read(uint8_t* out, int length) {
    if (length <= 0 || !out) return 0;
    int done = 0;
    while (done < length) {
        // Offset 0 means the buffer is used up or was never filled.
        if (offset_ == 0 || offset_ >= size_ || reload_) {
            if (offset_ >= size_) offset_ = 0;
            // A sector that gave nothing is asked again by the next read: the
            // buffer still holds another sector's bytes.
            if (size_ == 0 || !read_ || !read_(next_, buffer_)) {
                ended_ = true;
                return done;
            }
            reload_ = false;
            ++next_;
        }
        const uint32_t n = std::min<uint32_t>(size_ - offset_, static_cast<uint32_t>(length - done));
        std::memcpy(out + done, buffer_ + offset_, n);
        done += static_cast<int>(n);
        offset_ += n;
        if (offset_ == size_) offset_ = 0;
    }
    return done;
}

void SectorStream::Seek(uint64_t position) {
    if (size_ == 0) return;
    next_ = static_cast<uint32_t>(position / size_);
    offset_ = static_cast<uint32_t>(position % size_);
    // The buffer still holds the old sector, and a nonzero offset alone would not trigger a fetch:
    // with 512-byte sectors, position 1300 is sector 2, offset 276.
    reload_ = true;
}

int SpeedArgument(int position) {
    if (position <= 0) return -4;
    if (position >= 2000) return position / 2000;
    // Whole division makes 1001 to 1999 all give -1; 500 gives -4, as does the guard for zero and
    // below.
    return -(2000 / position);
}

int PositionTimerMs(int position) { return position > 0 ? 2000000 / position : 4000; }

int SpeedVolume(int position, bool sound_on, int volume_value) {
    if (position != 2000 || !sound_on) return -10000;
    return volume_value - 3000;
}

}  // namespace dorrak
