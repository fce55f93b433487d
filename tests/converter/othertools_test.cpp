// AVI files made from the stream tool's recordings, opened by another
// program's demuxer and decoders (ffprobe and ffmpeg, run as processes).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "converter/convert.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"
#include "tests/converter/riffwalk.h"
#include "tests/support/files.h"
#include "tools/streamgen/channelstream.h"

namespace {

// status is what pclose gives, a wait status and not a plain exit code, so only the comparison
// with 0 is used. It stays -1 when the shell could not be started.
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
    // Closed only after the output has been read to its end, so the command cannot block on a full
    // pipe while it is being waited for.
    o.status = pclose(p);
    return o;
}

// The size and rate go to the stream generator, while the three flags go into the file name the
// converter reads. Both have to describe the same picture: ntsc goes with 240 lines and 30 frames,
// wide with 704 columns.
struct Case {
    const char* name;
    int width, height, fps;
    bool ntsc, wide, audio;
};

// Makes a recording for each picture format, converts it and compares what the other program finds
// with counts taken from the generated frames.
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
        // Two seconds of pictures with a key frame at the start of each second.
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
        // The counts the other program has to arrive at, kept by the converter's own rule that
        // nothing before the first key frame is used. The bytes of the earlier frames are written
        // to the file all the same.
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
                // A picture with a new time gets a caption. last_time begins at 0 and the
                // recording at 100000, so the first picture counts too.
                if (f.time != last_time) ++seconds;
                last_time = f.time;
            }
            // Without the 16-byte frame header and the block's 4-byte header, each byte holds two
            // samples: a payload of 164 bytes gives 320.
            if (f.type == 3) audio_samples += 2 * (f.bytes.size() - 16 - 4);
        }
        korvex::StreamFileInfo info;
        info.start = {2026, 1, 1, 12, 0, 0, 0};
        info.channel_number = 1;
        info.video_standard = c.ntsc ? 1 : 0;
        info.resolution = c.wide ? 1 : 0;
        info.audio = c.audio ? 1 : 0;
        info.frame_rate = 1;
        // The converter takes standard, width and sound from this name and not from the stream, so
        // the name must be formed from the same case as the pictures.
        const std::string src = temp.File(korvex::FormatStreamFileName(info));
        const std::string avi = temp.File(std::string(c.name) + ".avi");
        ASSERT_TRUE(testsupport::WriteFile(src, bytes));
        ASSERT_EQ(converter::ConvertStreamFile(src.c_str(), avi.c_str()), 0);

        Output o = Shell("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + avi + "'");
        EXPECT_EQ(o.status, 0);
        // One line for each stream in file order. The sound comes first when there is any, and
        // captions are reported as subtitles.
        EXPECT_EQ(o.out, std::string(c.audio ? "audio\n" : "") + "video\nsubtitle\n");
        // Counting frames makes the program decode the whole picture stream, so a damaged picture
        // would show here and not only a wrong header.
        o = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                avi + "'");
        EXPECT_EQ(o.out, std::to_string(video) + "\n");
        o = Shell("ffprobe -v error -select_streams v:0 -read_intervals %+#1 -show_entries frame=key_frame,pts "
                "-of csv=p=0 '" + avi + "'");
        // The first picture is a key frame with time stamp 1 and not 0, because the picture
        // stream's header gives 1 as its start.
        EXPECT_EQ(o.out, "1,1\n");
        o = Shell("ffprobe -v error -count_packets -select_streams s:0 -show_entries stream=nb_read_packets "
                "-of csv=p=0 '" + avi + "'");
        // Only captions with text are expected as packets; the empty chunks that keep the
        // numbering are not.
        EXPECT_EQ(o.out, std::to_string(seconds) + "\n");
        if (c.audio) {
            // Decodes the sound to raw 16-bit samples and counts the bytes, two for each sample.
            // The pipe's status is that of wc, so the byte count alone is checked.
            o = Shell("ffmpeg -v error -i '" + avi + "' -map 0:a:0 -f s16le - | wc -c");
            EXPECT_EQ(o.out, std::to_string(audio_samples * 2) + "\n");
        }
    }
}

// A CIF recording with sound, `seconds` long, under a name that takes the
// sound; *largest gets its largest frame payload.
std::string RecordingWithSound(const testsupport::TempFolder& temp, int seconds, size_t* largest = nullptr) {
    streamgen::StreamConfig config;
    config.width = 352;
    config.height = 288;
    config.fps = 25;
    config.frames = uint64_t(config.fps) * uint64_t(seconds);
    config.key_interval = 25;
    config.audio = true;
    config.host_name = "host";
    config.channel_name = "door";
    config.start_time = 100000;
    streamgen::ChannelStream stream(config);
    EXPECT_TRUE(stream.ok()) << stream.error();
    std::string bytes;
    streamgen::StreamFrame f;
    size_t most = 0;
    while (stream.Next(&f)) {
        bytes.append(f.bytes.begin(), f.bytes.end());
        // The payload without its 16-byte header. Callers use the largest one to bound how much
        // room a single chunk can need.
        most = std::max(most, f.bytes.size() - 16);
    }
    if (largest != nullptr) *largest = most;
    korvex::StreamFileInfo info;
    info.start = {2026, 1, 1, 12, 0, 0, 0};
    info.channel_number = 1;
    info.audio = 1;
    const std::string path = temp.File(korvex::FormatStreamFileName(info));
    EXPECT_TRUE(testsupport::WriteFile(path, bytes));
    return path;
}

// Converts in a child process whose files the system caps at `cap` bytes, as
// a full disk would; the child's result is its exit status.
int ConvertUnderFileSizeCap(const std::string& src, const std::string& avi, rlim_t cap) {
    // The cap is set in a child because it holds for a whole process and, once lowered, would also
    // hit the files the test writes afterwards.
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        // The converter's results are 0 or negative and an exit status is not, so the sign is
        // turned here and turned back by the parent: -7 travels as 7. _exit leaves without running
        // the exit handlers copied from the test program.
        _exit(-converter::ConvertStreamFile(src.c_str(), avi.c_str()));
    }
    int status = 0;
    // 1 stands for a child that could not be started, could not be waited for or was ended by a
    // signal. No result of the converter is positive, so the two cannot be mixed up.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 1;
    return -WEXITSTATUS(status);
}

// Stops the same conversion at three sizes, each time once by a real failed write and once by the
// write_limit hook. Both ways must leave a playable file whose headers and index match the chunks
// it kept.
TEST(ConvertedFiles, AFileTheDiskStopsIsFinishedOverWhatItHolds) {
    ASSERT_EQ(Shell("ffprobe -version >/dev/null").status, 0) << "ffprobe is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp("kx-avi-cap");
    size_t largest = 0;
    const std::string src = RecordingWithSound(temp, 8, &largest);
    const std::string avi = temp.File("capped.avi");
    // Eight seconds of recording need more than the largest cap, so each run is expected to end
    // with kWriteFailed.
    for (uint64_t cap : {60 * 1024, 100 * 1024, 150 * 1024}) {
        for (bool by_system : {true, false}) {
            SCOPED_TRACE(std::to_string(cap) + (by_system ? " capped by the system" : " write limit"));
            if (by_system) {
                EXPECT_EQ(ConvertUnderFileSizeCap(src, avi, cap), converter::kWriteFailed);
            } else {
                converter::ConvertHooks hooks;
                hooks.write_limit = cap;
                EXPECT_EQ(converter::ConvertStreamFile(src.c_str(), avi.c_str(), hooks), converter::kWriteFailed);
            }
            const std::vector<uint8_t> bytes = testsupport::ReadBytes(avi);
            EXPECT_LE(bytes.size(), cap);
            // Within what fits: the chunk after the last one kept, with its
            // header, padding and index entry, would not have.
            EXPECT_GT(bytes.size() + largest + 8 + 1 + 16, cap);
            const riffwalk::Avi read = riffwalk::Read(avi);
            EXPECT_EQ(read.error, "");
            EXPECT_TRUE(read.riff_size_matches);
            ASSERT_EQ(read.index.size(), read.chunks.size());
            size_t pictures = 0, sounds = 0;
            for (const riffwalk::Chunk& c : read.chunks) {
                // Only pictures with data are counted, since an empty chunk gives the decoder no
                // frame. This count is compared with the other program's at the end.
                pictures += c.id == "01dc" && !c.data.empty() ? 1 : 0;
                sounds += c.id == "00wb" ? 1 : 0;
            }
            EXPECT_GT(pictures, 0u);
            EXPECT_GT(sounds, 0u);
            // The headers tell the lengths of what is there.
            ASSERT_EQ(read.streams.size(), 3u);
            EXPECT_EQ(riffwalk::U32(read.streams[0].strh, 32), sounds);
            // The main header and the picture stream's header each hold the number of pictures,
            // and both must be brought down to what was kept.
            EXPECT_EQ(riffwalk::U32(read.avih, 16), riffwalk::U32(read.streams[1].strh, 32));

            Output o = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                             "-of csv=p=0 '" + avi + "'");
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.out, std::to_string(pictures) + "\n");
        }
    }
}

// A sound frame grows several times over: 16 + 164 = 180 bytes in the source become 8 + 640 bytes
// of chunk and 16 of index, 664 in all. The estimate has to follow that growth, or a disk could
// fill up halfway through.
TEST(ConvertedFiles, TheSpaceCheckCountsTheSoundsGrowth) {
    testsupport::TempFolder temp("kx-avi-space");
    const std::string src = RecordingWithSound(temp, 6);
    const std::string avi = temp.File("out.avi");
    ASSERT_EQ(converter::ConvertStreamFile(src.c_str(), avi.c_str()), 0);
    const int64_t source = int64_t(testsupport::ReadBytes(src).size());
    const int64_t made = int64_t(testsupport::ReadBytes(avi).size());
    // A fifth more than the source is not enough once the sound becomes PCM.
    ASSERT_GT(made, source + source / 5);
    // Compared with a real conversion of the same file, so the estimate may be too high but not
    // too low.
    EXPECT_GE(converter::ConversionSpaceNeeded(src.c_str()), made);
    // Counting may stop once the need is past the room there is.
    const int64_t room = source + source / 5;
    // With a room given, the result may stop short of the full need. It only has to be larger than
    // the room, which is enough to refuse the conversion.
    EXPECT_GT(converter::ConversionSpaceNeeded(src.c_str(), room), room);

    // Without the sound the fifth suffices and is what is asked for.
    const std::string quiet = temp.File("20260101-120000-01000000.mp4");
    const std::vector<uint8_t> recording = testsupport::ReadBytes(src);
    ASSERT_TRUE(testsupport::WriteFile(quiet, std::string(recording.begin(), recording.end())));
    EXPECT_EQ(converter::ConversionSpaceNeeded(quiet.c_str()), source + source / 5);
    // A source that cannot be read gives -1, which no real need can be.
    EXPECT_EQ(converter::ConversionSpaceNeeded(temp.File("missing.mp4").c_str()), -1);
}

}  // namespace
