// Dorrak's values without windows: records read at their offsets, pane and
// cell texts, sorting, the device list's entries and the sliders' numbers.
#include <gtest/gtest.h>

#include <cstring>

#include "usbreader/core/copy.h"
#include "usbreader/core/records.h"
#include "usbreader/core/texts.h"
#include "tests/support/hex.h"

namespace {

using namespace dorrak;
using testsupport::HexBytes;

// The readers take a bare pointer and no length, so each hex text must supply a whole record.
// Numbers are little-endian, and the eight bytes that open each record are not checked here.
TEST(DorrakRecords, FieldsAtTheirOffsets) {
    // The session count is at offset 8, the used sectors at 12, the total at 20 and the sector
    // size at 24. Bytes 40 42 0f 00 read as 0x000F4240, which is 1000000. A total of 0x80000000
    // would turn negative if it were read as signed.
    const std::vector<uint8_t> disk = HexBytes(
        "00 00 00 00 00 00 00 00  03 00 00 00  40 42 0f 00  00 00 00 00  00 00 00 80  00 02 00 00");
    const DiskInfo d = ReadDisk(disk.data());
    EXPECT_EQ(d.sessions, 3);
    EXPECT_EQ(d.used_sectors, 1000000u);
    EXPECT_EQ(d.total_sectors, 0x80000000u);
    EXPECT_EQ(d.sector_size, 512u);

    // A time takes eight bytes: a two-byte year, then month, day, hour, minute and second in one
    // byte each, then one byte that must not reach the text. So e9 07 0c 1f 17 3b 3a is 2025-12-31
    // 23:59:58, and the ff after the other two times changes nothing.
    const std::vector<uint8_t> session = HexBytes(
        "00 00 00 00 00 00 00 00  e9 07 0c 1f 17 3b 3a 00  ea 07 01 02 03 04 05 ff  ea 07 01 02 0d 0e 0f ff"
        " 00 00 00 00 00 00 00 00  07 00 00 00  00 01 00 00");
    const SessionInfo s = ReadSession(session.data());
    EXPECT_EQ(DateTimeText(s.backup), "2025-12-31 23:59:58");
    EXPECT_EQ(DateTimeText(s.begin), "2026-01-02 03:04:05");
    EXPECT_EQ(DateTimeText(s.end), "2026-01-02 13:14:15");
    EXPECT_EQ(s.file_count, 7u);
    EXPECT_EQ(s.sectors, 256u);

    // Standard and resolution are 16-bit fields at offsets 40 and 42, unlike the 32-bit codes
    // around them. Reading either as 32 bits would give 0x10001 or 0x20001 instead of 1.
    const std::vector<uint8_t> file = HexBytes(
        "00 00 00 00 00 00 00 00  ea 07 01 02  03 04 05 ff  ea 07 01 02 0d 0e 0f 00"
        " 0c 00 00 00  03 00 00 00  04 00 00 00  01 00 00 00  01 00  01 00  02 00 00 00  80 96 98 00");
    const FileInfo f = ReadFile(file.data());
    EXPECT_EQ(DateTimeText(f.start), "2026-01-02 03:04:05");
    EXPECT_EQ(PanelDateTimeText(f.end), "2026-01-02 13:14:15");
    EXPECT_EQ(f.channel, 12u);
    EXPECT_EQ(f.type, 3u);
    EXPECT_EQ(f.quality, 4u);
    EXPECT_EQ(f.audio, 1u);
    EXPECT_EQ(f.standard, 1u);
    EXPECT_EQ(f.resolution, 1u);
    EXPECT_EQ(f.frame_rate, 2u);
    EXPECT_EQ(f.size, 10000000u);
}

// The expected texts fix the order of the arithmetic: sectors are divided by 1024 first and the
// remainder is dropped. For 0xFFFFFFFF sectors of 4096 bytes that leaves 4194303 x 4 = 16777212
// MB, or 16383.996 G, where the exact product would come within a thousandth of 16384.
TEST(DorrakTexts, SizesInGigabytesAndThousandths) {
    struct Case {
        uint32_t sectors, size;
        const char* text;
    } cases[] = {
        {786432, 2048, " 1.500 G"},            // 1536 MB
        {1047552, 1024, " 0.999 G"},           // 1023 MB
        {2097152, 512, " 1.000 G"},            // 1024 MB
        {1023, 2048, " 0.000 G"},              // less than 1024 sectors counts nothing
        {0x80000000u, 2048, " 4096.000 G"},    // 4 TB: wraps to 0 in 32 bits
        {0xFFFFFFFFu, 2048, " 8191.998 G"},
        {0xFFFFFFFFu, 4096, " 16383.996 G"},
        {0, 512, " 0.000 G"},
    };
    for (const Case& c : cases) EXPECT_EQ(SizeText(c.sectors, c.size), c.text) << c.sectors << " x " << c.size;
}

// A code past the end of its table gives a null pointer, so a caller must test for it before using
// the id. 0xFFFFFFFF would be -1 as a signed number and slip past a check of the upper bound
// alone.
TEST(DorrakTexts, ValueTextsAndNumbersOutsideTheirTables) {
    EXPECT_STREQ(TypeTextId(0), "IDS_TYPE_HAND");
    EXPECT_STREQ(TypeTextId(3), "IDS_TYPE_VMD");
    EXPECT_EQ(TypeTextId(4), nullptr);
    EXPECT_STREQ(QualityTextId(0), "IDS_QUALITY_LOW");
    EXPECT_STREQ(QualityTextId(4), "IDS_QUALITY_BEST");
    EXPECT_EQ(QualityTextId(5), nullptr);
    EXPECT_EQ(QualityTextId(0xFFFFFFFFu), nullptr);
    EXPECT_STREQ(AudioTextId(0), "IDS_AUDIO_NO");
    EXPECT_STREQ(AudioTextId(1), "IDS_AUDIO_YES");
    EXPECT_EQ(AudioTextId(2), nullptr);
}

// 2028 is a leap year, so 23:00 on 28 February to 01:00 on 1 March spans 1 + 24 + 1 = 26 hours.
TEST(DorrakTexts, DurationsAcrossMidnightMonthAndLeapDay) {
    struct Case {
        DateTime start, end;
        int64_t seconds;
    } cases[] = {
        {{2026, 1, 31, 23, 59, 30}, {2026, 2, 1, 0, 0, 10}, 40},
        {{2028, 2, 28, 23, 0, 0}, {2028, 3, 1, 1, 0, 0}, 26 * 3600},
        {{2026, 12, 31, 23, 59, 59}, {2027, 1, 1, 0, 0, 0}, 1},
        {{2026, 5, 5, 5, 5, 5}, {2026, 5, 5, 5, 5, 5}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DurationSeconds(c.start, c.end), c.seconds) << DateTimeText(c.start);
}

TEST(DorrakDeviceList, EntriesEndInTheirBufferAndStartWithUsb) {
    // All 260 bytes are filled and no terminator follows, so the text has to stop at the size
    // passed in; a plain string read would run past the array.
    char full[260];
    std::memset(full, 'U', sizeof full);
    EXPECT_EQ(DiskEntryText(full, sizeof full), std::string(260, 'U'));
    const char shorter[260] = "USBSTOR\\Disk&Ven_Generic";
    EXPECT_EQ(DiskEntryText(shorter, sizeof shorter), "USBSTOR\\Disk&Ven_Generic");

    struct Case {
        const char* text;
        bool usb;
    } cases[] = {
        {"USBSTOR\\Disk&Ven_Kingston", true},
        {"usbstor\\disk", true},
        {"uSb", true},
        {"IDE\\DiskST3500", false},
        {"US", false},
        {"", false},
        {" USB", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsUsbDiskEntry(c.text), c.usb) << c.text;
}

// Columns 0 and 1 compare as numbers, so 9 comes before 10; in column 2 the same cells compare as
// text and 9 comes after. Dates still sort by time as text because their fields are zero-padded.
// The result must be exactly -1, 0 or 1, not just a sign.
TEST(DorrakFileList, NumbersCompareAsIntegersTheRestByteForByte) {
    struct Case {
        int column;
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {0, "9", "10", -1},
        {0, "10", "10", 0},
        {1, "12", "3", 1},
        {2, "9", "10", 1},
        {2, "2026-01-02 03:04:05", "2026-01-02 13:14:15", -1},
        {3, "2026-12-31 23:59:59", "2026-02-01 00:00:00", 1},
        {4, "alarm", "Alarm", 1},
        {6, "7", "7", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareCells(c.column, c.a, c.b), c.order) << c.column << " " << c.a;
}

// A copy is named by the codes the disk's file record holds, also codes no
// recorder writes: 32-bit fields name the file without wrapping.
TEST(DorrakCopy, NameOfAFileRecordWithCodesBeyondTheirRanges) {
    // The frame rate bytes hold 0x80000000, which is -2147483648 as a signed number. Twice that
    // plus the audio code 1 is -4294967295, the tail of the expected name, so its last hyphen is a
    // minus sign. In 32 bits the sum would wrap to 1.
    const std::vector<uint8_t> file = HexBytes(
        "00 00 00 00 00 00 00 00  ea 07 01 02 03 04 05 00  ea 07 01 02 04 04 05 00  02 00 00 00  00 00 00 00"
        " 00 00 00 00  01 00 00 00  00 00 00 00  00 00 00 80  00 10 00 00");
    EXPECT_EQ(CopyName(ReadFile(file.data())), "20260102-030405-020000-4294967295.mp4");
}

// The session sits in the upper 16 bits and the file in the lower 16, so session 1, file 2 gives
// 0x10002. Both indexes end at 65535, and the last case fails if unpacking extends the sign.
TEST(DorrakFileList, RowDataHoldsSessionAndFile) {
    struct Case {
        uint32_t session, file, data;
    } cases[] = {{0, 0, 0}, {1, 2, 0x10002}, {65535, 65535, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        EXPECT_EQ(RowData(c.session, c.file), c.data);
        EXPECT_EQ(RowSession(c.data), c.session);
        EXPECT_EQ(RowFile(c.data), c.file);
    }
    EXPECT_FALSE(SectorSizeUsable(0));
    EXPECT_TRUE(SectorSizeUsable(512));
    EXPECT_TRUE(SectorSizeUsable(2048));
    EXPECT_FALSE(SectorSizeUsable(4096));
}

// Fixing a pane at its need shrinks the share of the others, so the split repeats until no pane
// exceeds it. With 750 pixels the share is 150: 197 and 160 are fixed, 393 / 3 = 131 then fixes
// the pane of 150, and the last 243 pixels split into 121 and 122.
TEST(DorrakStatusBar, PanesShareTheWidthEvenlyAndAWideTextKeepsItsNeed) {
    struct Case {
        std::vector<int> needs;
        int total;
        std::vector<int> widths;
    } cases[] = {
        // Texts that fit a fifth: fifths, the odd pixels to the last.
        {{0, 0, 0, 0, 0}, 750, {150, 150, 150, 150, 150}},
        {{100, 60, 0, 0, 0}, 753, {150, 150, 150, 150, 153}},
        // Panes needing more than a share keep their need; the rest share
        // what is left.
        {{197, 160, 150, 60, 90}, 750, {197, 160, 150, 121, 122}},
        {{197, 0, 0, 0, 0}, 750, {197, 138, 138, 138, 139}},
        // Taking the need of one pane can push another over its share.
        {{300, 120, 100, 0, 0}, 600, {300, 120, 100, 40, 40}},
        // More needed than there is: every pane its need.
        {{200, 200, 200, 50, 50}, 600, {200, 200, 200, 50, 50}},
        {{200, 0, 0, 0, 0}, 100, {200, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(PaneWidths(c.needs, c.total), c.widths) << c.total;
}

TEST(DorrakPanel, SpeedAndVolumeNumbers) {
    EXPECT_EQ(SpeedFactorText(2000), "1.0 ");
    EXPECT_EQ(SpeedFactorText(8000), "4.0 ");
    EXPECT_EQ(SpeedFactorText(1000), "0.5 ");
    EXPECT_EQ(SpeedFactorText(3000), "1.5 ");
    // Above 0 the value sent is the slider's value less 3000. Zero is a case of its own: it sends
    // -10000, not -3000.
    EXPECT_EQ(VolumeToSend(0), -10000);
    EXPECT_EQ(VolumeToSend(1), -2999);
    EXPECT_EQ(VolumeToSend(2000), -1000);
    EXPECT_EQ(VolumeToSend(3000), 0);
    // A 96-pixel slider with maximum 3000.
    struct Case {
        int x, value;
    } cases[] = {{8, 0}, {88, 3000}, {48, 1500}, {0, 0}, {95, 3000}, {9, 38}};
    // The pointer and the slider's edges share one coordinate origin, hence the 100 added to x.
    // Eight pixels at each end lie outside the travel and clamp to 0 or 3000, which leaves 80
    // pixels: x = 9 gives 1 x 3000 / 80 = 37.5, rounded to 38.
    for (const Case& c : cases) EXPECT_EQ(VolumeSliderValue(100 + c.x, 100, 196, 3000), c.value) << c.x;
}

}  // namespace
