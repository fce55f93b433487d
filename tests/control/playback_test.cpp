/*
 * Runs QuillonPlayback against a recording port and real files in temporary folders. A test writes
 * a stream file, opens it and compares the lines from Take with the engine calls it expects, in
 * order; Take empties the record, so a check sees just what came since the last one. Tests act as
 * the engine by calling the read and seek callbacks that OpenPlayer stored. Those callbacks and
 * StreamPosition take no playback object, so the open file is shared state, and a second open is
 * refused while one playback holds it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "control/core/playback.h"
#include "tests/control/fake_port.h"
#include "tests/control/stream_files.h"
#include "tests/support/files.h"

using namespace quillon;
using namespace quillon_test;
using Calls = std::vector<std::string>;

namespace {

// Folder and port are made anew for each test. A playback is a local of the test body and so is
// destroyed before the port it points to.
class PlaybackTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.File(name);
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and can't be used
        // in a function that returns a string.
        EXPECT_TRUE(testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }
    // An NTSC, 704-wide, quarter-rate file of channel 3 whose size is odd.
    std::string OddFile() {
        Bytes bytes = TimedFrames(1000, 5);
        // The frames come to 7580 bytes, so this byte sits at offset 7580 and makes the size 7581.
        // Tests below rely on both numbers.
        bytes.push_back(0x42);
        return Write("20261213-101112-03171704.mp4", bytes);
    }
    testsupport::TempFolder dir{"quillon"};
    FakePort port;
};

TEST_F(PlaybackTest, OpeningHandsTheFileToTheEngineAndRunsIt) {
    QuillonPlayback playback(&port);
    STREAM_FILE_INFO info;
    // The fill shows which fields the open writes: the reserved field must still hold it
    // afterwards, while the others must have real values.
    std::memset(&info, 0xCC, sizeof info);
    const std::string path = OddFile();
    ASSERT_EQ(playback.OpenStreamFile(path, &info), 1);
    // The open line carries rate, standard and resolution, the same 2, 1 and 1 that the info
    // reports below. The run command carries the file's length.
    EXPECT_EQ(port.Take(), (Calls{"open 2 1 1", "cmd 1 0 7581", "resize 1"}));
    EXPECT_EQ(playback.total_length(), 7581u);
    EXPECT_EQ(info.reserved, 0xCCCCCCCCu);
    EXPECT_EQ(info.channel, 2);
    EXPECT_EQ(info.video_standard, 1);
    EXPECT_EQ(info.quality, 1);
    EXPECT_EQ(info.resolution, 1);
    EXPECT_EQ(info.frame_rate, 2);
    EXPECT_EQ(info.audio, 0);
    EXPECT_TRUE(playback.HoldsStreamFile());

    EXPECT_EQ(playback.CloseStreamFile(), 0);
    // The player is stopped before it is closed; the list is compared in order, so swapping the
    // two fails here.
    EXPECT_EQ(port.Take(), (Calls{"cmd 1 1 0", "close 1"}));
    EXPECT_FALSE(playback.HoldsStreamFile());
    EXPECT_EQ(playback.player_index(), -1);
    // Closing again is no error and must not reach the engine, whose player is already gone.
    EXPECT_EQ(playback.CloseStreamFile(), 0);
    EXPECT_TRUE(port.Take().empty());

    // A missing file has to fail before the engine is asked for a player, hence the empty record.
    EXPECT_EQ(playback.OpenStreamFile(dir.File("missing.mp4"), nullptr), -1);
    EXPECT_TRUE(port.Take().empty());
}

TEST_F(PlaybackTest, EveryByteOfAnOddSizedFileIsDeliveredAndTheEndPostedOnce) {
    QuillonPlayback playback(&port);
    const std::string path = OddFile();
    ASSERT_EQ(playback.OpenStreamFile(path, nullptr), 1);
    std::string delivered;
    char buffer[2048];
    // With full reads, 7581 bytes make three buffers of 2048 and a rest of 1437, so the last piece
    // is both short and odd in length. A loss from rounding to whole buffers or even sizes would
    // show in the comparison below.
    for (int n; (n = port.callbacks.read(buffer, sizeof buffer)) > 0;) delivered.append(buffer, size_t(n));
    EXPECT_EQ(port.ends_posted, 1);
    // An engine may go on asking at the end. It gets 0 again, but no second end is posted.
    EXPECT_EQ(port.callbacks.read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port.ends_posted, 1);
    std::string file;
    ASSERT_TRUE(testsupport::ReadFile(path, file));
    EXPECT_EQ(delivered, file);
    EXPECT_EQ(QuillonPlayback::StreamPosition(), int64_t(file.size()));

    // A seek back delivers again from there.
    EXPECT_EQ(port.callbacks.seek(7580, 0), 0);
    EXPECT_EQ(port.callbacks.read(buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], 0x42);

    // Closed: nothing is read and nothing posted.
    playback.CloseStreamFile();
    // The port still holds the callbacks after the close, as an engine thread might, so they have
    // to answer calmly with no file behind them.
    EXPECT_EQ(port.callbacks.read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port.callbacks.seek(0, 0), 0);
    EXPECT_EQ(port.ends_posted, 1);
    EXPECT_EQ(QuillonPlayback::StreamPosition(), 0);

    // The next file opened gets its own end.
    ASSERT_EQ(playback.OpenStreamFile(path, nullptr), 1);
    while (port.callbacks.read(buffer, sizeof buffer) > 0) {
    }
    // The count is 2 over the whole test: whether the end was posted is remembered per open file
    // and starts afresh with a new one.
    EXPECT_EQ(port.ends_posted, 2);
}

TEST_F(PlaybackTest, ASecondOpenLeavesTheFileAnotherPlayerReads) {
    // A port of its own, so that a call or an end that went to the wrong player shows up here.
    FakePort other_port;
    QuillonPlayback first(&port);
    QuillonPlayback second(&other_port);
    const std::string path = OddFile();
    ASSERT_EQ(first.OpenStreamFile(path, nullptr), 1);
    char head[16];
    // Moves the shared read position to 16, which the read after the refused open has to continue
    // from.
    ASSERT_EQ(port.callbacks.read(head, 16), 16);
    STREAM_FILE_INFO info;
    std::memset(&info, 0x11, sizeof info);
    EXPECT_EQ(second.OpenStreamFile(Write("20261213-101112-01000000.mp4", TimedFrames(5, 2)), &info), -1);
    EXPECT_TRUE(other_port.Take().empty());
    // The fill is intact, so a refused open leaves the caller's info unwritten.
    EXPECT_EQ(info.channel, 0x11111111);
    // The playback holding the file is refused too: it has to close before it can open again, even
    // for the same path.
    EXPECT_EQ(first.OpenStreamFile(path, nullptr), -1);
    // The first player reads on where it was; its end goes to its own port.
    char next[4];
    ASSERT_EQ(port.callbacks.read(next, 4), 4);
    std::string file;
    ASSERT_TRUE(testsupport::ReadFile(path, file));
    EXPECT_EQ(std::string(next, 4), file.substr(16, 4));
    char rest[8192];
    while (port.callbacks.read(rest, sizeof rest) > 0) {
    }
    EXPECT_EQ(port.ends_posted, 1);
    EXPECT_EQ(other_port.ends_posted, 0);
    // Closing the second touches nothing of the first.
    second.CloseStreamFile();
    EXPECT_TRUE(first.HoldsStreamFile());
}

TEST_F(PlaybackTest, AFileTheEngineRefusedIsClosedAgain) {
    QuillonPlayback playback(&port);
    port.next_player = -1;
    const std::string path = OddFile();
    EXPECT_EQ(playback.OpenStreamFile(path, nullptr), -1);
    // Nothing follows the refused open: there is no player to run, resize or close.
    EXPECT_EQ(port.Take(), (Calls{"open 2 1 1"}));
    EXPECT_FALSE(playback.HoldsStreamFile());
    char buffer[16];
    // The callbacks were handed over before the engine refused, so they exist but must find no
    // file and post no end.
    EXPECT_EQ(port.callbacks.read(buffer, 16), 0);
    EXPECT_EQ(port.ends_posted, 0);
    port.next_player = 1;
    // Succeeds only if the refusal let go of the file, since a file still held would block this
    // open.
    EXPECT_EQ(playback.OpenStreamFile(path, nullptr), 1);
}

TEST_F(PlaybackTest, CommandsGoToThePlayerWithTheirArguments) {
    QuillonPlayback playback(&port);
    ASSERT_EQ(playback.OpenStreamFile(OddFile(), nullptr), 1);
    // Drops the lines made by opening, so that the first row sees its own calls alone.
    port.Take();
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
        Calls calls;
    };
    // Speeds 0 to 4 become the factors 1, 2, 4, -2 and -4, where a negative one means slower, and
    // numbers outside that range send nothing. The seek text 2000-01-02 03:04:05 is one day after
    // the start of 2000: 86400 + 10800 + 240 + 5 = 97445. It must be exactly 14 digits, so a blank
    // or a letter is refused before the engine is asked. A position before the start becomes 0,
    // and a text of 70 characters is cut to 63.
    const Case cases[] = {
        {"mute", [&] { return playback.ApplyMute(true); }, 0, {"cmd 1 10 -10000"}},
        {"sound", [&] { return playback.ApplyMute(false); }, 0, {"cmd 1 10 0"}},
        {"volume", [&] { return playback.ApplyVolume(-2500); }, 0, {"cmd 1 10 -2500"}},
        {"normal", [&] { return playback.ApplySpeed(0); }, 0, {"cmd 1 4 1"}},
        {"double", [&] { return playback.ApplySpeed(1); }, 0, {"cmd 1 4 2"}},
        {"fourfold", [&] { return playback.ApplySpeed(2); }, 0, {"cmd 1 4 4"}},
        {"half", [&] { return playback.ApplySpeed(3); }, 0, {"cmd 1 4 -2"}},
        {"quarter", [&] { return playback.ApplySpeed(4); }, 0, {"cmd 1 4 -4"}},
        {"speed -1", [&] { return playback.ApplySpeed(-1); }, -1, {}},
        {"speed 5", [&] { return playback.ApplySpeed(5); }, -1, {}},
        {"pause", [&] { return playback.PausePlayer(); }, 0, {"cmd 1 2 0"}},
        {"stop", [&] { return playback.StopPlayer(); }, 0, {"cmd 1 1 0"}},
        {"step", [&] { return playback.StepPlayer(); }, 0, {"cmd 1 13 0"}},
        {"resume", [&] { return playback.ResumePlayer(); }, 0, {"cmd 1 0 7581"}},
        {"jump", [&] { return playback.JumpToPosition(4096); }, 0, {"cmd 1 3 4096"}},
        {"jump before the start", [&] { return playback.JumpToPosition(-3000); }, 0, {"cmd 1 3 0"}},
        {"seek long", [&] { return playback.SeekToLongTime(77); }, 0, {"seek 1 77"}},
        {"seek text", [&] { return playback.SeekToTimeText("20000102030405"); }, 0, {"seek 1 97445"}},
        {"13 digits", [&] { return playback.SeekToTimeText("2000010203040"); }, -1, {}},
        {"a blank", [&] { return playback.SeekToTimeText("2000010203 405"); }, -1, {}},
        {"15 digits", [&] { return playback.SeekToTimeText("200001020304050"); }, -1, {}},
        {"letters", [&] { return playback.SeekToTimeText("2000010203040x"); }, -1, {}},
        {"full screen", [&] { return playback.ApplyFullScreen(true); }, 0, {"full 1 1"}},
        {"window", [&] { return playback.ApplyFullScreen(false); }, 0, {"full 1 0"}},
        {"resize", [&] { return playback.ResizeVideo(); }, 1, {"resize 1"}},
        {"text B", [&] { return playback.ApplyOsdText(std::string(70, 'x')); }, 0,
         {"text 1 131 " + std::string(63, 'x')}},
        {"finish without a clip", [&] { return playback.FinishClipRecord(); }, 0, {"cmd 1 101 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.result);
        // Taking the record in each round keeps a row's calls out of the next one's comparison.
        EXPECT_EQ(port.Take(), c.calls);
    }
}

TEST_F(PlaybackTest, OnPictureTextsAreTheHeaderTextsCutFor130) {
    Bytes bytes = HeaderFrame(std::string(50, 'h'), std::string(40, 'n'));
    Add(&bytes, TimedFrames(3, 3));
    QuillonPlayback playback(&port);
    ASSERT_EQ(playback.OpenStreamFile(Write("o.mp4", bytes), nullptr), 1);
    port.Take();
    EXPECT_EQ(playback.ApplyOsd(5), 0);
    // The joined text is cut and not its parts: 50 letters, a blank and 12 of the 40 name letters
    // make 63 characters. The text must be sent before the command that follows it.
    EXPECT_EQ(port.Take(), (Calls{"text 1 130 " + std::string(50, 'h') + " " + std::string(12, 'n'), "cmd 1 12 5"}));
}

TEST_F(PlaybackTest, PlayTimeIsFormattedByTheEnginesClock) {
    QuillonPlayback playback(&port);
    // The count starts at 2000-01-01. The year 2000 is a leap year, so 366 days lead to the first
    // day of 2001, and 62 seconds carry over into one minute and two seconds.
    port.play_time = 86400 * 366 + 3600 * 13 + 62;  // 2001-01-01 13:01:02
    EXPECT_EQ(playback.QueryPlayTime(), port.play_time);
    EXPECT_EQ(playback.FormatPlayTime(), "20010101130102");
}

TEST_F(PlaybackTest, SnapshotsGoToTheFileOrATimeNamedFileInTheFolder) {
    QuillonPlayback playback(&port);
    ASSERT_EQ(playback.OpenStreamFile(OddFile(), nullptr), 1);
    port.Take();
    EXPECT_EQ(playback.TakeSnapshot(dir.File("shot.bmp")), 0);
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(dir.File("shot.bmp"), bytes));
    EXPECT_EQ(bytes, "BMpicture");

    testsupport::TempFolder shots{"shots"};
    std::string folder = shots.Path();
    // Drops the separator at the end, so the folder has to be recognised by what is on disk and
    // not by how its path ends.
    folder.pop_back();
    EXPECT_EQ(playback.TakeSnapshot(folder), 0);
    // The name comes from the port's fixed clock, 2026-12-13 21:05:09, with one-digit parts padded
    // to two.
    EXPECT_EQ(testsupport::FilesIn(shots.Path()), (std::vector<std::string>{"20261213-210509.bmp"}));

    // A missing folder is a failure and must not be created on the way.
    EXPECT_EQ(playback.TakeSnapshot(dir.File("nofolder/shot.bmp")), -1);
    EXPECT_FALSE(testsupport::Exists(dir.File("nofolder")));

    // The engine took no picture: no empty file is left behind.
    port.snapshot_result = -2;
    // The engine's own -2 is turned into -1 for the caller. By then the output file was already
    // created, so it has to be dropped and not just closed.
    EXPECT_EQ(playback.TakeSnapshot(dir.File("none.bmp")), -1);
    EXPECT_FALSE(testsupport::Exists(dir.File("none.bmp")));
    EXPECT_EQ(port.open_files, 0);
}

TEST_F(PlaybackTest, ASnapshotNeverTakesAFileItDidNotMake) {
    QuillonPlayback playback(&port);
    ASSERT_EQ(playback.OpenStreamFile(OddFile(), nullptr), 1);
    testsupport::TempFolder shots{"shots"};
    std::string folder = shots.Path();
    folder.pop_back();
    const std::string kept = "the user's own bytes";
    struct Case {
        const char* name;
        bool untrusted;
        bool exists;
        int snapshot;  // what the engine answers
        int result;
        const char* after;  // the file's bytes afterwards, nullptr for none
    } cases[] = {
        {"notes.txt", true, true, 0, -1, "the user's own bytes"},
        {"old.bmp", true, true, 0, -1, "the user's own bytes"},
        {"new.txt", true, false, 0, -1, nullptr},
        {"new.bmp", true, false, 0, 0, "BMpicture"},
        {"NEW2.BMP", true, false, 0, 0, "BMpicture"},
        {"none.bmp", true, false, -2, -1, nullptr},
        {"kept.bmp", false, true, -2, -1, ""},
        {"made.bmp", false, false, -2, -1, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = shots.File(c.name);
        if (c.exists) {
            ASSERT_TRUE(testsupport::WriteFile(path, kept));
        }
        port.snapshot_result = c.snapshot;
        EXPECT_EQ(playback.TakeSnapshot(path, c.untrusted), c.result) << c.name;
        std::string bytes;
        if (c.after == nullptr) {
            EXPECT_FALSE(testsupport::Exists(path)) << c.name;
        } else {
            ASSERT_TRUE(testsupport::ReadFile(path, bytes)) << c.name;
            EXPECT_EQ(bytes, c.after) << c.name;
        }
    }
    // A folder gets a new time-named picture, never one over an old file of that name.
    port.snapshot_result = 0;
    // The clock stands still, so the picture's name is known in advance and can be occupied before
    // the snapshot is taken.
    ASSERT_TRUE(testsupport::WriteFile(shots.File("20261213-210509.bmp"), kept));
    EXPECT_EQ(playback.TakeSnapshot(folder, true), -1);
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(shots.File("20261213-210509.bmp"), bytes));
    EXPECT_EQ(bytes, kept);
    EXPECT_EQ(port.open_files, 0);
}

TEST_F(PlaybackTest, AClipOpenedAgainGivesBackItsTextsAndStart) {
    // The blank before Channel4 is deliberate: it has to come back from the clip unchanged and not
    // trimmed.
    Bytes bytes = HeaderFrame("dvr-7", " Channel4");
    Add(&bytes, TimedFrames(500, 3));
    QuillonPlayback playback(&port);
    STREAM_FILE_INFO info{};
    ASSERT_EQ(playback.OpenStreamFile(Write("20261213-101112-04170001.mp4", bytes), &info), 1);
    port.Take();
    // 501 seconds are 8 minutes and 21 seconds, which gives the 000821 in the clip's name below.
    port.play_time = 501;
    EXPECT_EQ(playback.StartClipRecord(dir.Path(), info), 0);
    EXPECT_TRUE(playback.clip_open());
    EXPECT_EQ(port.Take(), (Calls{"cmd 1 140 0", "record 1 dvr-7| Channel4"}));
    // This start fails while the first clip is open. The finish below must still succeed, and
    // open_files must be 0 after it, so the failed start may not leave a handle behind.
    EXPECT_EQ(playback.StartClipRecord(dir.File("missing") + "/", info), -1);
    port.Take();
    EXPECT_EQ(playback.FinishClipRecord(), 0);
    EXPECT_FALSE(playback.clip_open());
    EXPECT_EQ(port.open_files, 0);
    // The source has to be closed before the clip can be opened below, as one file at a time can
    // be held.
    playback.CloseStreamFile();

    // What the engine would have appended: the frames after the header.
    const std::string clip = dir.File("20000101-000821-04160001.mp4");
    // The fake writes just the header frame, so the test adds frames timed from 501 on. Without
    // them the clip would have no times to read back.
    Bytes frames = TimedFrames(501, 3);
    std::string written;
    ASSERT_TRUE(testsupport::ReadFile(clip, written));
    written.append(frames.begin(), frames.end());
    ASSERT_TRUE(testsupport::WriteFile(clip, written));

    QuillonPlayback again(&port);
    STREAM_FILE_INFO back{};
    ASSERT_EQ(again.OpenStreamFile(clip, &back), 1);
    EXPECT_STREQ(again.texts().host, "dvr-7");
    EXPECT_STREQ(again.texts().name, " Channel4");
    EXPECT_EQ(back.start_time.minute, 8);
    EXPECT_EQ(back.start_time.second, 22);  // the second window's frame
    // Three frames from 501 on end at 503, which is 8 minutes and 23 seconds.
    EXPECT_EQ(back.end_time.second, 23);
    EXPECT_EQ(back.channel, 3);
    EXPECT_EQ(back.video_standard, 1);
    EXPECT_EQ(back.record_type, 0);
}

TEST_F(PlaybackTest, AClipIntoAFullFolderIsRefusedAndLeavesNoFile) {
    QuillonPlayback playback(&port);
    STREAM_FILE_INFO info{};
    ASSERT_EQ(playback.OpenStreamFile(Write("20261213-101112-04170001.mp4", TimedFrames(500, 3)), &info), 1);
    testsupport::TempFolder clips{"quillon"};
    port.Take();
    port.play_time = 501;
    port.folder_full = true;
    // The fake answers 0 to the record call even with a full folder, so this refusal has to come
    // from noticing that the file stayed empty.
    EXPECT_EQ(playback.StartClipRecord(clips.Path(), info), -1);
    // Both texts are empty because this file has no header frame. The last command ends the
    // recording that the engine believes it has started.
    EXPECT_EQ(port.Take(), (Calls{"cmd 1 140 0", "record 1 |", "cmd 1 101 0"})) << "the engine's clip ended";
    EXPECT_FALSE(playback.clip_open());
    EXPECT_EQ(port.open_files, 0);
    EXPECT_TRUE(testsupport::FilesIn(clips.Path()).empty()) << "no empty clip";
    playback.CloseStreamFile();
}

TEST_F(PlaybackTest, JumpsReachPastFourGigabytesAndNotBeforeTheStart) {
    QuillonPlayback playback(&port);
    ASSERT_EQ(playback.OpenStreamFile(Write("20261213-101112-04170001.mp4", TimedFrames(500, 3)), nullptr), 1);
    port.Take();
    // This is 5368709127, more than 32 bits can hold. Cut to its low 32 bits it would be
    // 1073741831, a valid-looking but wrong place in the file.
    const int64_t beyond = (int64_t(5) << 30) + 7;
    // Where a pointer has 32 bits, the position is held at the largest unsigned value. The port
    // notes its argument as a signed number, so that value is expected as "-1".
    const std::string want = sizeof(intptr_t) == 8 ? std::to_string(beyond) : std::to_string(intptr_t(UINTPTR_MAX));
    EXPECT_EQ(playback.JumpToPosition(beyond), 0);
    EXPECT_EQ(playback.JumpToPosition(-5), 0);
    EXPECT_EQ(port.Take(), (Calls{"cmd 1 3 " + want, "cmd 1 3 0"}));
    playback.CloseStreamFile();
}

TEST(StreamFileSize, SizeOrMinusOne) {
    testsupport::TempFolder dir{"quillon"};
    ASSERT_TRUE(testsupport::WriteFile(dir.File("a"), std::string(12345, 'a')));
    EXPECT_EQ(StreamFileSize(dir.File("a")), 12345);
    // A missing file gives -1 and not 0, so a caller has to check the sign before using the size.
    EXPECT_EQ(StreamFileSize(dir.File("b")), -1);
}

}  // namespace
