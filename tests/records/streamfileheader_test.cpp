/*
 * Checks the fixed-size header that stands in front of a downloaded stream file. A sample record,
 * a host name and an optional card number are made into a header, encoded, and compared with
 * expected bytes; decoding and encoding again must give the same buffer. Other tests cover
 * overlong and empty texts and input the reader has to refuse. On 32-bit Windows one more test
 * sends an open file's handle through the header and writes through the value read back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/records/streamfileheader.h"

#if defined(_WIN32) && !defined(_WIN64)
#include <windows.h>
#endif

namespace {

using korvex::RECORDINFO;
using korvex::STREAMFILEHEADER;

RECORDINFO Example() {
    RECORDINFO r;
    r.file_tag = 0x12345678;
    r.hard_disk = 1;
    r.channel = 3;
    r.audio = 1;
    r.record_type = 2;
    r.quality = 4;
    r.start = {2005, 3, 7, 12, 34, 56};
    r.end = {2005, 3, 7, 13, 0, 0};
    r.file_size = 1048576;
    return r;
}

std::vector<uint8_t> Encode(const STREAMFILEHEADER& h) {
    // The 0xEE filling makes a byte that the encoder skips visible, since the fields and the zero
    // tail are compared with other values.
    std::vector<uint8_t> out(korvex::kStreamFileHeaderSize, 0xEE);
    korvex::EncodeStreamFileHeader(h, out.data());
    return out;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
    return std::vector<uint8_t>(v.begin() + long(at), v.begin() + long(at + n));
}

std::vector<uint8_t> Text(const std::string& s, size_t width) {
    std::vector<uint8_t> v(s.begin(), s.end());
    v.resize(width, 0);
    return v;
}

TEST(StreamFileHeader, DownloadHeaderFieldOffsets) {
    const std::string card = "12345";
    STREAMFILEHEADER h = korvex::MakeDownloadHeader(Example(), "Depot", &card);
    h.file_handle = 0x00000ABC;
    const auto out = Encode(h);
    // Numbers are stored low byte first, unlike in the search messages: 2005 is D5 07 here. The
    // entries leave no gap, each starting where the one before it ends, up to 201 + 55 = 256.
    const struct {
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {'V', 'E', 'M', 'A', 'M', 'P', '4'}},
        {7, {0x00, 0x01, 0x00, 0x00}},
        {11, {0x78, 0x56, 0x34, 0x12}},
        {15, {0x01, 0x00, 0x00, 0x00}},
        {19, {0x03, 0x01, 0x02, 0x00, 0x04, 0x00}},
        {25, {0xD5, 0x07, 0x03, 0x07, 0x0C, 0x22, 0x38, 0x00}},
        {33, {0xD5, 0x07, 0x03, 0x07, 0x0D, 0x00, 0x00, 0x00}},
        {41, {0x00, 0x00, 0x10, 0x00}},
        {45, {0x00, 0x00, 0x00}},
        {48, Text("Depot", 64)},
        {112, Text(" Channel3", 64)},
        {176, {0xBC, 0x0A, 0x00, 0x00}},
        {180, Text("12345", 21)},
        {201, std::vector<uint8_t>(55, 0)},
    };
    for (const auto& tc : cases) EXPECT_EQ(Slice(out, tc.offset, tc.bytes.size()), tc.bytes) << tc.offset;

    STREAMFILEHEADER back;
    ASSERT_TRUE(korvex::DecodeStreamFileHeader(out.data(), out.size(), &back));
    EXPECT_EQ(Encode(back), out);
    EXPECT_EQ(back.card_number, "12345");
    EXPECT_EQ(back.channel_name, " Channel3");
    EXPECT_EQ(back.record.start, Example().start);
}

TEST(StreamFileHeader, EdgeCases) {
    // Seventy letters in a 64-byte field leave no room for a closing zero, so the reader has to
    // stop at the field's width.
    const std::string host70(70, 'h');
    RECORDINFO r = Example();
    r.channel = 16;
    // Values with the top bit set show that the 32-bit fields are carried whole: 0x80000001 is
    // stored as 01 00 00 80.
    r.file_tag = 0x80000001;
    r.hard_disk = 0xFFFFFFFE;
    r.file_size = 0x80000000;
    r.record_type = 7;  // outside its set: listed, and stored, as manual
    auto out = Encode(korvex::MakeDownloadHeader(r, host70, nullptr));
    EXPECT_EQ(Slice(out, 48, 64), std::vector<uint8_t>(64, 'h'));  // no terminator
    EXPECT_EQ(Slice(out, 112, 64), Text(" Channel16", 64));
    EXPECT_EQ(Slice(out, 180, 21), std::vector<uint8_t>(21, 0));  // box not checked
    EXPECT_EQ(Slice(out, 11, 8), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x80, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Slice(out, 41, 4), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Slice(out, 21, 2), (std::vector<uint8_t>{0x00, 0x00}));
    STREAMFILEHEADER back;
    ASSERT_TRUE(korvex::DecodeStreamFileHeader(out.data(), out.size(), &back));
    EXPECT_EQ(back.host_name, std::string(64, 'h'));
    EXPECT_EQ(back.record.file_size, 0x80000000u);

    out = Encode(korvex::MakeDownloadHeader(Example(), "", nullptr));
    EXPECT_EQ(Slice(out, 48, 64), std::vector<uint8_t>(64, 0));

    // A card number longer than the field allows keeps its terminator.
    const std::string long_card(25, '9');
    out = Encode(korvex::MakeDownloadHeader(Example(), "x", &long_card));
    EXPECT_EQ(Slice(out, 180, 21), Text(std::string(20, '9'), 21));
}

TEST(StreamFileHeader, ReadersNeedTheMagicAndAllBytes) {
    auto out = Encode(korvex::MakeDownloadHeader(Example(), "Depot", nullptr));
    STREAMFILEHEADER h;
    EXPECT_TRUE(korvex::HasStreamFileMagic(out.data(), out.size()));
    EXPECT_FALSE(korvex::DecodeStreamFileHeader(out.data(), out.size() - 1, &h));
    EXPECT_FALSE(korvex::DecodeStreamFileHeader(nullptr, out.size(), &h));
    const uint8_t frame_start[] = {0x55, 0xAA, 0xAA, 0x55, 0, 0, 0, 0};  // a file without the header
    EXPECT_FALSE(korvex::HasStreamFileMagic(frame_start, sizeof frame_start));
    // Only the last character of the magic differs now, so a match on the first six is not enough.
    out[6] = '5';
    EXPECT_FALSE(korvex::DecodeStreamFileHeader(out.data(), out.size(), &h));
}

TEST(StreamFileHeader, ACardFieldWithoutTerminatorReadsAsTwentyCharacters) {
    auto out = Encode(korvex::MakeDownloadHeader(Example(), "Depot", nullptr));
    // Offset 180 gives '0', so the field holds two runs of 0 to 9 and one more '0' in the byte
    // where the terminator belongs.
    for (size_t i = 180; i < 201; ++i) out[i] = uint8_t('0' + i % 10);
    STREAMFILEHEADER h;
    ASSERT_TRUE(korvex::DecodeStreamFileHeader(out.data(), out.size(), &h));
    EXPECT_EQ(h.card_number, "01234567890123456789");
    std::vector<uint8_t> want = Slice(out, 180, 20);
    want.push_back(0);
    EXPECT_EQ(Slice(Encode(h), 180, 21), want) << "written back terminated";
}

#if defined(_WIN32) && !defined(_WIN64)
// The downloader writes its open file's handle, a pointer-sized value, into
// the 32-bit field: on the 32-bit target that is the whole handle, and the
// value read back still names the open file.
TEST(StreamFileHeader, FileHandleIsTheWholeHandleOn32Bit) {
    static_assert(sizeof(HANDLE) == sizeof(uint32_t), "a handle is one 32-bit value");
    char dir[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(sizeof dir, dir));
    // With 0 as its third argument the call picks a unique name and creates the file, which
    // CREATE_ALWAYS below then opens and empties.
    ASSERT_NE(0u, GetTempFileNameA(dir, "kxh", 0, path));
    HANDLE f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    STREAMFILEHEADER h;
    h.record = Example();
    // The cast goes through uintptr_t because a pointer can be reinterpreted only as an integer
    // wide enough to hold it.
    h.file_handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f));
    std::vector<uint8_t> bytes = Encode(h);
    STREAMFILEHEADER back;
    ASSERT_TRUE(korvex::DecodeStreamFileHeader(bytes.data(), bytes.size(), &back));
    HANDLE named = reinterpret_cast<HANDLE>(uintptr_t(back.file_handle));
    EXPECT_EQ(f, named);
    DWORD wrote = 0;
    EXPECT_TRUE(WriteFile(named, bytes.data(), DWORD(bytes.size()), &wrote, nullptr));
    EXPECT_EQ(DWORD(bytes.size()), wrote);
    LARGE_INTEGER size = {};
    // The size is asked through the original handle after writing through the restored one, which
    // shows that both refer to the same open file.
    EXPECT_TRUE(GetFileSizeEx(f, &size));
    EXPECT_EQ(LONGLONG(bytes.size()), size.QuadPart);
    // The file was opened without sharing, so it has to be closed before it can be deleted.
    CloseHandle(f);
    DeleteFileA(path);
}
#endif

}  // namespace
