// The copy loop over a disk in memory, writing real files: bytes, names,
// bar values, failures, cut copies and a stop mid-file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "usbreader/core/copy.h"
#include "usbreader/core/records.h"
#include "tests/support/files.h"

namespace {

using dorrak::CopyResult;

// A recording as the fake disk holds it: a 52-byte record, the contents, and the indexes of the
// sectors whose read is to fail.
struct MemoryFile {
    std::vector<uint8_t> record = std::vector<uint8_t>(52, 0);
    std::vector<uint8_t> data;
    std::vector<uint32_t> unreadable;
};

// Stores the low byte first, so 0x01020304 becomes 04 03 02 01. The record must have four bytes
// from at onwards, as nothing checks it.
void Put32(std::vector<uint8_t>& r, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + size_t(i)] = uint8_t(v >> (8 * i));
}

MemoryFile MakeFile(uint32_t size, uint32_t channel, uint8_t seed) {
    MemoryFile f;
    // The year comes low byte first, 0x07EA = 2026, followed by month, day, hour, minute and
    // second. It returns as 20260102-030405 in the expected names, and the channel at offset 24 as
    // the 01 or 02 after it.
    const uint8_t start[8] = {0xea, 0x07, 1, 2, 3, 4, 5, 0};
    std::memcpy(&f.record[8], start, 8);
    Put32(f.record, 24, channel);
    Put32(f.record, 28, 1);  // alarm
    Put32(f.record, 32, 1);  // quality 1
    f.record[40] = 1;        // NTSC
    f.record[42] = 1;        // 704 wide
    Put32(f.record, 44, 2);
    Put32(f.record, 48, size);
    f.data.resize(size);
    uint32_t x = seed;
    for (uint8_t& b : f.data) {
        x = x * 1103515245u + 12345u;
        // Takes bits 23 to 30, since the low bits of such a generator repeat after a short run.
        // Sectors that were swapped or read twice then show up in a comparison, and the same seed
        // gives the same bytes again.
        b = uint8_t(x >> 23);
    }
    return f;
}

// A copy source held in memory. Files are keyed by row, and a row with no entry stands for a
// missing record. Reads that succeed are counted, so a test can compare them with what reached the
// target.
class Disk : public dorrak::CopySource {
public:
    explicit Disk(uint32_t sector) : sector_(sector) {}
    std::map<uint32_t, MemoryFile> files;  // by row
    const void* File(uint32_t s, uint32_t f) override {
        auto it = files.find(dorrak::RowData(s, f));
        return it == files.end() ? nullptr : it->second.record.data();
    }
    // The handle is the row plus one, because row 0 is a real file and 0 has to mean failure. Read
    // takes the one off again.
    uint32_t Open(uint32_t s, uint32_t f) override { return File(s, f) ? dorrak::RowData(s, f) + 1 : 0; }
    bool Read(uint32_t stream, uint32_t i, uint8_t* buffer) override {
        const MemoryFile& f = files.at(stream - 1);
        // A sector can be read if it starts before the end of the data. With 700 bytes and
        // 512-byte sectors, 0 and 1 succeed and 2 fails. The maximum with 1 gives an empty file
        // one readable sector.
        if (uint64_t(i) * sector_ >= std::max<size_t>(f.data.size(), 1)) return false;
        for (uint32_t u : f.unreadable)
            if (u == i) return false;
        const size_t from = size_t(i) * sector_;
        // The last sector may be partial: for 700 bytes, sector 1 copies 188. The rest of the
        // buffer is left as it was, so the zeros that Padded expects there must come from the
        // copying code.
        const size_t n = std::min<size_t>(sector_, f.data.size() - std::min(from, f.data.size()));
        if (n) std::memcpy(buffer, f.data.data() + from, n);
        ++reads;
        return true;
    }
    int reads = 0;

private:
    uint32_t sector_;
};

// Writes real files into a folder whose path must already end in a separator, as names are simply
// appended. One file is open at a time: Write and Close need a Create that succeeded before them.
class FolderTarget : public dorrak::CopyTarget {
public:
    explicit FolderTarget(std::string folder) : folder_(std::move(folder)) {}
    bool Create(const std::string& name) override {
        file_ = std::fopen((folder_ + name).c_str(), "wb");
        return file_ != nullptr;
    }
    bool Write(const uint8_t* data, size_t n) override {
        ++writes;
        // A full disk takes what fits and refuses the rest.
        const size_t room = written_ < write_limit ? write_limit - written_ : 0;
        const size_t put = std::fwrite(data, 1, std::min(n, room), file_);
        written_ += put;
        return put == n;
    }
    void Close() override {
        std::fclose(file_);
        file_ = nullptr;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        // On Windows rename fails when the new name exists, so an older file of that name is
        // removed first. The result of remove is ignored because usually there is none.
        std::remove((folder_ + to).c_str());
        return std::rename((folder_ + from).c_str(), (folder_ + to).c_str()) == 0;
    }
    int writes = 0;
    // A limit on the bytes of all files together, as the running total is not reset by Create. The
    // default sets no practical limit.
    size_t write_limit = SIZE_MAX;

private:
    std::string folder_;
    std::FILE* file_ = nullptr;
    size_t written_ = 0;
};

// Records what the copy loop reports. With stop_at set, it raises the stop flag from inside the
// matching FilePosition call, so a stop falls at a known point without a second thread. Stop must
// then be set too; a stop_at of 0 turns this off.
class Events : public dorrak::CopyEvents {
public:
    void TotalRange(uint32_t n) override { total = n; }
    void FileRange(uint32_t u) override { ranges.push_back(u); }
    void FilePosition(uint32_t u) override {
        positions.push_back(u);
        if (stop_at && u == stop_at) stop->store(true);
    }
    void Copied(uint32_t n) override { copied.push_back(n); }
    uint32_t total = 0;
    std::vector<uint32_t> ranges, positions, copied;
    uint32_t stop_at = 0;
    std::atomic<bool>* stop = nullptr;
};

std::vector<uint8_t> Padded(std::vector<uint8_t> v, size_t sector) {
    // Rounds up to whole sectors, with one as the least: 700 bytes at 512 give (700 + 511) / 512 =
    // 2 sectors, or 1024 bytes, and an empty file gives 512.
    v.resize(std::max<size_t>((v.size() + sector - 1) / sector, 1) * sector, 0);
    return v;
}

const char kName1[] = "20260102-030405-01171704.mp4";
const char kName2[] = "20260102-030405-02171704.mp4";

TEST(DorrakCopy, WholeSectorsOfEveryFileAndNoneForAMissingRecord) {
    testsupport::TempFolder folder("dorrakcopy");
    Disk disk(512);
    disk.files[dorrak::RowData(0, 0)] = MakeFile(10000000, 1, 1);
    disk.files[dorrak::RowData(1, 3)] = MakeFile(700, 2, 2);
    FolderTarget target(folder.Path());
    Events events;
    std::atomic<bool> stop{false};
    const CopyResult r = dorrak::CopyFiles({dorrak::RowData(0, 0), dorrak::RowData(0, 1), dorrak::RowData(1, 3)}, 512,
                                           disk, target, events, stop);
    EXPECT_EQ(r.outcome, CopyResult::kDone);
    EXPECT_EQ(r.copied, 2u);
    // The missing record at (0, 1) counts as a failure, yet the file after it is still copied.
    EXPECT_EQ(r.failures, 1u);
    EXPECT_EQ(events.total, 3u);
    // A unit of the bar is 10,000 bytes here: 10,000,000 bytes make 1000 units, and 700 bytes make
    // none.
    EXPECT_EQ(events.ranges, (std::vector<uint32_t>{1000, 0}));
    EXPECT_EQ(events.copied, (std::vector<uint32_t>{1, 2}));
    // 0, then each unit once: the bar is told only of changes; the small
    // file stays at 0.
    ASSERT_EQ(events.positions.size(), 1001u + 1);
    for (uint32_t u = 0; u <= 1000; ++u) EXPECT_EQ(events.positions[u], u);
    EXPECT_EQ(events.positions.back(), 0u);

    const std::vector<uint8_t> one = testsupport::ReadBytes(folder.File(kName1));
    // 10,000,000 bytes fill 19,531 sectors and part of another, and 19,532 × 512 = 10,000,384.
    EXPECT_EQ(one.size(), 10000384u);
    EXPECT_TRUE(one == Padded(disk.files[0].data, 512));
    EXPECT_TRUE(testsupport::ReadBytes(folder.File(kName2)) == Padded(disk.files[dorrak::RowData(1, 3)].data, 512));
    // Sectors are gathered into large writes.
    EXPECT_LE(target.writes, int(10000384 / dorrak::kCopyGather) + 3);
}

TEST(DorrakCopy, AnUnreadableSectorLeavesTheCutCopyUnderItsIncompleteNameAndCountsAFailure) {
    testsupport::TempFolder folder("dorrakcopy");
    Disk disk(2048);
    disk.files[0] = MakeFile(300000, 1, 3);
    disk.files[0].unreadable = {100};
    disk.files[1] = MakeFile(5000, 2, 4);
    FolderTarget target(folder.Path());
    Events events;
    std::atomic<bool> stop{false};
    const CopyResult r = dorrak::CopyFiles({0, 1}, 2048, disk, target, events, stop);
    EXPECT_EQ(r.outcome, CopyResult::kDone);
    EXPECT_EQ(r.copied, 1u);
    EXPECT_EQ(r.failures, 1u);
    EXPECT_EQ(r.incomplete, (std::vector<std::string>{dorrak::IncompleteName(kName1)}));
    EXPECT_FALSE(testsupport::Exists(folder.File(kName1))) << "no cut copy under a recording's name";
    const std::vector<uint8_t> cut = testsupport::ReadBytes(folder.File(dorrak::IncompleteName(kName1)));
    // Sector 100 fails, so sectors 0 to 99 remain, 204,800 bytes. Nothing after the bad sector is
    // copied, even where it could be read.
    ASSERT_EQ(cut.size(), 100u * 2048);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), disk.files[0].data.begin()));
    EXPECT_EQ(testsupport::ReadBytes(folder.File(kName2)).size(), 6144u);
    // The cut copy and the good one are the only files, so none is left behind under another name.
    EXPECT_EQ(testsupport::FilesIn(folder.Path()).size(), 2u);
}

TEST(DorrakCopy, AFullDiskCutsTheCopyUnderItsIncompleteName) {
    testsupport::TempFolder folder("dorrakcopy");
    Disk disk(512);
    disk.files[0] = MakeFile(3000000, 1, 3);
    disk.files[1] = MakeFile(5000, 2, 4);
    FolderTarget target(folder.Path());
    // The first file fills two gathers and is cut 1000 bytes into the next write. The limit is
    // then used up, so the second file is created but takes no bytes, and it too ends under its
    // incomplete name.
    target.write_limit = 2 * dorrak::kCopyGather + 1000;
    Events events;
    std::atomic<bool> stop{false};
    const CopyResult r = dorrak::CopyFiles({0, 1}, 512, disk, target, events, stop);
    EXPECT_EQ(r.outcome, CopyResult::kDone);
    EXPECT_EQ(r.copied, 0u);
    EXPECT_EQ(r.failures, 2u);
    EXPECT_EQ(r.incomplete,
              (std::vector<std::string>{dorrak::IncompleteName(kName1), dorrak::IncompleteName(kName2)}));
    EXPECT_EQ(testsupport::FilesIn(folder.Path()),
              (std::vector<std::string>{dorrak::IncompleteName(kName1), dorrak::IncompleteName(kName2)}));
}

TEST(DorrakCopy, IncompleteNamesKeepTheExtensionLast) {
    EXPECT_EQ(dorrak::IncompleteName("20260102-030405-01171704.mp4"), "20260102-030405-01171704_part.mp4");
    EXPECT_EQ(dorrak::IncompleteName("clip"), "clip_part");
    // The dot belongs to the folder and not to the file name, so the mark goes at the very end.
    EXPECT_EQ(dorrak::IncompleteName("a.b\\clip"), "a.b\\clip_part");
}

TEST(DorrakCopy, AStopMidFileKeepsWholeSectorsWritten) {
    testsupport::TempFolder folder("dorrakcopy");
    Disk disk(512);
    disk.files[0] = MakeFile(3000000, 1, 5);
    disk.files[1] = MakeFile(3000, 2, 6);
    FolderTarget target(folder.Path());
    Events events;
    std::atomic<bool> stop{false};
    events.stop = &stop;
    // Unit 77 stands for 770,000 bytes, well inside the first file, so the second must not be
    // started.
    events.stop_at = 77;
    const CopyResult r = dorrak::CopyFiles({0, 1}, 512, disk, target, events, stop);
    EXPECT_EQ(r.outcome, CopyResult::kStopped);
    EXPECT_EQ(r.copied, 0u);
    EXPECT_EQ(r.incomplete, (std::vector<std::string>{dorrak::IncompleteName(kName1)}));
    EXPECT_FALSE(testsupport::Exists(folder.File(kName1)));
    const std::vector<uint8_t> cut = testsupport::ReadBytes(folder.File(dorrak::IncompleteName(kName1)));
    // The file holds as many sectors as were read: what had been gathered when the stop came is
    // written out and not dropped.
    EXPECT_EQ(cut.size(), size_t(disk.reads) * 512);
    EXPECT_EQ(cut.size() % 512, 0u);
    // The unit is reported once its bytes are reached, and 1504 whole sectors, 770,048 bytes, are
    // the first to do so.
    EXPECT_GE(cut.size(), 770000u);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), disk.files[0].data.begin()));
    EXPECT_FALSE(testsupport::Exists(folder.File(kName2)));
}

TEST(DorrakCopy, ACopyThatCannotBeCreatedEndsTheWork) {
    testsupport::TempFolder folder("dorrakcopy");
    Disk disk(512);
    disk.files[0] = MakeFile(1000, 1, 7);
    // The subfolder does not exist, so fopen fails. Unlike a missing record or a bad sector, this
    // ends the whole run at the first file and gives back its name.
    FolderTarget target(folder.Path() + "missing/");
    Events events;
    std::atomic<bool> stop{false};
    const CopyResult r = dorrak::CopyFiles({0, 0}, 512, disk, target, events, stop);
    EXPECT_EQ(r.outcome, CopyResult::kCannotCreate);
    EXPECT_EQ(r.name, kName1);
    EXPECT_EQ(r.copied, 0u);
}

TEST(DorrakCopyFolder, OneTrailingBackslash) {
    struct Case {
        const char* picked;
        const char* folder;
    };
    // A backslash is added only where none ends the path. The empty string stays empty, since a
    // lone backslash would name the root of the current drive.
    for (const Case& c : {Case{"C:\\", "C:\\"}, Case{"C:\\Copies", "C:\\Copies\\"}, Case{"D:\\A\\", "D:\\A\\"},
                          Case{"\\\\server\\share", "\\\\server\\share\\"}, Case{"", ""}})
        EXPECT_EQ(dorrak::FolderWithBackslash(c.picked), c.folder) << c.picked;
}

}  // namespace
