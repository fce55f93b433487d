// The player panel's rules: state table, speed and volume texts, positions,
// the card number read from a stream file and the record's date texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/common/frame.h"
#include "recorder/records/streamfileheader.h"
#include "tests/support/files.h"
#include "viewer/core/panelcore.h"

namespace {

using namespace brenviker;

constexpr Enable O = Enable::kOff, I = Enable::kOn, K = Enable::kKeep;

// Compares each field of what EnablesOf returns with a row of the table. The recording flag is
// tried only while playing, where it turns two controls from on to off, pause and the track bar,
// and changes nothing else.
TEST(PanelCore, StateTable) {
    struct Case {
        PanelState state;
        bool recording;
        Enable play, pause, stop, jumps, camera, fullScreen, trackBar, sound, speeds, files;
        const char* playHint;
        const char* pauseHint;
        const char* lamp;
    };
    // The ten enables in a row follow the order of the fields in Case, so a new field must be put
    // at the same place in each row. A null hint or lamp text means the state leaves that text
    // alone.
    const Case cases[] = {
        {PanelState::kEmpty, false, O, O, O, O, O, O, O, O, O, O, nullptr, nullptr, "ID_PANEL_PLAYS"},
        {PanelState::kPlaying, false, O, I, I, I, I, I, I, I, I, K, nullptr, "IDD_CONTROL_PAUSE", "IDD_CONTROL_PLAY"},
        {PanelState::kPlaying, true, O, O, I, I, I, I, O, I, I, K, nullptr, "IDD_CONTROL_PAUSE", "IDD_CONTROL_PLAY"},
        {PanelState::kPaused, false, I, I, K, O, O, K, K, O, O, K, "IDD_CONTROL_STEP", "IDD_CONTROL_PLAY",
         "IDD_CONTROL_PAUSE"},
        {PanelState::kStopped, false, I, O, O, O, O, O, O, O, O, O, "IDD_CONTROL_PLAY", nullptr, "IDD_CONTROL_PLAY"},
        {PanelState::kEnded, false, O, K, O, K, K, K, K, K, K, K, nullptr, nullptr, nullptr},
    };
    // Building a std::string from a null pointer is undefined, so null gets a text of its own
    // first. Comparing strings also checks the characters, where EXPECT_EQ on two const char*
    // would compare addresses.
    auto text = [](const char* s) { return std::string(s ? s : "(unchanged)"); };
    for (const Case& c : cases) {
        // The number printed with a failure names the row: the state's value times ten, plus 1
        // when recording.
        SCOPED_TRACE(int(c.state) * 10 + int(c.recording));
        const StateEnables e = EnablesOf(c.state, c.recording);
        EXPECT_EQ(e.play, c.play);
        EXPECT_EQ(e.pause, c.pause);
        EXPECT_EQ(e.stop, c.stop);
        EXPECT_EQ(e.jumps, c.jumps);
        EXPECT_EQ(e.camera, c.camera);
        EXPECT_EQ(e.fullScreen, c.fullScreen);
        EXPECT_EQ(e.trackBar, c.trackBar);
        EXPECT_EQ(e.sound, c.sound);
        EXPECT_EQ(e.speeds, c.speeds);
        EXPECT_EQ(e.fileButtons, c.files);
        EXPECT_EQ(text(e.playHint), text(c.playHint));
        EXPECT_EQ(text(e.pauseHint), text(c.pauseHint));
        EXPECT_EQ(text(e.playLampText), text(c.lamp));
    }
}

TEST(PanelCore, SpeedTexts) {
    const char* expected[] = {"IDS_SPEED_NORMAL", "IDS_SPEED_TWICE", "IDS_SPEED_FOUR", "IDS_SPEED_HALF",
                              "IDS_SPEED_THALF"};
    // The loop is bounded by kSpeedCount, not by the size of the array, so a speed added there
    // needs its text added to expected as well.
    for (int i = 0; i < kSpeedCount; ++i) EXPECT_STREQ(SpeedTextId(i), expected[i]) << i;
}

TEST(PanelCore, VolumeStepsReachTheEndsWithTheirHints) {
    struct Case {
        int presses;
        int step;
        int volume;
        const char* hint;
    };
    // The numbers fix the start at -3000 and the step at 500: six steps up reach 0, fourteen down
    // reach -10000. The percentage is the distance from the bottom in hundreds, so -3500 is 6500
    // above it and reads 65%.
    const Case cases[] = {{0, 0, -3000, "70%"},        {6, kVolumeStep, 0, "100%"},
                          {14, -kVolumeStep, -10000, "0%"}, {1, -kVolumeStep, -3500, "65%"},
                          {1, kVolumeStep, -2500, "75%"}};
    for (const Case& c : cases) {
        int volume = kVolumeStart;
        // The sum is done here without any limit; the press counts are chosen to land exactly on
        // the ends.
        for (int i = 0; i < c.presses; ++i) volume += c.step;
        EXPECT_EQ(volume, c.volume);
        EXPECT_EQ(VolumeHint(volume), c.hint);
    }
    // -9950 lies half a percent above the bottom, and the fraction is dropped rather than rounded
    // up to 1%.
    EXPECT_EQ(VolumeHint(-9950), "0%") << "truncated";
}

// The text comes from the last six of fourteen digits, as hours, minutes and seconds. An empty
// text or one of thirteen digits gives an empty result, not a partial time.
TEST(PanelCore, PlayTimeText) {
    EXPECT_EQ(PlayTimeText("20260101120005"), "12  :  00  :  05");
    EXPECT_EQ(PlayTimeText("20261231235959"), "23  :  59  :  59");
    EXPECT_EQ(PlayTimeText(""), "");
    EXPECT_EQ(PlayTimeText("2026010112000"), "");
}

TEST(PanelCore, Positions) {
    struct Case {
        int64_t pos, length;
        int bar;
    };
    // A length of 0 gives -1 instead of a division by zero. The last case needs 64-bit arithmetic:
    // 2000000000 * 100 does not fit in 32 bits, and the quotient 95.2 is cut to 95.
    for (const Case& c : {Case{0, 1000, 0}, Case{500, 1000, 50}, Case{1000, 1000, 100}, Case{5, 0, -1},
                          Case{2000000000, 2100000000, 95}}) {
        EXPECT_EQ(TrackPosition(c.pos, c.length), c.bar) << c.pos << "/" << c.length;
    }
    // The bar position is a percentage of the width, cut downwards: 299 of 300 is 99.67 and gives
    // 99. A width of 0 gives 0.
    EXPECT_EQ(BarPositionAt(150, 300), 50);
    EXPECT_EQ(BarPositionAt(299, 300), 99);
    EXPECT_EQ(BarPositionAt(10, 0), 0);
    EXPECT_EQ(PositionOfBar(50, 2000000000), 1000000000);
    // A jump moves the position by 5000 either way. The result is not held at 0, so a caller has
    // to expect a negative target.
    EXPECT_EQ(JumpTarget(1000, 100000, true), 6000);
    EXPECT_EQ(JumpTarget(10000, 100000, false), 5000);
    EXPECT_EQ(JumpTarget(1000, 100000, false), -4000) << "a jump back near the start asks for a negative position";
}

TEST(PanelCore, ThePointUnderTheThumbsCentreGivesThePositionItShows) {
    // A channel from 8 to 292 and a thumb 11 wide: the centre travels from
    // 13 (0) to 13 + 273 (100).
    struct Case {
        // The thumb's half width is 11 / 2 = 5, so its centre starts at 8 + 5 = 13 and travels 292
        // - 8 - 11 = 273. Positions are rounded to the nearest: 136 of 273 is 49.8 and gives 50,
        // 27 of 273 is 9.9 and gives 10. Points beyond the travel are held at 0 or 100.
        int x, position;
    } cases[] = {{-40, 0}, {8, 0}, {13, 0}, {13 + 273 / 2, 50}, {13 + 273, 100}, {400, 100}, {13 + 273 / 10, 10}};
    for (const Case& c : cases) EXPECT_EQ(ChannelPositionAt(c.x, 8, 292, 11, 100), c.position) << c.x;
    EXPECT_EQ(ChannelPositionAt(50, 8, 8, 11, 100), 0) << "no channel";
}

TEST(PanelCore, OsdMaskBits) {
    EXPECT_EQ(OsdMask(true, true, true, true), 15);
    EXPECT_EQ(OsdMask(false, false, false, false), 0);
    // One flag at a time ties each argument to its bit; the all-on and all-off cases would still
    // pass with two arguments swapped.
    EXPECT_EQ(OsdMask(true, false, false, false), 1);
    EXPECT_EQ(OsdMask(false, true, false, false), 2);
    EXPECT_EQ(OsdMask(false, false, true, false), 4);
    EXPECT_EQ(OsdMask(false, false, false, true), 8);
}

TEST(PanelCore, CardNumberFromTheHeader) {
    testsupport::TempFolder dir("cardno");
    ASSERT_TRUE(dir.Ok());
    struct Case {
        std::string card;      // bytes at 180, 20 of them
        std::string expected;
    };
    const Case cases[] = {
        {std::string("12345") + std::string(15, '\0'), "12345"},
        {std::string(20, '7'), std::string(20, '7')},  // no zero within: ends at 20
        {std::string(20, '\0'), ""},
    };
    int n = 0;
    uint8_t blank[korvex::kStreamFileHeaderSize];
    // The encoder supplies a well-formed header to start from, so the cases differ only in the
    // card bytes laid over it.
    korvex::EncodeStreamFileHeader(korvex::STREAMFILEHEADER{}, blank);
    for (const Case& c : cases) {
        std::string bytes(reinterpret_cast<const char*>(blank), sizeof blank);
        // Exactly 20 bytes are copied whatever the card holds, so each card in the table must be
        // padded to 20.
        std::memcpy(&bytes[korvex::kHeaderCardOffset], c.card.data(), 20);
        // Only the card of twenty 7s can show a read that runs on, as a 21st character; in the
        // other rows a zero ends the number earlier.
        bytes[200] = '9';  // past the 20 bytes: never part of the number
        const std::string path = dir.File("f" + std::to_string(n++) + ".mp4");
        ASSERT_TRUE(testsupport::WriteFile(path, bytes));
        EXPECT_EQ(ReadCardNumber(path), c.expected);
    }
    // A header the download wrote, with its card number.
    korvex::STREAMFILEHEADER h;
    h.card_number = "12345";
    uint8_t header[korvex::kStreamFileHeaderSize];
    korvex::EncodeStreamFileHeader(h, header);
    const std::string written = dir.File("download.mp4");
    ASSERT_TRUE(testsupport::WriteFile(written, std::string(reinterpret_cast<char*>(header), sizeof header)));
    EXPECT_EQ(ReadCardNumber(written), "12345");
    // A file that starts with its first frame has no header to read: its
    // bytes at 180 are a picture's. A short header and a missing file neither.
    std::string frames;
    for (int i = 0; i < 3; ++i) {
        media::FRAME_HEADER f;
        f.channel = 2;
        f.time = 1000 + uint32_t(i);
        f.length = 100;
        uint8_t head[media::kFrameHeaderSize];
        media::EncodeFrameHeader(f, head);
        // The payload is made of digits, so picture bytes mistaken for a card would show up as a
        // number and not as an empty text.
        frames += std::string(reinterpret_cast<char*>(head), sizeof head) + std::string(100, '7');
    }
    ASSERT_TRUE(testsupport::WriteFile(dir.File("own.mp4"), frames));
    EXPECT_EQ(ReadCardNumber(dir.File("own.mp4")), "");
    // The first 200 bytes still hold the whole card field with 12345 in it, yet the answer is
    // empty: the header must be complete before any of it counts.
    ASSERT_TRUE(testsupport::WriteFile(dir.File("short.mp4"), std::string(reinterpret_cast<char*>(header), 200)));
    EXPECT_EQ(ReadCardNumber(dir.File("short.mp4")), "");
    EXPECT_EQ(ReadCardNumber(dir.File("missing.mp4")), "");
}

TEST(PanelCore, AFileTellsItsChannelByItsNameOrElseByItsFirstFrame) {
    testsupport::TempFolder dir("facts");
    ASSERT_TRUE(dir.Ok());
    std::string frames;
    media::FRAME_HEADER f;
    f.channel = 2;
    f.time = 1000;
    f.length = 100;
    uint8_t head[media::kFrameHeaderSize];
    media::EncodeFrameHeader(f, head);
    // Forty bytes of filler come before the frame, so its header has to be searched for and is not
    // at offset 0.
    frames = std::string(40, 'x') + std::string(reinterpret_cast<char*>(head), sizeof head) + std::string(100, '7');
    struct Case {
        const char* name;
        bool named;
        int channel;
    } cases[] = {{"20260101-120000-04000201.mp4", true, 3}, {"rec-00030001.mp4", false, 2}, {"x.mp4", false, 2}};
    // The three files have the same content, with channel 2 in the frame, so a different answer
    // can only come from the name. The first name yields 3 and wins over the frame; the other two
    // are not recognised and fall back to 2.
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::WriteFile(dir.File(c.name), frames));
        const FileFacts facts = ReadFileFacts(dir.File(c.name));
        EXPECT_EQ(facts.named, c.named) << c.name;
        EXPECT_EQ(facts.channel, c.channel) << c.name;
        EXPECT_EQ(facts.card, "") << c.name;
    }
    ASSERT_TRUE(testsupport::WriteFile(dir.File("noframes.mp4"), std::string(300, 'x')));
    // With neither a recognised name nor a frame, the channel is -1.
    EXPECT_EQ(ReadFileFacts(dir.File("noframes.mp4")).channel, -1);
}

TEST(PanelCore, DateTexts) {
    const quillon::InfoDate d{2026, 1, 9};
    const quillon::InfoTime t{7, 5, 0};
    // Month and day are written without leading zeros, while hours, minutes and seconds are padded
    // to two digits.
    EXPECT_EQ(InfoDateTimeText(d, t), "2026-1-9  07:05:00");
    EXPECT_EQ(InfoDateTimeText({2025, 12, 31}, {23, 59, 59}), "2025-12-31  23:59:59");
}

TEST(PanelCore, NameTables) {
    EXPECT_STREQ(QualityNameId(0), "IDS_QUALITY_LOW");
    EXPECT_STREQ(QualityNameId(4), "IDS_QUALITY_BEST");
    // An index outside the table on either side gives null, so a caller must check before using
    // the id as a text.
    EXPECT_EQ(QualityNameId(5), nullptr);
    EXPECT_EQ(QualityNameId(-1), nullptr);
    EXPECT_STREQ(RecordTypeNameId(2), "IDS_TYPE_TIME");
    EXPECT_EQ(RecordTypeNameId(3), nullptr);
    EXPECT_EQ(std::string(QualityBuiltIn(0)), "\xB2\xEE  ") << "poor, with two blanks";
    EXPECT_EQ(std::string(QualityBuiltIn(2)), "\xBA\xC3  ") << "good, with two blanks";
    EXPECT_EQ(std::string(RecordTypeBuiltIn(1)), "\xB8\xE6\xBE\xAF\xC2\xBC\xCF\xF1");
}

// The row's fields each get their room, the rest of the row is shared
// evenly among the gaps (odd pixels to the first ones), and a row whose
// rooms need more than it has keeps the least gap and says it does not fit.
TEST(PanelCore, RowPlaces) {
    struct Case {
        const char* name;
        std::vector<int> rooms;
        int left, right, minGap;
        std::vector<int> starts;
        bool fits;
    };
    // In the first row 100 - 60 leaves 40 for two gaps of 20, hence 0, 30 and 70. In the second
    // 103 - 60 leaves 43, split 22 and 21, hence 8, 40 and 81. With 67 pixels the starts are those
    // of 68, and the last field sticks out by one.
    const Case cases[] = {
        {"even share", {10, 20, 30}, 0, 100, 4, {0, 30, 70}, true},
        {"odd pixels to the first gaps", {10, 20, 30}, 8, 111, 4, {8, 40, 81}, true},
        {"exactly the least gaps", {10, 20, 30}, 0, 68, 4, {0, 14, 38}, true},
        {"one pixel short", {10, 20, 30}, 0, 67, 4, {0, 14, 38}, false},
        {"one field", {50}, 8, 100, 4, {8}, true},
        {"one field too wide", {120}, 8, 100, 4, {8}, false},
        {"no fields", {}, 8, 100, 4, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowPlaces p = PlaceRow(c.rooms, c.left, c.right, c.minGap);
        EXPECT_EQ(p.starts, c.starts);
        EXPECT_EQ(p.fits, c.fits);
        // back() on an empty vector is undefined, so the row without fields skips these checks.
        // The least gap is demanded even of rows that do not fit; the right edge only of those
        // that do.
        if (!p.starts.empty()) {
            for (size_t i = 0; i + 1 < p.starts.size(); ++i)
                EXPECT_GE(p.starts[i + 1] - (p.starts[i] + c.rooms[i]), c.minGap) << "gap after field " << i;
            if (c.fits) {
                EXPECT_LE(p.starts.back() + c.rooms.back(), c.right);
            }
        }
    }
}

TEST(PanelCore, HeaderNames) {
    using Names = std::vector<std::string>;
    // Two or more blanks part two names, and blanks at either end are dropped. A text of blanks
    // alone gives an empty list, not a list with an empty name.
    EXPECT_EQ(HeaderNames("CH    Start                   End      Type  Quality   Speed"),
              (Names{"CH", "Start", "End", "Type", "Quality", "Speed"}));
    EXPECT_EQ(HeaderNames("  Kan  Am Ende   Tempo "), (Names{"Kan", "Am Ende", "Tempo"})) << "one blank stays in a name";
    EXPECT_EQ(HeaderNames("Speed"), (Names{"Speed"}));
    EXPECT_EQ(HeaderNames("   "), Names{});
    EXPECT_EQ(HeaderNames(""), Names{});
}

// Each name starts at its field, or less than a blank past it, and never
// before; in a font of 6 pixels a letter and 3 a blank.
TEST(PanelCore, AlignedHeaderPutsEachNameOverItsField) {
    // The width is passed in as a function, so the test can use a made-up font with round numbers
    // and needs no window.
    auto width = [](const std::string& s) {
        int w = 0;
        for (char ch : s) w += ch == ' ' ? 3 : 6;
        return w;
    };
    const std::vector<std::string> names = {"CH", "Start", "Type"};
    const std::string text = AlignedHeader(names, {8, 40, 102}, width);
    EXPECT_EQ(text, "CH" + std::string(7, ' ') + "Start" + std::string(11, ' ') + "Type");
    // "CH" is 12 wide, 7 blanks bring it to 33 of the 32 wanted; "Start" ends
    // at 63, 11 blanks at 96 of 94.
    size_t at = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        at = text.find(names[i], at);
        ASSERT_NE(at, std::string::npos) << names[i];
        // The x of a name is the first start, 8, plus the width of all that stands before it: 41
        // for the second name and 104 for the third.
        const int x = 8 + width(text.substr(0, at));
        const int wanted = std::vector<int>{8, 40, 102}[i];
        EXPECT_GE(x, wanted) << names[i];
        // 3 is the width of a blank: a name further right than this could have done with one blank
        // less.
        EXPECT_LT(x, wanted + 3) << names[i];
    }
    // "CH" ends at 20, already past the 10 wanted for the next name, so the name moves right
    // instead of running into it.
    EXPECT_EQ(AlignedHeader({"CH", "Start"}, {8, 10}, width), "CH Start") << "a blank parts names that meet";
    // A name without a start of its own follows after two blanks, which is also the least that
    // HeaderNames splits at.
    EXPECT_EQ(AlignedHeader({"CH", "Start"}, {8}, width), "CH  Start") << "too few starts";
}

}  // namespace
