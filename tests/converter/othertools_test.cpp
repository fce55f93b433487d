// AVI files made from the stream tool's recordings, opened by another
// program's demuxer and decoders (ffprobe and ffmpeg, run as processes).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "converter/convert.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"
#include "tests/support/files.h"
#include "tools/streamgen/channelstream.h"

namespace {

struct Output {
    std::string out;
    int status = -1;
};

// Runs a shell command; standard error goes to standard output.
Output Shell(const std::string& command) {
    Output o;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return o;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
    o.status = pclose(p);
    return o;
}

struct Case {
    const char* name;
    int width, height, fps;
    bool ntsc, wide, audio;
};

TEST(ConvertedFiles, PlayInOtherTools) {
    ASSERT_EQ(Shell("ffprobe -version >/dev/null").status, 0) << "ffprobe is missing (scripts/install-deps.sh)";
    const Case cases[] = {
        {"cif", 352, 288, 25, false, false, true},
        {"2cif", 704, 288, 25, false, true, false},
        {"ntsc-cif", 352, 240, 30, true, false, false},
        {"ntsc-2cif", 704, 240, 30, true, true, true},
    };
    testsupport::TempFolder temp("kx-avi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        streamgen::StreamConfig config;
        config.width = c.width;
        config.height = c.height;
        config.fps = c.fps;
        config.frames = uint64_t(c.fps) * 2;
        config.key_interval = c.fps;
        config.audio = true;  // the name decides whether the sound is taken
        config.index = true;
        config.file_header = true;
        config.host_name = "host";
        config.channel_name = "door";
        config.start_time = 100000;
        streamgen::ChannelStream stream(config);
        ASSERT_TRUE(stream.ok()) << stream.error();

        korvex::STREAMFILEHEADER header;
        uint8_t head[korvex::kStreamFileHeaderSize];
        korvex::EncodeStreamFileHeader(header, head);
        std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
        size_t video = 0, audio_samples = 0, seconds = 0;
        uint32_t last_time = 0;
        bool started = false;
        streamgen::StreamFrame f;
        while (stream.Next(&f)) {
            bytes.append(f.bytes.begin(), f.bytes.end());
            if (f.type == 0) started = true;
            if (!started) continue;
            if (f.type <= 2) {
                ++video;
                if (f.time != last_time) ++seconds;
                last_time = f.time;
            }
            if (f.type == 3) audio_samples += 2 * (f.bytes.size() - 16 - 4);
        }
        korvex::StreamFileInfo info;
        info.start = {2026, 1, 1, 12, 0, 0, 0};
        info.channel_number = 1;
        info.video_standard = c.ntsc ? 1 : 0;
        info.resolution = c.wide ? 1 : 0;
        info.audio = c.audio ? 1 : 0;
        info.frame_rate = 1;
        const std::string src = temp.File(korvex::FormatStreamFileName(info));
        const std::string avi = temp.File(std::string(c.name) + ".avi");
        ASSERT_TRUE(testsupport::WriteFile(src, bytes));
        ASSERT_EQ(converter::ConvertStreamFile(src.c_str(), avi.c_str()), 0);

        Output o = Shell("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + avi + "'");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, std::string(c.audio ? "audio\n" : "") + "video\nsubtitle\n");
        o = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                avi + "'");
        EXPECT_EQ(o.out, std::to_string(video) + "\n");
        o = Shell("ffprobe -v error -select_streams v:0 -read_intervals %+#1 -show_entries frame=key_frame,pts "
                "-of csv=p=0 '" + avi + "'");
        EXPECT_EQ(o.out, "1,1\n");
        o = Shell("ffprobe -v error -count_packets -select_streams s:0 -show_entries stream=nb_read_packets "
                "-of csv=p=0 '" + avi + "'");
        EXPECT_EQ(o.out, std::to_string(seconds) + "\n");
        if (c.audio) {
            o = Shell("ffmpeg -v error -i '" + avi + "' -map 0:a:0 -f s16le - | wc -c");
            EXPECT_EQ(o.out, std::to_string(audio_samples * 2) + "\n");
        }
    }
}

}  // namespace
