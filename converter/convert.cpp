/*
 * Converts one recorded stream file to AVI and estimates the disk space that takes. The picture
 * format, frame rate and presence of audio come from the source's file name, not from its
 * contents. Frames are read one by one, sound is decoded to PCM, pictures are passed on as they
 * are, and a text stream carries the recording time. Output goes to a partial file next to the
 * destination, which replaces the destination only after it has been finished and closed. The
 * writer's flags, read after Close, help decide which result code the caller gets.
 */
#include "converter/convert.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "converter/avi.h"
#include "base/outfile.h"
#include "media/common/adpcm.h"
#include "media/common/framereader.h"
#include "media/common/longtime.h"
#include "recorder/records/streamfilename.h"

namespace converter {

namespace {

constexpr size_t kPayloadBytes = 65536;
constexpr size_t kPcmBytes = 16384;
constexpr uint32_t kVideoBufferSize = 65536;

// Reads the stream file through a large library buffer: the frame reader
// asks for 2 KB at a time.
class FileSource : public media::ByteSource {
public:
    explicit FileSource(std::FILE* f) : f_(f) { std::setvbuf(f_, nullptr, _IOFBF, 1 << 20); }
    size_t Read(uint8_t* dst, size_t n) override { return std::fread(dst, 1, n, f_); }

private:
    std::FILE* f_;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// "c:\rec\a.mp4" gives "a.mp4"; a path ending in a separator gives an empty name.
const char* NamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    }
    return name;
}

}  // namespace

StreamParams ParseStreamFileName(const char* path) {
    StreamParams p;
    if (path == nullptr) return p;
    // Zeroed, so a field the scan leaves alone means 25 frames a second, the narrow picture, full
    // rate or no audio.
    int f[korvex::kStreamFileNameFields] = {};
    korvex::ScanStreamFileName(NamePart(path), f);
    p.ntsc = ((f[7] & 0xF0) >> 4) == 1 ? 1 : 0;
    p.wide = ((f[8] & 0xF0) >> 4) == 1 ? 1 : 0;
    // Recorders use 0 to 2 (full, half, a quarter); anything else plays at
    // the full rate.
    const int b = (f[9] & 0xFE) >> 1;
    // Field 9 packs two values: 5 has audio (lowest bit) and b = 2, so the divisor is 4.
    p.divisor = b <= 2 ? 1 << b : 1;
    p.audio = f[9] & 1;
    return p;
}

std::string CaptionOf(uint32_t long_time) {
    media::LOCAL_DATE d;
    media::LOCAL_TIME t;
    media::LongToTime(long_time, &d, &t);
    char text[64];
    std::snprintf(text, sizeof text, "VEMA (R) %d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour,
                  t.minute, t.second);
    return text;
}

// The name stays in the destination's folder, and the window's batch finds leftovers by this same
// suffix.
std::string PartialNameOf(const std::string& destination) { return destination + kPartialSuffix; }

namespace {

// Declares the streams and writes the frames; the file is closed by the caller.
int WriteAvi(std::FILE* source, const StreamParams& params, AviWriter& avi, const ConvertHooks& hooks) {
    const uint32_t rate = params.ntsc ? 30 : 25;
    int audio = -1, video = -1, text = -1;
    if (params.audio) {
        AviStreamHeader h;
        h.fccType = FourCC("auds");
        h.fccHandler = FourCC("WAVE");
        h.dwScale = 1;
        h.dwRate = 8000;
        std::vector<uint8_t> fmt(20, 0);
        Put16(fmt, 0, 1);        // PCM
        Put16(fmt, 2, 1);        // mono
        Put32(fmt, 4, 8000);
        Put32(fmt, 8, 16000);
        Put16(fmt, 12, 2);
        Put16(fmt, 14, 16);
        if (!avi.AddStream(h, fmt, &audio)) return kAudioStreamFailed;
    }
    {
        AviStreamHeader h;
        h.fccType = FourCC("vids");
        h.fccHandler = FourCC("DIVX");
        // A frame lasts scale / rate seconds: divisor 2 at 25 gives 12.5 frames a second.
        h.dwScale = uint32_t(params.divisor);
        h.dwRate = rate;
        h.dwStart = 1;  // sample 0 is never written
        std::vector<uint8_t> fmt(40, 0);
        Put32(fmt, 0, 40);
        Put32(fmt, 4, params.wide ? 704 : 352);
        Put32(fmt, 8, params.ntsc ? 240 : 288);
        Put16(fmt, 12, 1);
        Put32(fmt, 16, FourCC("DIVX"));
        Put32(fmt, 20, kVideoBufferSize);
        if (!avi.AddStream(h, fmt, &video)) return kVideoStreamFailed;
    }
    {
        AviStreamHeader h;
        h.fccType = FourCC("txts");
        h.fccHandler = FourCC("DIVX");
        h.dwScale = uint32_t(params.divisor);
        h.dwRate = rate;
        // Same clock and start as the video, so a caption carries the number of its picture.
        h.dwStart = 1;
        std::vector<uint8_t> fmt(4, 0);
        Put32(fmt, 0, 4);
        if (!avi.AddStream(h, fmt, &text)) return kTextStreamFailed;
    }

    FileSource bytes(source);
    media::FrameReader reader(bytes);
    // Scratch the reader and decoder fill before anything reads it: left
    // uncleared, a short file costs no pass over them.
    const std::unique_ptr<uint8_t[]> payload(new uint8_t[kPayloadBytes]);
    const std::unique_ptr<int16_t[]> pcm(new int16_t[kPcmBytes / 2]);
    const std::unique_ptr<uint8_t[]> pcm_bytes(new uint8_t[kPcmBytes]);
    uint32_t video_sample = 0, audio_sample = 0, last_caption = 0;
    bool started = false, broke_down = false;
    uint32_t last_pump = hooks.now_ms ? hooks.now_ms() : 0;
    try {
        while (hooks.stop == nullptr || !*hooks.stop) {
            if (hooks.pump) {
                // Without a clock the interval always counts as over, and the pump runs before
                // each frame.
                const uint32_t now = hooks.now_ms ? hooks.now_ms() : last_pump + hooks.pump_interval_ms;
                // Unsigned subtraction holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
                // 32 ms.
                if (now - last_pump >= hooks.pump_interval_ms) {
                    last_pump = now;
                    hooks.pump();
                    if (hooks.stop != nullptr && *hooks.stop) break;
                }
            }
            media::FRAME_HEADER h;
            if (reader.Next(&h, nullptr, payload.get(), kPayloadBytes) != media::FrameReader::kFrame) break;
            // Nothing is written before the first type 0 frame, the kind marked as a key frame
            // below; earlier sound is dropped too.
            if (h.type == 0) started = true;
            if (!started || h.type > 3) continue;
            if (h.type == 3) {
                if (audio < 0) continue;
                const size_t n = h.length >= 4 ? h.length - 4u : 0u;
                bool ok = true;
                // Each byte past the first four stands for 4 bytes of PCM, so a block of up to
                // 4100 bytes fits the buffer; a longer one is not decoded.
                if (h.length >= 4 && 4 * n <= kPcmBytes) {
                    const size_t samples = media::AdpcmDecodeBlock(payload.get(), h.length, pcm.get(), kPcmBytes / 2,
                                                                   media::AdpcmIndexByte::kSigned);
                    for (size_t i = 0; i < samples; ++i) {
                        pcm_bytes[2 * i] = uint8_t(uint16_t(pcm[i]));
                        pcm_bytes[2 * i + 1] = uint8_t(uint16_t(pcm[i]) >> 8);
                    }
                    ok = avi.Write(audio, audio_sample, pcm_bytes.get(), uint32_t(samples * 2), 0);
                }
                // Counts undecoded blocks too: the next Write fills the gap with an empty chunk.
                ++audio_sample;
                if (!ok) break;
                continue;
            }
            ++video_sample;
            if (!avi.Write(video, video_sample, payload.get(), h.length, h.type == 0 ? kAviKeyFrame : 0)) break;
            // One caption per change of time: if pictures 1 to 25 share a second and 26 does not,
            // captions go to 1 and 26, with empty chunks between.
            if (h.time != last_caption) {
                const std::string caption = CaptionOf(h.time);
                if (!avi.Write(text, video_sample, reinterpret_cast<const uint8_t*>(caption.c_str()),
                               uint32_t(caption.size() + 1), kAviKeyFrame)) {
                    break;
                }
                last_caption = h.time;
            }
        }
    } catch (...) {
        broke_down = true;
    }
    if (broke_down && hooks.message) hooks.message("5");
    // A refused write or a stop also returns kConverted; ConvertStreamFile tells refused writes
    // apart by the writer's flags.
    return broke_down ? kException : kConverted;
}

}  // namespace

int ConvertStreamFile(const char* source, const char* destination, const ConvertHooks& hooks) {
    if (source == nullptr) return kNoSource;
    const StreamParams params = ParseStreamFileName(source);
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(source, "rb"));
    if (!in) return kSourceUnreadable;
    if (destination == nullptr) return kDestinationUncreatable;
    const std::string partial = PartialNameOf(destination);
    AviWriter avi;
    if (!avi.Create(partial)) return kDestinationUncreatable;
    avi.SetMaxFileSize(hooks.max_file_size);
    avi.SetWriteLimit(hooks.write_limit);
    const int result = WriteAvi(in.get(), params, avi, hooks);
    // Closed explicitly: finished() is settled only by Close, and the file has to be shut before
    // it is renamed.
    const bool closed = avi.Close();
    const bool streams_made = result == kConverted || result == kException;
    if (!streams_made || !avi.finished()) {
        base::RemoveFile(partial);
        return streams_made && result != kException ? kNothingWritten : result;
    }
    // Until here an existing destination was not touched.
    if (!base::ReplaceFileWith(partial, destination)) {
        base::RemoveFile(partial);
        return kDestinationUncreatable;
    }
    if (result == kException) return kException;
    // Both tests count: when only the index fails to go in, Close can finish over fewer chunks and
    // return true while write_failed() is set.
    if (!closed || avi.write_failed()) return kWriteFailed;
    return avi.limit_reached() ? kTooLarge : kConverted;
}

// Estimates a fifth above the source size, so 1000000 bytes need 1200000, plus room for decoded
// sound. Once the figure passes enough, reading stops, and the result then says only that enough
// will not do. -1 means the source cannot be read.
int64_t ConversionSpaceNeeded(const char* source, int64_t enough) {
    if (source == nullptr) return -1;
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(source, "rb"));
    if (!in) return -1;
#if defined(_WIN32)
    const int64_t size = _fseeki64(in.get(), 0, SEEK_END) == 0 ? _ftelli64(in.get()) : -1;
#else
    const int64_t size = fseeko(in.get(), 0, SEEK_END) == 0 ? int64_t(ftello(in.get())) : -1;
#endif
    if (size < 0) return -1;
    int64_t needed = size + size / 5;
    if (needed > enough || !ParseStreamFileName(source).audio) return needed;
    std::rewind(in.get());
    FileSource bytes(in.get());
    media::FrameReader reader(bytes);
    const std::unique_ptr<uint8_t[]> payload(new uint8_t[kPayloadBytes]);
    media::FRAME_HEADER h;
    while (needed <= enough && reader.Next(&h, nullptr, payload.get(), kPayloadBytes) == media::FrameReader::kFrame) {
        // Sound grows fourfold when decoded; counting the whole block errs slightly high.
        if (h.type == 3) needed += 4 * int64_t(h.length);
    }
    return needed;
}

}  // namespace converter
