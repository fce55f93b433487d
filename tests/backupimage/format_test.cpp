// The image layout, byte for byte, from its description (not from the
// encoder), and the reader's checks on cut and bad images.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "outside/portable/backupimage.h"
#include "tests/support/hex.h"

namespace {

using backupimage::DateTime;
using testsupport::HexBytes;

backupimage::ReadAt Over(const std::vector<uint8_t>& bytes) {
    return [&bytes](uint64_t offset, uint8_t* dst, size_t n) -> size_t {
        if (offset >= bytes.size()) return 0;
        const size_t k = std::min<uint64_t>(n, bytes.size() - offset);
        std::memcpy(dst, bytes.data() + offset, k);
        return k;
    };
}

backupimage::Image OneFileImage() {
    backupimage::Image image;
    image.sector_size = 512;
    image.total_sectors = 0x01020304;
    image.used_sectors = 20;
    backupimage::Session s;
    s.backup = DateTime{2026, 3, 4, 5, 6, 7};
    s.begin = DateTime{2026, 1, 2, 3, 4, 5};
    s.end = DateTime{2026, 1, 2, 13, 14, 15};
    s.file_count = 7;
    s.sectors = 20;
    backupimage::FileEntry f;
    f.start = s.begin;
    f.end = s.end;
    f.channel = 3;
    f.type = 2;
    f.quality = 4;
    f.audio = 1;
    f.standard = 1;
    f.resolution = 1;
    f.frame_rate = 2;
    f.size = 10000;
    f.first_sector = 0;
    f.sector_count = 20;
    s.files.push_back(f);
    image.sessions.push_back(s);
    image.unreadable = {5, 0x11223344};
    return image;
}

const char kOneFileImage[] =
    // magic, version 1, sector size 512, total, used 20, 1 session, 2 unreadable,
    // data at 36 + 36 + 52 + 8 = 132 (0x84), reserved
    "4b 53 54 49  01 00 00 00  00 02 00 00  04 03 02 01  14 00 00 00  01 00 00 00"
    " 02 00 00 00  84 00 00 00  00 00 00 00"
    // session: backup, begin, end, file count 7, sectors 20, one record
    " ea 07 03 04 05 06 07 00  ea 07 01 02 03 04 05 00  ea 07 01 02 0d 0e 0f 00"
    " 07 00 00 00  14 00 00 00  01 00 00 00"
    // file: start, end, channel, type, quality, audio, standard, resolution,
    // frame rate, size 10000, first sector 0, 20 sectors
    " ea 07 01 02 03 04 05 00  ea 07 01 02 0d 0e 0f 00  03 00 00 00  02 00 00 00"
    " 04 00 00 00  01 00 00 00  01 00  01 00  02 00 00 00  10 27 00 00  00 00 00 00"
    " 14 00 00 00"
    // unreadable sectors
    " 05 00 00 00  44 33 22 11";

TEST(BackupImageFormat, TablesAreLaidOutByteForByte) {
    backupimage::Image image = OneFileImage();
    const std::vector<uint8_t> bytes = backupimage::EncodeTables(&image);
    EXPECT_EQ(testsupport::Hex(bytes), testsupport::Hex(HexBytes(kOneFileImage)));
    EXPECT_EQ(image.data_offset, 132u);
}

TEST(BackupImageFormat, ReadsBackWhatWasWritten) {
    backupimage::Image image = OneFileImage();
    const std::vector<uint8_t> bytes = HexBytes(kOneFileImage);
    backupimage::Image read;
    std::string error;
    ASSERT_TRUE(backupimage::DecodeTables(Over(bytes), &read, &error)) << error;
    EXPECT_EQ(read.sector_size, 512u);
    EXPECT_EQ(read.total_sectors, 0x01020304u);
    EXPECT_EQ(read.used_sectors, 20u);
    EXPECT_EQ(read.data_offset, 132u);
    ASSERT_EQ(read.sessions.size(), 1u);
    const backupimage::Session& s = read.sessions[0];
    EXPECT_EQ(s.backup.year, 2026);
    EXPECT_EQ(s.backup.second, 7);
    EXPECT_EQ(s.end.hour, 13);
    EXPECT_EQ(s.file_count, 7u);
    EXPECT_EQ(s.sectors, 20u);
    ASSERT_EQ(s.files.size(), 1u);
    const backupimage::FileEntry& f = s.files[0];
    EXPECT_EQ(f.channel, 3u);
    EXPECT_EQ(f.type, 2u);
    EXPECT_EQ(f.quality, 4u);
    EXPECT_EQ(f.audio, 1u);
    EXPECT_EQ(f.standard, 1u);
    EXPECT_EQ(f.resolution, 1u);
    EXPECT_EQ(f.frame_rate, 2u);
    EXPECT_EQ(f.size, 10000u);
    EXPECT_EQ(f.sector_count, 20u);
    EXPECT_EQ(read.unreadable, (std::vector<uint32_t>{5, 0x11223344}));
}

TEST(BackupImageFormat, ClearingLeavesNoSessionsAndNoUsedSectors) {
    std::vector<uint8_t> bytes = HexBytes(kOneFileImage);
    backupimage::ClearHeader(bytes.data());
    backupimage::Image read;
    std::string error;
    ASSERT_TRUE(backupimage::DecodeTables(Over(bytes), &read, &error)) << error;
    EXPECT_TRUE(read.sessions.empty());
    EXPECT_EQ(read.used_sectors, 0u);
    EXPECT_EQ(read.total_sectors, 0x01020304u);
    EXPECT_EQ(read.sector_size, 512u);
}

// Every cut, and counts or offsets that do not fit the file, are refused.
TEST(BackupImageFormat, CutOrBadImagesAreRefused) {
    const std::vector<uint8_t> good = HexBytes(kOneFileImage);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
        backupimage::Image read;
        std::string error;
        EXPECT_FALSE(backupimage::DecodeTables(Over(bytes), &read, &error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    struct Case {
        size_t offset;
        uint8_t value;
        const char* what;
    } cases[] = {
        {0, 'X', "magic"},
        {4, 2, "version"},
        {20, 0xFF, "session count past the file"},
        {24, 3, "unreadable count past the file"},
        {28, 0x80, "sector data inside the tables"},
        {36 + 32, 2, "file records past the file"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        bytes[c.offset] = c.value;
        backupimage::Image read;
        std::string error;
        EXPECT_FALSE(backupimage::DecodeTables(Over(bytes), &read, &error)) << c.what;
    }
}

// A reader that answers from a copy of its own, of the exact size asked for,
// so that a read past what was asked lands outside it.
size_t Exact(const backupimage::ReadAt& read, uint64_t offset, size_t n, std::vector<uint8_t>* out) {
    std::unique_ptr<uint8_t[]> dst(new uint8_t[n ? n : 1]);
    const size_t got = read(offset, dst.get(), n);
    out->assign(dst.get(), dst.get() + std::min(got, n));
    return got;
}

// Block reads give the bytes the file holds, and never more than asked for
// or than the file has, wherever a read starts: inside the last block, across
// its end, before it or past the file's end.
TEST(BackupImageFormat, BlockReadsGiveWhatTheFileHolds) {
    std::vector<uint8_t> file(300);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7 + 1);
    struct Read {
        uint64_t offset;
        size_t n;
    };
    const Read reads[] = {{0, 4},   {4, 36},  {40, 1},   {2, 3},    {60, 100}, {150, 200},
                          {299, 1}, {299, 2}, {300, 1},  {301, 0},  {1000, 8}, {0, 300},
                          {0, 301}, {10, 0},  {120, 64}, {183, 64}, {64, 64},  {uint64_t(-8), 4}};
    for (size_t block : {size_t(1), size_t(7), size_t(64), size_t(4096)}) {
        const backupimage::ReadAt buffered = backupimage::Buffered(Over(file), block);
        for (const Read& r : reads) {
            std::vector<uint8_t> want, got;
            const size_t n_want = Exact(Over(file), r.offset, r.n, &want);
            const size_t n_got = Exact(buffered, r.offset, r.n, &got);
            EXPECT_EQ(n_got, n_want) << "block " << block << " at " << r.offset << " for " << r.n;
            EXPECT_EQ(got, want) << "block " << block << " at " << r.offset << " for " << r.n;
        }
    }
}

backupimage::Image SessionsImage() {
    backupimage::Image image = OneFileImage();
    for (uint32_t i = 0; i < 5; ++i) {
        backupimage::Session s = image.sessions[0];
        s.sectors = 100 + i;
        for (uint32_t k = 0; k < i; ++k) {
            s.files.push_back(s.files[0]);
            s.files.back().channel = k + 1;
            s.files.back().size = 1000 * i + k;
        }
        image.sessions.push_back(s);
    }
    return image;
}

// An image read in blocks, whole, cut anywhere or with counts and offsets
// that do not fit the file, reads as it does record by record: the same
// tables or the same refusal.
TEST(BackupImageFormat, BlockReadImagesReadAsRecordByRecord) {
    backupimage::Image image = SessionsImage();
    const std::vector<uint8_t> good = backupimage::EncodeTables(&image);
    std::vector<std::vector<uint8_t>> files;
    for (size_t cut = 0; cut <= good.size(); ++cut) files.emplace_back(good.begin(), good.begin() + cut);
    // Session count, unreadable count, data offset, the third session's record count.
    const size_t third = backupimage::kHeaderSize + 2 * backupimage::kSessionSize + 2 * backupimage::kFileSize + 32;
    for (size_t at : {size_t(20), size_t(24), size_t(28), third}) {
        for (uint8_t v : {uint8_t(0), uint8_t(0x7F), uint8_t(0xFF)}) {
            std::vector<uint8_t> bad = good;
            bad[at + 3] = v;
            files.push_back(bad);
        }
    }
    ASSERT_EQ(good[third], 2u) << "the third session's record count is where the test looks";
    size_t refused = 0;
    for (const std::vector<uint8_t>& bytes : files) {
        for (size_t block : {size_t(1), size_t(50), size_t(4096)}) {
            backupimage::Image direct, blocks;
            std::string direct_error, blocks_error;
            const bool direct_ok = backupimage::DecodeTables(Over(bytes), &direct, &direct_error);
            const bool blocks_ok =
                backupimage::DecodeTables(backupimage::Buffered(Over(bytes), block), &blocks, &blocks_error);
            ASSERT_EQ(blocks_ok, direct_ok) << bytes.size() << " bytes, block " << block;
            EXPECT_EQ(blocks_error, direct_error) << bytes.size() << " bytes, block " << block;
            if (direct_ok) {
                EXPECT_EQ(backupimage::EncodeTables(&blocks), backupimage::EncodeTables(&direct));
            } else {
                ++refused;
            }
        }
    }
    // Every cut short of the whole is refused, and so are the six counts past
    // the file; a data offset past it is no fault of the tables.
    EXPECT_EQ(refused, 3 * (good.size() + 6));
}

}  // namespace
