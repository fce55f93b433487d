// Kestrum.dll bound by its ordinals, on images the native image tool made of
// stream-tool files: records at their offsets, sectors byte for byte, the
// reads that give nothing, and clearing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "outside/kestrum/kestrum.h"
#include "tests/standins/testutil.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/recsim.h"

namespace {

using namespace kestrum;
using testsupport::ReadBytes;
using testsupport::WinePath;

// Checks Kestrum.dll from a caller's side: an image is named in the registry under a disk number,
// opened by that number, and then walked as sessions, file records and streams. Records come back
// as pointers whose fields are read at fixed offsets, streams as numbers passed to the sector
// reads. The expected bytes come from the two source files, padded to whole sectors. The registry
// entry must exist before the disk is opened, and stream numbers stop giving data once their disk
// is closed or cleared.
std::string Data(const char* name) { return WinePath(std::string(KESTRUM_DATA_UNIX) + "/" + name); }
// The date and time in a name come back as the record's begin time: 20260203-040506 is expected as
// ea 07 02 03 04 05 06.
const char kA[] = "20260101-120000-01000301.mp4";
const char kB[] = "20260203-040506-12171704.mp4";

// Built byte by byte, low byte first, so the offset needs no alignment: 00 02 00 00 gives 512.
uint32_t U32(const void* record, size_t offset) {
    const uint8_t* p = static_cast<const uint8_t*>(record) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The shift and the or happen in int and are cast back to 16 bits: ea 07 gives 0x07ea, which is
// 2026.
uint16_t U16(const void* record, size_t offset) {
    const uint8_t* p = static_cast<const uint8_t*>(record) + offset;
    return uint16_t(p[0] | p[1] << 8);
}
// Here n counts bytes, not characters: 4 gives four hex pairs such as "ea 07 01 01".
std::string Bytes(const void* record, size_t offset, size_t n) {
    return testsupport::Hex(static_cast<const uint8_t*>(record) + offset, n);
}

// The file's bytes and zeros to the end of its last sector.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, uint32_t sector) {
    // Rounds up to whole sectors: 1000 bytes at 512 become (1000 + 511) / 512 = 2 sectors, so 24
    // zeros are added. A length that already fits, such as 1024, stays as it is.
    bytes.resize((bytes.size() + sector - 1) / sector * sector, 0);
    return bytes;
}

// Names an image as disk `index` for as long as it lives.
class RegisteredImage {
public:
    // The value name is the disk number as decimal text, so disk 3 is the value "3". Failures are
    // kept in ok_, since a constructor has no result to return; the tests assert ok() before they
    // open the disk.
    RegisteredImage(int index, const std::string& path) : name_(std::to_string(index)) {
        HKEY key = nullptr;
        ok_ = RegCreateKeyExA(HKEY_LOCAL_MACHINE, KESTRUM_IMAGES_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr) == ERROR_SUCCESS;
        if (!ok_) return;
        // The size of a REG_SZ value includes the closing zero, hence the + 1.
        ok_ = RegSetValueExA(key, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             DWORD(path.size() + 1)) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    // Takes back the one value and leaves the key, which may hold entries for other disks. As a
    // destructor it also runs when an ASSERT ends the test early.
    ~RegisteredImage() {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KESTRUM_IMAGES_KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, name_.c_str());
            RegCloseKey(key);
        }
    }
    bool ok() const { return ok_; }

private:
    std::string name_;
    bool ok_ = false;
};

// Loads the library and binds its functions anew for each test, and reads the two source files
// that the images' contents are compared with.
class Kestrum : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so lib_ may be null
    // there.
    void SetUp() override {
        lib_ = LoadLibraryW((testutil::ExeFolder() + L"Kestrum.dll").c_str());
        ASSERT_NE(lib_, nullptr);
        open_ = Ordinal<BackupOpenDiskFn>(1);
        session_ = Ordinal<BackupGetSessionFn>(2);
        file_ = Ordinal<BackupGetFileFn>(3);
        close_ = Ordinal<BackupCloseDiskFn>(4);
        stream_ = Ordinal<BackupOpenFileFn>(5);
        read_ = Ordinal<BackupReadSectorFn>(6);
        clear_ = Ordinal<BackupClearDiskFn>(11);
        ASSERT_TRUE(open_ && session_ && file_ && close_ && stream_ && read_ && clear_);
        a_ = ReadBytes(Data(kA));
        b_ = ReadBytes(Data(kB));
        // An empty source file would make the sector loops run zero times and prove nothing.
        ASSERT_FALSE(a_.empty());
        ASSERT_FALSE(b_.empty());
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
    }
    template <class F>
    F Ordinal(int n) {
        // MAKEINTRESOURCEA packs the number into a pointer, the form in which GetProcAddress takes
        // an ordinal instead of a name.
        return testutil::Export<F>(lib_, MAKEINTRESOURCEA(n));
    }
    // Every sector of a stream; unreadable ones as empty entries.
    std::vector<std::vector<uint8_t>> ReadAll(uint32_t stream, uint32_t sectors, uint32_t size) {
        std::vector<std::vector<uint8_t>> out;
        for (uint32_t i = 0; i < sectors; ++i) {
            // A fresh buffer filled with 0xEE for each sector: bytes the read leaves untouched
            // then show up as a mismatch, not as data left from the sector before.
            std::vector<uint8_t> buf(size, 0xEE);
            // Both branches add one entry, so the index in the result is always the sector number.
            if (read_(stream, i, buf.data(), 1))
                out.push_back(buf);
            else
                out.emplace_back();
        }
        return out;
    }

    HMODULE lib_ = nullptr;
    BackupOpenDiskFn open_ = nullptr;
    BackupGetSessionFn session_ = nullptr;
    BackupGetFileFn file_ = nullptr;
    BackupCloseDiskFn close_ = nullptr;
    BackupOpenFileFn stream_ = nullptr;
    BackupReadSectorFn read_ = nullptr;
    BackupClearDiskFn clear_ = nullptr;
    std::vector<uint8_t> a_, b_;
};

TEST_F(Kestrum, RecordsLieAtTheirOffsets) {
    RegisteredImage image(3, Data("disk.img"));
    ASSERT_TRUE(image.ok());
    void* disk = open_(3);
    ASSERT_NE(disk, nullptr);
    // Sectors are counted with the last one rounded up. Session 0 holds both files, sa + sb, and
    // the disk's total has one more sb for the single record of session 1.
    const uint32_t sa = uint32_t((a_.size() + 511) / 512), sb = uint32_t((b_.size() + 511) / 512);
    EXPECT_EQ(U32(disk, 8), 2u);
    EXPECT_EQ(U32(disk, 12), sa + 2 * sb);
    EXPECT_EQ(U32(disk, 20), 4000000u);
    EXPECT_EQ(U32(disk, 24), 512u);

    // A time takes eight bytes: year in two, then month, day, hour, minute, second and a zero. The
    // first, ea 07 03 01 0a 14 1e 00, is 2026-03-01 10:20:30.
    void* s0 = session_(disk, 0);
    ASSERT_NE(s0, nullptr);
    // Year 2026 is ea 07; backup, begin of the first file, end of the last.
    EXPECT_EQ(Bytes(s0, 8, 24), "ea 07 03 01 0a 14 1e 00 ea 07 01 01 0c 00 00 00 ea 07 02 03 04 05 07 00");
    EXPECT_EQ(U32(s0, 40), 2u);
    EXPECT_EQ(U32(s0, 44), sa + sb);

    void* f0 = file_(disk, 0, 0);
    ASSERT_NE(f0, nullptr);
    EXPECT_EQ(Bytes(f0, 8, 4), "ea 07 01 01");
    EXPECT_EQ(Bytes(f0, 12, 3), "0c 00 00");
    // The end time lies eight bytes after the begin time: 12:00:02 for a file begun at 12:00:00.
    EXPECT_EQ(Bytes(f0, 16, 7), "ea 07 01 01 0c 00 02");
    // One row per 32-bit field: its offset, then the value expected in the first file's record and
    // in the second's.
    struct Field {
        size_t offset;
        uint32_t a, b;
    } fields[] = {
        {24, 1, 12},  // channel
        {28, 0, 1},   // record type
        {32, 3, 1},   // quality
        {36, 1, 0},   // audio
        {44, 0, 2},   // frame-rate code
        {48, uint32_t(a_.size()), uint32_t(b_.size())},
    };
    void* f1 = file_(disk, 0, 1);
    ASSERT_NE(f1, nullptr);
    for (const Field& f : fields) {
        EXPECT_EQ(U32(f0, f.offset), f.a) << f.offset;
        EXPECT_EQ(U32(f1, f.offset), f.b) << f.offset;
    }
    // Two 16-bit fields share the four bytes at 40. Read as one 32-bit value, the second record
    // would give 0x00010001.
    EXPECT_EQ(U16(f0, 40), 0);  // PAL
    EXPECT_EQ(U16(f0, 42), 0);  // 352 wide
    EXPECT_EQ(U16(f1, 40), 1);  // NTSC
    EXPECT_EQ(U16(f1, 42), 1);  // 704 wide
    EXPECT_EQ(Bytes(f1, 8, 7), "ea 07 02 03 04 05 06");

    // The second session states four files and holds one record: the
    // listing ends at the first null.
    void* s1 = session_(disk, 1);
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(U32(s1, 40), 4u);
    EXPECT_NE(file_(disk, 1, 0), nullptr);
    EXPECT_EQ(file_(disk, 1, 1), nullptr);
    // Index 2 is the first past session 0's two files. The indexes are signed, so -1 has to be
    // refused as well.
    EXPECT_EQ(file_(disk, 0, 2), nullptr);
    EXPECT_EQ(file_(disk, 0, -1), nullptr);
    EXPECT_EQ(session_(disk, 2), nullptr);
    EXPECT_EQ(session_(disk, -1), nullptr);
    // Records stay where they are while the disk is open.
    EXPECT_EQ(file_(disk, 0, 0), f0);
    close_(disk);
}

TEST_F(Kestrum, SectorsHoldTheFileAndNothingPastIt) {
    RegisteredImage image(3, Data("disk.img"));
    ASSERT_TRUE(image.ok());
    void* disk = open_(3);
    ASSERT_NE(disk, nullptr);
    const std::vector<uint8_t> pa = Padded(a_, 512), pb = Padded(b_, 512);
    const uint32_t sa = uint32_t(pa.size() / 512), sb = uint32_t(pb.size() / 512);

    // Zero means that no stream was opened, and the two numbers must differ or the reads below
    // could not tell the files apart.
    const uint32_t ha = stream_(disk, 0, 0), hb = stream_(disk, 0, 1);
    ASSERT_NE(ha, 0u);
    ASSERT_NE(hb, 0u);
    ASSERT_NE(ha, hb);
    // Two streams read side by side, and each jumps back and on.
    const auto ra = ReadAll(ha, sa, 512);
    const auto rb = ReadAll(hb, sb, 512);
    for (uint32_t i = 0; i < sa; ++i) {
        // Sector 5 of the first file is unreadable in this image. The sectors after it must still
        // match, so one bad sector does not end the stream.
        if (i == 5) {
            EXPECT_TRUE(ra[i].empty()) << "the unreadable sector gave data";
            continue;
        }
        ASSERT_EQ(ra[i].size(), 512u) << i;
        EXPECT_TRUE(std::equal(ra[i].begin(), ra[i].end(), pa.begin() + i * 512)) << i;
    }
    for (uint32_t i = 0; i < sb; ++i) {
        ASSERT_EQ(rb[i].size(), 512u) << i;
        EXPECT_TRUE(std::equal(rb[i].begin(), rb[i].end(), pb.begin() + i * 512)) << i;
    }
    std::vector<uint8_t> buf(512);
    // The stream has already been read to its end, so this is a jump back.
    ASSERT_EQ(read_(ha, 2, buf.data(), 1), 1);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), pa.begin() + 2 * 512));

    // Each row must make the read return 0. The first uses sa itself, the first number past the
    // file's last sector, sa - 1.
    struct Case {
        uint32_t stream, sector;
        int count;
        const char* what;
    } nothing[] = {
        {ha, sa, 1, "a sector past the file"},
        {ha, 0xFFFFFFFFu, 1, "the last sector number"},
        {ha, 5, 1, "an unreadable sector"},
        {0, 0, 1, "handle 0"},
        {ha, 0, 2, "two sectors"},
        {ha, 0, 0, "no sector"},
        {ha + hb + 100, 0, 1, "a handle never given"},
    };
    for (const Case& c : nothing) EXPECT_EQ(read_(c.stream, c.sector, buf.data(), c.count), 0) << c.what;

    // The same limits as for the records: session 0 has no file 2 and session 1 has no file 1.
    EXPECT_EQ(stream_(disk, 0, 2), 0u);
    EXPECT_EQ(stream_(disk, 1, 1), 0u);
    // Streams go with their disk.
    close_(disk);
    EXPECT_EQ(read_(ha, 0, buf.data(), 1), 0);
    EXPECT_EQ(read_(hb, 0, buf.data(), 1), 0);
}

// A player's thread reads while the main thread lists and opens streams.
TEST_F(Kestrum, ReadsOnAnotherThreadWhileListing) {
    RegisteredImage image(3, Data("disk.img"));
    ASSERT_TRUE(image.ok());
    void* disk = open_(3);
    ASSERT_NE(disk, nullptr);
    const std::vector<uint8_t> pb = Padded(b_, 512);
    const uint32_t sb = uint32_t(pb.size() / 512);
    const uint32_t h = stream_(disk, 0, 1);
    ASSERT_NE(h, 0u);
    std::atomic<int> wrong{0};
    // The thread uses this function's locals by reference, so it must be joined before they go.
    // Between here and the join stand EXPECT checks only: an ASSERT would return with the thread
    // still joinable, which ends the program.
    std::thread reader([&] {
        std::vector<uint8_t> buf(512);
        // Even passes start at sector 0, odd ones at sb / 2.
        for (int pass = 0; pass < 20; ++pass) {
            // Forwards, and a seek back to the middle every pass.
            for (uint32_t i = pass % 2 ? sb / 2 : 0; i < sb; ++i) {
                if (read_(h, i, buf.data(), 1) != 1 || !std::equal(buf.begin(), buf.end(), pb.begin() + i * 512))
                    ++wrong;
            }
        }
    });
    int listed = 0;
    for (int i = 0; i < 2000; ++i) {
        // Index 2 has no record. In 2000 rounds i % 3 is 0 and 1 for 667 rounds each, which gives
        // the 1334 expected below.
        listed += file_(disk, 0, i % 3) != nullptr;
        listed += session_(disk, i % 2) != nullptr;
        if (i % 100 == 0) {
            EXPECT_NE(stream_(disk, 1, 0), 0u);
        }
    }
    // Joined before the disk is closed, because closing ends the stream the thread reads.
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(listed, 1334 + 2000);  // files 0 and 1 of session 0, both sessions
    close_(disk);
}

TEST_F(Kestrum, LargeSectorsAreReadWhole) {
    RegisteredImage image(2, Data("big.img"));
    ASSERT_TRUE(image.ok());
    void* disk = open_(2);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(U32(disk, 24), 4096u);
    const std::vector<uint8_t> pa = Padded(a_, 4096);
    const uint32_t h = stream_(disk, 0, 0);
    ASSERT_NE(h, 0u);
    // Asks for one sector more than the padded file has. That last entry must come back empty, so
    // the loop below stops before it.
    const auto r = ReadAll(h, uint32_t(pa.size() / 4096) + 1, 4096);
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        ASSERT_EQ(r[i].size(), 4096u) << i;
        EXPECT_TRUE(std::equal(r[i].begin(), r[i].end(), pa.begin() + i * 4096)) << i;
    }
    EXPECT_TRUE(r.back().empty());
    close_(disk);
}

TEST_F(Kestrum, DisksThatCannotBeOpened) {
    testsupport::TempFolder folder("kestrum");
    ASSERT_TRUE(testsupport::WriteFile(folder.File("junk.img"), std::string(100, 'x')));
    RegisteredImage junk(4, folder.File("junk.img"));
    // Here the entry exists but the file it names does not, unlike disk 6, which has no entry at
    // all.
    RegisteredImage missing(5, folder.File("missing.img"));
    ASSERT_TRUE(junk.ok() && missing.ok());
    EXPECT_EQ(open_(4), nullptr);
    EXPECT_EQ(open_(5), nullptr);
    EXPECT_EQ(open_(6), nullptr);  // no entry
    EXPECT_EQ(open_(-1), nullptr);
}

// Clearing rewrites the header only; the disk ends with it.
TEST_F(Kestrum, AClearedDiskOpensWithNoSessions) {
    testsupport::TempFolder folder("kestrum");
    // Clearing writes into the image, so it works on a copy and leaves the shared disk.img as the
    // other tests need it.
    const std::string copy = folder.File("disk.img");
    const std::vector<uint8_t> before = ReadBytes(Data("disk.img"));
    ASSERT_TRUE(testsupport::WriteFile(copy, std::string(before.begin(), before.end())));
    RegisteredImage image(7, copy);
    ASSERT_TRUE(image.ok());
    void* disk = open_(7);
    ASSERT_NE(disk, nullptr);
    // Opened before the clearing to show that the clearing also ends streams already given out.
    const uint32_t h = stream_(disk, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_NE(clear_(disk), 0);
    std::vector<uint8_t> buf(512);
    EXPECT_EQ(read_(h, 0, buf.data(), 1), 0);

    // Opened anew, so the zero counts come from the image file and not from the old disk's memory.
    void* again = open_(7);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(U32(again, 8), 0u);
    EXPECT_EQ(U32(again, 12), 0u);
    EXPECT_EQ(U32(again, 20), 4000000u);
    EXPECT_EQ(U32(again, 24), 512u);
    EXPECT_EQ(session_(again, 0), nullptr);
    EXPECT_EQ(file_(again, 0, 0), nullptr);
    close_(again);

    std::vector<uint8_t> after = ReadBytes(copy);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(testsupport::Hex(after.data() + 16, 8), "00 00 00 00 00 00 00 00");
    // Puts the eight old bytes back into the copy in memory, so that comparing the whole image
    // finds any other byte that changed.
    std::memcpy(after.data() + 16, before.data() + 16, 8);
    EXPECT_TRUE(after == before) << "clearing changed more than the header's counts";
}

}  // namespace

TEST_F(Kestrum, TheOpenFaultSwitchListsFilesButOpensNone) {
    RegisteredImage image(3, Data("disk.img"));
    ASSERT_TRUE(image.ok());
    // A nonzero argument writes the value and 0 deletes it. Deleting a value that is not there
    // counts as failure, so switch it on before switching it off.
    auto setSwitch = [](DWORD on) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KESTRUM_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const bool ok = on ? RegSetValueExA(key, "FileOpenFails", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                                            sizeof on) == ERROR_SUCCESS
                           : RegDeleteValueA(key, "FileOpenFails") == ERROR_SUCCESS;
        RegCloseKey(key);
        return ok;
    };
    ASSERT_TRUE(setSwitch(1));
    void* failing = open_(3);
    // Switched off before the opened disk is checked: a failed ASSERT on the disk would otherwise
    // leave the switch on for later tests.
    ASSERT_TRUE(setSwitch(0));
    ASSERT_NE(failing, nullptr);
    EXPECT_NE(file_(failing, 0, 0), nullptr) << "the records are still listed";
    EXPECT_EQ(stream_(failing, 0, 0), 0u);
    close_(failing);
    // Read when a disk opens: a disk opened without it opens its files.
    void* disk = open_(3);
    ASSERT_NE(disk, nullptr);
    const uint32_t h = stream_(disk, 0, 0);
    EXPECT_NE(h, 0u);
    std::vector<uint8_t> buf(512);
    EXPECT_EQ(read_(h, 0, buf.data(), 1), 1);
    close_(disk);
}
