// Runs the image tool on files of the stream tool and reads the image back:
// records from the names and frame times, sectors byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "outside/portable/backupimage.h"
#include "tests/support/files.h"

namespace {

using testsupport::ReadBytes;

// Hands back the command's exit code, or -1 when the shell did not exit normally, so a run that
// broke off cannot pass for exit code 0. The command's error output is dropped.
int Shell(const std::string& cmd) {
    int status = std::system((cmd + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The two stream files are made once and shared by the suite's cases, which only read them. The
// image path is shared too, so a case has to build its own image before it decodes one.
class BackupImageTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder comes first because A() and B() build their paths from it.
        folder_ = new testsupport::TempFolder("backupimage");
        // Channel 1 PAL, quality 3, audio, rate code 0; channel 12 NTSC alarm,
        // quality 1 at 704 wide, no audio, rate code 2.
        ASSERT_EQ(Shell(std::string(STREAMTOOL_PATH) + " --seconds 3 --start 2026-01-01T12:00:00 " + A()), 0);
        ASSERT_EQ(Shell(std::string(STREAMTOOL_PATH) + " --seconds 2 --size ntsc-2cif --start 2026-02-03T04:05:06 " + B()),
                  0);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // The first fourteen digits repeat the --start time given to the stream tool, 2026-01-01
    // 12:00:00 here. The cases compare the decoded start with it.
    static std::string A() { return folder_->File("20260101-120000-01000301.mp4"); }
    static std::string B() { return folder_->File("20260203-040506-12171704.mp4"); }
    static std::string Image() { return folder_->File("disk.img"); }

    static int Tool(const std::string& args) { return Shell(std::string(BACKUPIMAGE_PATH) + " " + args); }

    // Loads the whole image into memory and lets DecodeTables read it through a callback. The
    // bytes stay with the caller, who can then compare the data area too. A failure prints the
    // decoder's error and returns false, so callers wrap the call in ASSERT_TRUE.
    bool Decode(backupimage::Image* image, std::vector<uint8_t>* bytes) {
        *bytes = ReadBytes(Image());
        const std::vector<uint8_t>& b = *bytes;
        std::string error;
        // Answers like a file read: a short count at the end of the image and 0 past it. The
        // offset is tested first because the unsigned subtraction below would wrap for an offset
        // beyond the end.
        auto read = [&b](uint64_t offset, uint8_t* dst, size_t n) -> size_t {
            if (offset >= b.size()) return 0;
            const size_t k = std::min<uint64_t>(n, b.size() - offset);
            std::memcpy(dst, b.data() + offset, k);
            return k;
        };
        const bool ok = backupimage::DecodeTables(read, image, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    static testsupport::TempFolder* folder_;
};
testsupport::TempFolder* BackupImageTool::folder_ = nullptr;

// Uses EXPECT for every field, so one failure shows all the parts of the time that differ.
void ExpectTime(const backupimage::DateTime& t, int y, int mo, int d, int h, int mi, int s) {
    EXPECT_EQ(t.year, y);
    EXPECT_EQ(t.month, mo);
    EXPECT_EQ(t.day, d);
    EXPECT_EQ(t.hour, h);
    EXPECT_EQ(t.minute, mi);
    EXPECT_EQ(t.second, s);
}

// Each file's sectors hold its bytes, then zeros to the end of the last one.
TEST_F(BackupImageTool, SessionsOfStreamFilesAtEverySectorSize) {
    const std::vector<uint8_t> a = ReadBytes(A()), b = ReadBytes(B());
    // An empty input would take no sectors and make the comparisons below pass without showing
    // anything.
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // Size 0 stands for an image without sector data: the records are still there, but every
    // sector count is 0.
    for (uint32_t size : {512u, 2048u, 4096u, 0u}) {
        SCOPED_TRACE(size);
        // B is in both sessions. Only the second session is given a backup time; the first has to
        // fall back on a time of its own.
        ASSERT_EQ(Tool("--sector-size " + std::to_string(size) + " --total 100000 " + Image() + " --session " + A() +
                       " " + B() + " --session --backup 2026-03-01T10:20:30 " + B()),
                  0);
        backupimage::Image image;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Decode(&image, &bytes));
        // Rounds up to whole sectors: 1000 bytes at 512 give (1000 + 511) / 512 = 2. Size 0 is
        // answered apart, as it would divide by zero.
        auto sectors = [size](size_t n) { return size ? uint32_t((n + size - 1) / size) : 0u; };
        const uint32_t sa = sectors(a.size()), sb = sectors(b.size());
        EXPECT_EQ(image.sector_size, size);
        EXPECT_EQ(image.total_sectors, 100000u);
        // B counts twice: a file named again in a later session gets sectors of its own, unlike
        // the copies made with --copies.
        EXPECT_EQ(image.used_sectors, sa + 2 * sb);
        EXPECT_TRUE(image.unreadable.empty());
        ASSERT_EQ(image.sessions.size(), 2u);

        const backupimage::Session& s0 = image.sessions[0];
        EXPECT_EQ(s0.file_count, 2u);
        EXPECT_EQ(s0.sectors, sa + sb);
        // The session runs from its first file's start to its last file's end, and without
        // --backup the backup time equals that end.
        ExpectTime(s0.begin, 2026, 1, 1, 12, 0, 0);
        ExpectTime(s0.end, 2026, 2, 3, 4, 5, 7);
        ExpectTime(s0.backup, 2026, 2, 3, 4, 5, 7);
        ASSERT_EQ(s0.files.size(), 2u);
        const backupimage::FileEntry& fa = s0.files[0];
        ExpectTime(fa.start, 2026, 1, 1, 12, 0, 0);
        // Three seconds of frames from 12:00:00 have their last frame in second 2, so the end is
        // 12:00:02 and not 12:00:03.
        ExpectTime(fa.end, 2026, 1, 1, 12, 0, 2);
        EXPECT_EQ(fa.channel, 1u);
        EXPECT_EQ(fa.type, 0u);
        EXPECT_EQ(fa.standard, 0u);
        EXPECT_EQ(fa.quality, 3u);
        EXPECT_EQ(fa.resolution, 0u);
        EXPECT_EQ(fa.audio, 1u);
        EXPECT_EQ(fa.frame_rate, 0u);
        // The size is in bytes and not rounded; only the sector count covers the padding.
        EXPECT_EQ(fa.size, a.size());
        EXPECT_EQ(fa.first_sector, 0u);
        EXPECT_EQ(fa.sector_count, sa);
        const backupimage::FileEntry& fb = s0.files[1];
        ExpectTime(fb.start, 2026, 2, 3, 4, 5, 6);
        ExpectTime(fb.end, 2026, 2, 3, 4, 5, 7);
        EXPECT_EQ(fb.channel, 12u);
        EXPECT_EQ(fb.type, 1u);
        EXPECT_EQ(fb.standard, 1u);
        EXPECT_EQ(fb.quality, 1u);
        EXPECT_EQ(fb.resolution, 1u);
        EXPECT_EQ(fb.audio, 0u);
        EXPECT_EQ(fb.frame_rate, 2u);
        // Sector numbers start at 0 with the first file's data and run on without a gap, here from
        // A to B.
        EXPECT_EQ(fb.first_sector, sa);

        const backupimage::Session& s1 = image.sessions[1];
        ExpectTime(s1.backup, 2026, 3, 1, 10, 20, 30);
        ASSERT_EQ(s1.files.size(), 1u);
        // Numbering goes on across sessions instead of starting again at 0.
        EXPECT_EQ(s1.files[0].first_sector, sa + sb);

        // The data: a, padded; b, padded; b again.
        std::vector<uint8_t> want;
        for (const std::vector<uint8_t>* f : {&a, &b, &b}) {
            want.insert(want.end(), f->begin(), f->end());
            // For 1000 bytes at 512: 1000 % 512 = 488, so 24 zeros follow. The outer remainder
            // turns a whole 512 into 0 when the file already ends on a sector boundary.
            want.resize(want.size() + (size ? (size - f->size() % size) % size : 0), 0);
        }
        // Without sectors the image must end where its data area would begin.
        if (size == 0) want.clear();
        // The lengths must agree before std::equal runs, because it is given no end for the image
        // bytes and would read past them if the image were short.
        ASSERT_EQ(bytes.size(), image.data_offset + want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin() + image.data_offset));
    }
}

// Fault fixtures: values out of their tables, a stated count other than the
// records, unreadable sectors numbered on the disk.
TEST_F(BackupImageTool, OverridesAndUnreadableSectors) {
    // Options act on what stands before them: --file-count on its session, --type, --quality,
    // --audio and --bad on their file. The second session holds no file at all.
    ASSERT_EQ(Tool(Image() + " --session --file-count 5 " + A() + " --type 9 --quality 7 --audio 3 --bad 0 --bad 2 " +
                   B() + " --bad 1 --session --file-count 0"),
              0);
    backupimage::Image image;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Decode(&image, &bytes));
    ASSERT_EQ(image.sessions.size(), 2u);
    // The stated count is kept as written, 5, though two records follow. The decoder must take the
    // number of records from elsewhere.
    EXPECT_EQ(image.sessions[0].file_count, 5u);
    ASSERT_EQ(image.sessions[0].files.size(), 2u);
    const backupimage::FileEntry& fa = image.sessions[0].files[0];
    EXPECT_EQ(fa.type, 9u);
    EXPECT_EQ(fa.quality, 7u);
    EXPECT_EQ(fa.audio, 3u);
    // B keeps the type from its own name; the overrides after A do not carry over.
    EXPECT_EQ(image.sessions[0].files[1].type, 1u);
    const uint32_t sb = image.sessions[0].files[1].first_sector;
    // --bad counts within its file, while the list holds disk sectors. A begins at sector 0, so
    // its 0 and 2 stay; B's 1 becomes sb + 1.
    EXPECT_EQ(image.unreadable, (std::vector<uint32_t>{0, 2, sb + 1}));
    EXPECT_EQ(image.sessions[1].file_count, 0u);
    EXPECT_TRUE(image.sessions[1].files.empty());
}

// Copies share one file's sectors; their times move on by k x 40503 mod N
// seconds and their channels run through 1 to 16.
TEST_F(BackupImageTool, CopiesOfFilesAndSessionsShareTheirSectors) {
    // Sessions 0 to 2 are the three copies holding B. Session 3 holds five copies of A, then B.
    ASSERT_EQ(Tool(Image() + " --session --session-copies 3 " + B() + " --session " + A() + " --copies 5 " + B()), 0);
    backupimage::Image image;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Decode(&image, &bytes));
    ASSERT_EQ(image.sessions.size(), 4u);
    const backupimage::Session& one = image.sessions[0];
    ASSERT_EQ(one.files.size(), 1u);
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(image.sessions[i].files.size(), 1u);
        EXPECT_EQ(image.sessions[i].files[0].first_sector, one.files[0].first_sector);
        EXPECT_EQ(image.sessions[i].file_count, 1u);
        EXPECT_EQ(image.sessions[i].sectors, one.sectors);
    }
    const backupimage::Session& many = image.sessions[3];
    ASSERT_EQ(many.files.size(), 6u);
    EXPECT_EQ(many.file_count, 6u);
    // Shifts 0, 40503 % 5 = 3, 81006 % 5 = 1, 4, 2 seconds; the file starts at 12:00:00.
    const int shifts[] = {0, 3, 1, 4, 2};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const backupimage::FileEntry& f = many.files[size_t(k)];
        ExpectTime(f.start, 2026, 1, 1, 12, 0, shifts[k]);
        // The channels are 1, 8, 15, 6 and 13: for k = 3, 21 % 16 = 5, plus 1. As 7 and 16 share
        // no factor, sixteen copies would meet each channel once.
        EXPECT_EQ(f.channel, uint32_t(1 + k * 7 % 16));
        EXPECT_EQ(f.first_sector, many.files[0].first_sector);
        EXPECT_EQ(f.sector_count, many.files[0].sector_count);
        EXPECT_EQ(f.quality, 3u);
    }
    EXPECT_NE(many.files[5].first_sector, many.files[0].first_sector);
    // The five copies of A add its sectors to the session just once.
    EXPECT_EQ(many.sectors, many.files[0].sector_count + many.files[5].sector_count);
    ExpectTime(many.begin, 2026, 1, 1, 12, 0, 0);
    // The image holds each file's sectors once: B's twice (sessions 0 and 3), A's once.
    EXPECT_EQ(image.used_sectors, one.sectors + many.sectors);
}

TEST_F(BackupImageTool, RefusesWhatItCannotBuild) {
    const std::string other = folder_->File("other.mp4");
    // The same bytes as A under a name without the pattern, so the name alone can be the reason
    // for the refusal.
    ASSERT_EQ(Shell("cp " + A() + " " + other), 0);
    const std::string cases[] = {
        "",                                             // no image named
        Image() + " " + A(),                            // a file before any session
        Image() + " --session " + other,                // not named by the pattern
        Image() + " --session " + A() + " --bad 100000",  // past the file's sectors
        Image() + " --sector-size 70000 --session",     // sector size out of range
        Image() + " --type 1 --session",                // an override with no file
        Image() + " --session --nonsense",
        Image() + " --session " + A() + " --copies 0",   // no copy at all
        Image() + " --session " + A() + " --copies 65537",
        Image() + " --session-copies 2 --session " + A(),  // copies of no session
    };
    // Any code but 0 counts as a refusal. EXPECT lets the remaining cases run and names the
    // arguments that were accepted.
    for (const std::string& args : cases) EXPECT_NE(Tool(args), 0) << args;
}

}  // namespace
