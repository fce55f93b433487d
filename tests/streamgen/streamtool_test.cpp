// Runs the stream tool itself, as the other tools' tests do.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "media/common/longtime.h"
#include "tests/streamgen/streamhelpers.h"
#include "tests/support/files.h"

namespace {

// Returns the tool's exit code, or -1 when it did not exit normally. The line goes through the
// shell, so a test can add a redirection, and the tool's error output is thrown away.
int RunTool(const std::string& args) {
    std::string cmd = std::string(STREAMTOOL_PATH) + " " + args + " 2>/dev/null";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using testsupport::ReadBytes;

// The folder is static, so one serves all tests in the process; each test uses a file name of its
// own in it.
std::string TempPath(const char* name) {
    static testsupport::TempFolder folder("streamtool");
    return folder.File(name);
}

TEST(StreamTool, WritesAParsableFile) {
    const std::string path = TempPath("a.mp4");
    ASSERT_EQ(RunTool("--seconds 2 --size ntsc-cif --channel 9 --start 2030-06-15T08:30:00 --index "
                  "--file-header 10.0.0.7:Lobby " + path),
              0);
    std::vector<uint8_t> bytes = ReadBytes(path);
    std::remove(path.c_str());
    uint64_t skipped = 0;
    std::vector<streamtest::ParsedFrame> frames = streamtest::ParseAll(bytes, &skipped);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(skipped, 0u);
    ASSERT_EQ(frames[0].header.type, media::kFrameFileHeader);
    std::string host, channel;
    ASSERT_TRUE(media::DecodeFileHeaderFrame(frames[0].payload.data(), frames[0].payload.size(),
                                             &host, &channel));
    EXPECT_EQ(host, "10.0.0.7");
    EXPECT_EQ(channel, "Lobby");

    const uint32_t start = media::TimeToLong({2030, 6, 15}, {8, 30, 0});
    int video = 0, keys = 0, audio = 0, index = 0;
    // Starts at 1 because the file header frame was checked above and is not held to the channel
    // and time checks here.
    for (size_t i = 1; i < frames.size(); ++i) {
        const media::FRAME_HEADER& h = frames[i].header;
        EXPECT_EQ(h.channel, 9);
        // Two seconds of stream carry two time values, the start second and the one after it.
        EXPECT_TRUE(h.time == start || h.time == start + 1) << h.time;
        video += media::IsVideoFrame(h.type);
        keys += h.type == media::kFrameKey;
        audio += h.type == media::kFrameAudio;
        index += h.type == media::kFrameIndex;
    }
    EXPECT_EQ(video, 60);  // NTSC: 30 frames/s
    // Video frames 0, 25 and 50 of the 60 are key frames.
    EXPECT_EQ(keys, 3);    // every 25 frames
    // That is 25 audio frames for each second, whatever the video rate.
    EXPECT_EQ(audio, 50);
    EXPECT_EQ(index, 1);
}

TEST(StreamTool, WritesToStandardOutput) {
    const std::string path = TempPath("b.mp4");
    // A single dash as the output name sends the stream to standard output, which the shell puts
    // in the file.
    ASSERT_EQ(RunTool("--frames 3 --no-audio - > " + path), 0);
    std::vector<uint8_t> bytes = ReadBytes(path);
    std::remove(path.c_str());
    uint64_t skipped = 0;
    EXPECT_EQ(streamtest::ParseAll(bytes, &skipped).size(), 3u);
}

TEST(StreamTool, WritesADownloadHeaderWithTheCardNumberFirst) {
    const std::string path = TempPath("d.mp4");
    ASSERT_EQ(RunTool("--frames 3 --no-audio --download-header 12345 " + path), 0);
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 256u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "VEMAMP4");
    // The length is given explicitly because the expected text ends in a zero byte, which a plain
    // C string would lose. The zero shows that the number ends after its five digits.
    EXPECT_EQ(std::string(bytes.begin() + 180, bytes.begin() + 186), std::string("12345\0", 6));
    // The frames begin right after the 256-byte header. Parsing from there with nothing skipped
    // shows that the header has exactly that length.
    const std::vector<uint8_t> frames(bytes.begin() + 256, bytes.end());
    uint64_t skipped = 0;
    EXPECT_EQ(streamtest::ParseAll(frames, &skipped).size(), 3u);
    EXPECT_EQ(skipped, 0u);
    // A full 20-byte number ends within its 21 bytes; a longer one is refused.
    ASSERT_EQ(RunTool("--frames 1 --download-header 12345678901234567890 " + path), 0);
    bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 256u);
    EXPECT_EQ(std::string(bytes.begin() + 180, bytes.begin() + 201), std::string("12345678901234567890\0", 21));
    EXPECT_NE(RunTool("--frames 1 --download-header 123456789012345678901 " + path), 0);
}

TEST(StreamTool, BadArgumentsFail) {
    const std::string path = TempPath("c.mp4");
    EXPECT_NE(RunTool("--size qcif " + path), 0);
    EXPECT_NE(RunTool("--fps 0 " + path), 0);
    EXPECT_NE(RunTool(""), 0);
    // The arguments are valid here; the run fails because the output's directory does not exist.
    EXPECT_NE(RunTool("--frames 2 /nonexistent-dir/x.mp4"), 0);
    // Asking for help counts as success, even without an output name.
    EXPECT_EQ(RunTool("--help"), 0);
}

}  // namespace
