// The playing file's data as the player engine pulls it: whole sectors read
// one by one from the disk, delivered in the lengths the engine asks for, and
// positioned anew by a seek. Also the panel's numbers for speed and sound.
#pragma once
#include <cstdint>
#include <functional>

#include "usbreader/core/records.h"

namespace dorrak {

class SectorStream {
public:
    // Reads sector `index` into a buffer of the disk's sector size; false
    // when it gives none (past the file's end, or unreadable).
    using SectorReader = std::function<bool(uint32_t index, uint8_t* buffer)>;

    // From sector 0; a sector size of 0 or above the buffer reads nothing.
    void Open(uint32_t sector_size, SectorReader read);
    void Close();
    // Up to length bytes into out; fewer (and finally 0) once a sector read
    // failed, which also sets Ended().
    int Read(uint8_t* out, int length);
    // The next read starts at this byte of the file's data.
    void Seek(uint64_t position);
    bool Ended() const { return ended_; }
    uint32_t NextSector() const { return next_; }

private:
    SectorReader read_;
    uint32_t size_ = 0;
    uint32_t next_ = 0;
    uint32_t offset_ = 0;
    bool reload_ = false;
    bool ended_ = false;
    uint8_t buffer_[kSectorBufferSize] = {};
};

// The engine's speed for a speed-slider position p (500 to 8000, 2000
// normal): p / 2000 from 2000 up, else minus the whole part of 2000 / p.
int SpeedArgument(int position);
// Timer 101's interval after a speed change: 2,000,000 / p ms.
int PositionTimerMs(int position);
// The volume sent with a speed change: the slider's value - 3000 at normal
// speed with the sound on (-3000 also for a value of 0), else silence.
int SpeedVolume(int position, bool sound_on, int volume_value);

}  // namespace dorrak
