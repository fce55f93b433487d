// One stream file to one AVI file: the recorder's MPEG-4 frames as they are,
// their IMA ADPCM sound as 16-bit PCM, and a caption for every second. The
// stream's parameters come from its file name, never from its contents.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "converter/avi.h"

namespace converter {

struct StreamParams {
    int ntsc = 0;      // 1: NTSC, 0: PAL
    int wide = 0;      // 1: 704 pixels wide, 0: 352
    int divisor = 1;   // frame-rate divisor, a power of two
    int audio = 0;     // 1: the audio frames are converted
};

// Reads the parameters from the name part of a path ("%4d%02d%02d-%02d%02d%02d-
// %02d%02d%02d%02d.mp4"); fields the name lacks count as 0.
StreamParams ParseStreamFileName(const char* path);

enum ConvertResult {
    kConverted = 0,
    kNoSource = -1,
    kSourceUnreadable = -2,
    kDestinationUncreatable = -3,
    kAudioStreamFailed = -4,
    kVideoStreamFailed = -5,
    kTextStreamFailed = -6,
    kException = -7,
    // The file ends at what was written before the disk refused a write.
    kWriteFailed = -8,
    // The file ends before the frame that would have taken it past its
    // maximum size.
    kTooLarge = -9,
    // The disk took too little for the headers and a first picture: no file
    // was made.
    kNothingWritten = -10,
};

// The name an AVI file has while it is written: a file under its own name is
// always whole. What a killed conversion leaves keeps this name.
constexpr char kPartialSuffix[] = ".converting";
std::string PartialNameOf(const std::string& destination);

struct ConvertHooks {
    // Lets the program's pending messages run; called at most every
    // `pump_interval_ms` between frames (Stop, repaint and progress live on it).
    std::function<void()> pump;
    uint32_t pump_interval_ms = 20;
    // Set (by a pump) to end the conversion after the current frame.
    const volatile bool* stop = nullptr;
    // Shows a message to the operator ("5" when a conversion broke down).
    std::function<void(const char*)> message;
    // Milliseconds from any fixed point, for the pump interval.
    std::function<uint32_t()> now_ms;
    // The AVI file's size limit (tests set a small one).
    uint64_t max_file_size = kAviMaxFileSize;
    // Test seam: the AVI file takes no byte past this offset, as a full disk.
    uint64_t write_limit = UINT64_MAX;
};

// Converts `source` into `destination` (created or replaced). Returns 0 also
// after a stop and an early end of the data; a failed write and the size
// limit give their own results. The file is written under its partial name
// and takes `destination` once it is a finished AVI file, whatever ended the
// conversion; when the disk took too little for that, there is no file.
int ConvertStreamFile(const char* source, const char* destination, const ConvertHooks& hooks = {});

// The room the AVI file of `source` may take: its size and a fifth for the
// chunks and the index, and, when the name says the sound is converted, the
// PCM that every audio frame grows into. Counting stops once the room passes
// `enough` (the sound is found by reading the file). -1 when the source cannot
// be read.
int64_t ConversionSpaceNeeded(const char* source, int64_t enough = INT64_MAX);

// The caption of a frame time: "VEMA (R) yyyy-mm-dd hh:mm:ss".
std::string CaptionOf(uint32_t long_time);

}  // namespace converter
