// streamtool: writes a stream file of test-picture video for players and tests.
#include <cstdio>
#include <string>
#include <vector>

#include "media/common/frame.h"
#include "recorder/records/streamfileheader.h"
#include "tools/streamgen/channelstream.h"
#include "tools/streamtool/options.h"

// Exit codes: 0 for success or help, 2 for bad arguments or an unusable configuration, 1 when
// opening, encoding or writing fails. The stream is checked before the output is opened, so a bad
// configuration doesn't truncate an existing file.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    streamtool::Options options;
    std::string error;
    if (!streamtool::ParseOptions(args, &options, &error)) {
        std::fprintf(stderr, "streamtool: %s\n%s", error.c_str(), streamtool::kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(streamtool::kUsage, stdout);
        return 0;
    }

    streamgen::ChannelStream stream(options.stream);
    if (!stream.ok()) {
        std::fprintf(stderr, "streamtool: %s\n", stream.error().c_str());
        return 2;
    }
    const bool to_stdout = options.out == "-";
    std::FILE* out = to_stdout ? stdout : std::fopen(options.out.c_str(), "wb");
    if (!out) {
        std::perror(("streamtool: " + options.out).c_str());
        return 1;
    }
    streamgen::StreamFrame frame;
    bool written = true;
    if (options.download_header) {
        korvex::STREAMFILEHEADER header;
        header.card_number = options.card_number;
        uint8_t bytes[korvex::kStreamFileHeaderSize];
        korvex::EncodeStreamFileHeader(header, bytes);
        written = std::fwrite(bytes, 1, sizeof bytes, out) == sizeof bytes;
    }
    uint32_t back_link = 0;
    while (written && stream.Next(&frame)) {
        // Pictures are still produced, because Next hands out all kinds of frames in one sequence;
        // they are only dropped here.
        if (options.no_video && media::IsVideoFrame(frame.type))
            continue;
        if (options.no_video) {
            // The frames left link back to the one before them.
            media::FRAME_HEADER h;
            media::DecodeFrameHeader(frame.bytes.data(), frame.bytes.size(), &h);
            // The first frame kept gets 0 and each later one the length field of the frame kept
            // before it. The header is rewritten in place, so the payload stays as it was.
            h.back_link = back_link;
            media::EncodeFrameHeader(h, frame.bytes.data());
            back_link = h.length;
        }
        written = std::fwrite(frame.bytes.data(), 1, frame.bytes.size(), out) == frame.bytes.size();
    }
    // Buffered bytes may reach the disk only now, so a full disk can first show up here. Standard
    // output is flushed but not closed.
    if (!to_stdout && std::fclose(out) != 0)
        written = false;
    else if (to_stdout && std::fflush(out) != 0)
        written = false;
    // Next returns false both at the end and on failure; ok() tells the two apart.
    if (!stream.ok()) {
        std::fprintf(stderr, "streamtool: %s\n", stream.error().c_str());
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "streamtool: writing %s failed\n", options.out.c_str());
        return 1;
    }
    return 0;
}
