// Vidrune driven from another process: files picked in its lists, the batch
// started, stopped and closed through its buttons, the AVI files read back.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "media/common/frame.h"
#include "tests/converter/riffwalk.h"
#include "tests/driver/guidriver.h"
#include "tests/support/files.h"
#include "tests/support/programfolder.h"
#include "tests/support/recsim.h"

namespace {

using namespace guidriver;

constexpr char kPal[] = "20260101-120000-01000001.mp4";
constexpr char kPal2[] = "20260102-120000-01000001.mp4";
constexpr char kNtsc[] = "20260103-120000-01170000.mp4";

// A stream of `frames` frames: a key frame every 25, sound after each picture.
std::string Stream(int frames, size_t picture_bytes) {
    std::string s;
    for (int i = 0; i < frames; ++i) {
        for (int k = 0; k < 2; ++k) {
            media::FRAME_HEADER h;
            h.type = k == 1 ? 3 : (i % 25 == 0 ? 0 : 1);
            h.time = 1000 + uint32_t(i / 25);
            h.length = uint16_t(k == 1 ? 164 : picture_bytes);
            uint8_t head[media::kFrameHeaderSize];
            media::EncodeFrameHeader(h, head);
            s.append(reinterpret_cast<const char*>(head), sizeof head);
            s.append(h.length, char('a' + i % 26));
        }
    }
    return s;
}

ChildQuery ListOf(const char* cls) {
    ChildQuery q;
    q.cls = cls;
    return q;
}

ChildQuery Button(const char* text) {
    ChildQuery q;
    q.cls = "Button";
    q.text = text;
    return q;
}

std::vector<HWND> InReadingOrder(std::vector<HWND> w) {
    std::sort(w.begin(), w.end(), [](HWND a, HWND b) {
        const RECT ra = ScreenRect(a), rb = ScreenRect(b);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return w;
}

class Vidrune : public ::testing::Test {
protected:
    void SetUp() override {
        in_ = temp_.Path() + "in\\";
        ASSERT_TRUE(CreateDirectoryA(in_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((in_ + "sub").c_str(), nullptr));
    }
    void TearDown() override {
        if (proc_.Valid() && proc_.Running()) proc_.Kill();
    }
    void Put(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::WriteFile(in_ + name, bytes));
    }
    void Start() {
        proc_ = Process::Start(OwnFolder() + "Vidrune.exe", "", in_);
        ASSERT_TRUE(proc_.Valid());
        form_ = WaitForWindow({"Stream file converter", "TFmMain", proc_.Pid()}, 15000);
        ASSERT_TRUE(form_ != nullptr);
        ASSERT_NO_FATAL_FAILURE(FindControls());
    }
    void FindControls() {
        // Controls are told apart by where they lie: left to right, top to bottom.
        std::vector<HWND> lists = InReadingOrder(FindChildren(form_, ListOf("ListBox")));
        ASSERT_EQ(lists.size(), 4u);
        dirIn_ = lists[0];
        filesIn_ = lists[1];
        dirOut_ = lists[2];
        filesOut_ = lists[3];
        std::vector<HWND> edits = InReadingOrder(FindChildren(form_, ListOf("Edit")));
        ASSERT_EQ(edits.size(), 3u);
        selCount_ = edits[0];
        converted_ = edits[1];
        dir_ = edits[2];
        convert_ = FindChild(form_, Button("Convert"));
        stop_ = FindChild(form_, Button("Stop"));
        close_ = FindChild(form_, Button("Close"));
        ASSERT_TRUE(convert_ && stop_ && close_);
    }
    void Select(const std::vector<int>& items) {
        for (int i : items) ASSERT_TRUE(ClickListBoxItem(filesIn_, i, true));
    }
    // Clicks Convert and waits for the batch to end.
    std::string ConvertAndWait() {
        EXPECT_TRUE(Click(convert_, 60000));
        EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(stop_); }, 60000));
        return GetText(converted_);
    }
    static void ExpectFinishedAvi(const std::string& path, bool samples) {
        const riffwalk::Avi avi = riffwalk::Read(path);
        EXPECT_EQ(avi.error, "") << path;
        EXPECT_TRUE(avi.riff_size_matches) << path;
        EXPECT_EQ(avi.index.size(), avi.chunks.size()) << path;
        if (samples) {
            EXPECT_FALSE(avi.chunks.empty()) << path;
        }
    }

    testsupport::TempFolder temp_{"kx-vidrune"};
    std::string in_;
    Process proc_;
    HWND form_ = nullptr, dirIn_ = nullptr, filesIn_ = nullptr, dirOut_ = nullptr, filesOut_ = nullptr;
    HWND selCount_ = nullptr, converted_ = nullptr, dir_ = nullptr;
    HWND convert_ = nullptr, stop_ = nullptr, close_ = nullptr;
};

TEST_F(Vidrune, SelectedFilesBecomeAviFilesBesideThem) {
    Put(kNtsc, Stream(60, 700));
    Put(kPal2, Stream(60, 700));
    Put(kPal, Stream(60, 700));
    Put("notes.txt", "not a stream");
    Put("sub\\" + std::string(kPal), Stream(30, 500));
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(ListBoxItems(filesIn_), (std::vector<std::string>{kPal, kPal2, kNtsc}));
    EXPECT_TRUE(ListBoxItems(filesOut_).empty());
    EXPECT_EQ(GetText(selCount_), "0");
    EXPECT_EQ(GetText(converted_), "0");
    EXPECT_EQ(GetText(dir_), in_.substr(0, in_.size() - 1) + "\\");
    EXPECT_FALSE(IsEnabled(stop_));

    // Nothing chosen: nothing made.
    EXPECT_EQ(ConvertAndWait(), "0");
    EXPECT_TRUE(ListBoxItems(filesOut_).empty());

    Select({0, 2});
    EXPECT_TRUE(WaitUntil([&] { return GetText(selCount_) == "2"; }, 5000));
    EXPECT_EQ(ConvertAndWait(), "2");
    const std::string pal_avi = "20260101-120000-01000001.avi", ntsc_avi = "20260103-120000-01170000.avi";
    EXPECT_EQ(ListBoxItems(filesOut_), (std::vector<std::string>{pal_avi, ntsc_avi}));
    ExpectFinishedAvi(in_ + pal_avi, true);
    ExpectFinishedAvi(in_ + ntsc_avi, true);
    EXPECT_EQ(riffwalk::Read(in_ + pal_avi).streams.size(), 3u);   // audio by name
    EXPECT_EQ(riffwalk::Read(in_ + ntsc_avi).streams.size(), 2u);
    EXPECT_FALSE(testsupport::Exists(in_ + "20260102-120000-01000001.avi"));

    // A click resets the counters; a double click converts what it selects.
    ASSERT_TRUE(DoubleClickListBoxItem(filesIn_, 1));
    EXPECT_TRUE(WaitUntil([&] { return testsupport::Exists(in_ + "20260102-120000-01000001.avi"); }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(stop_) && GetText(converted_) == "1"; }, 20000));
    EXPECT_EQ(GetText(selCount_), "1");
    EXPECT_EQ(ListBoxItems(filesOut_).size(), 3u);

    // Opening another input folder takes the output along.
    const std::vector<std::string> dirs = ListBoxItems(dirIn_);
    int sub = -1;
    for (size_t i = 0; i < dirs.size(); ++i) {
        if (dirs[i].find("sub") != std::string::npos) sub = int(i);
    }
    ASSERT_GE(sub, 0);
    ASSERT_TRUE(DoubleClickListBoxItem(dirIn_, sub));
    EXPECT_TRUE(WaitUntil([&] { return GetText(dir_) == in_ + "sub\\"; }, 5000)) << GetText(dir_);
    EXPECT_EQ(ListBoxItems(filesIn_), std::vector<std::string>{kPal});
    EXPECT_TRUE(ListBoxItems(filesOut_).empty());
    // ... and back out by the parent's line.
    const std::vector<std::string> lines = ListBoxItems(dirIn_);
    ASSERT_GE(lines.size(), 2u);
    ASSERT_TRUE(DoubleClickListBoxItem(dirIn_, sub - 1));
    EXPECT_TRUE(WaitUntil([&] { return GetText(dir_) == in_; }, 5000)) << GetText(dir_);
}

TEST_F(Vidrune, StopAndCloseDuringABatchLeaveFinishedFiles) {
    const std::string big = Stream(20000, 1500);  // about 34 MB a file
    const char* names[] = {"20260101-120000-01000001.mp4", "20260101-130000-01000001.mp4",
                           "20260101-140000-01000001.mp4", "20260101-150000-01000001.mp4"};
    for (const char* n : names) Put(n, big);
    ASSERT_NO_FATAL_FAILURE(Start());
    Select({0, 1, 2, 3});
    EXPECT_TRUE(WaitUntil([&] { return GetText(selCount_) == "4"; }, 5000));

    ClickAsync(convert_);
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(stop_); }, 20000));
    ASSERT_TRUE(Click(stop_, 20000));
    ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(stop_); }, 30000));
    // The file being converted ends at once and counts; the rest are not begun.
    const std::vector<std::string> made = ListBoxItems(filesOut_);
    EXPECT_EQ(GetText(converted_), std::to_string(made.size()));
    EXPECT_GE(made.size(), 1u);
    EXPECT_LT(made.size(), 4u);
    for (const std::string& m : made) ExpectFinishedAvi(in_ + m, true);

    // Close in the middle of the next batch: the window goes after the loop.
    for (const std::string& m : made) DeleteFileA((in_ + m).c_str());
    ClickAsync(convert_);
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(stop_); }, 20000));
    PostMessageA(form_, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(proc_.WaitExit(30000, &code));
    EXPECT_EQ(code, 0u);
    const std::vector<std::string> left = testsupport::FilesIn(in_);
    int avis = 0;
    for (const std::string& f : left) {
        if (f.size() > 4 && f.substr(f.size() - 4) == ".avi") {
            ++avis;
            ExpectFinishedAvi(in_ + f, false);
        }
    }
    EXPECT_GE(avis, 1);
    EXPECT_LT(avis, 4);
}

TEST_F(Vidrune, ASourceLargerThanTheFreeSpaceEndsTheBatchBeforeIt) {
    ULARGE_INTEGER avail;
    ASSERT_TRUE(GetDiskFreeSpaceExA(in_.c_str(), &avail, nullptr, nullptr));
    // Sparse: as large as the drive's free space (and past 2 GiB), using none of it.
    const uint64_t size = avail.QuadPart + (uint64_t(1) << 31);
    Put(kPal, Stream(30, 500));
    {
        HANDLE h = CreateFileA((in_ + kPal2).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(size);
        EXPECT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
        EXPECT_TRUE(SetEndOfFile(h));
        CloseHandle(h);
    }
    Put(kNtsc, Stream(30, 500));
    ASSERT_NO_FATAL_FAILURE(Start());
    Select({0, 1, 2});
    ClickAsync(convert_);
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 20000));
    EXPECT_EQ(box.text, "There is not enough free space on the output drive for the next AVI file.");
    PressMessageBoxButton(box, "OK");
    ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(stop_); }, 20000));
    EXPECT_EQ(GetText(converted_), "1");
    EXPECT_TRUE(testsupport::Exists(in_ + "20260101-120000-01000001.avi"));
    EXPECT_FALSE(testsupport::Exists(in_ + "20260102-120000-01000001.avi"));
    EXPECT_FALSE(testsupport::Exists(in_ + "20260103-120000-01170000.avi"));
}

TEST_F(Vidrune, AFileCutShortByTheDiskOrTheSizeLimitIsToldAndNotCounted) {
    // The program's seams stand in for a full disk and for the 2 GiB limit.
    struct Case {
        const char* variable;
        const char* text;
    } cases[] = {
        {"KX_AVI_WRITE_LIMIT", "The output drive refused to take more: the AVI file holds the part written before."},
        {"KX_AVI_MAX_BYTES", "The AVI file reached its largest size: it holds the part of the stream before that."},
    };
    Put(kPal, Stream(100, 700));  // about 140 KB of AVI file
    Put(kPal2, Stream(10, 300));  // about 15 KB
    const std::string cut = "20260101-120000-01000001.avi", whole = "20260102-120000-01000001.avi";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        DeleteFileA((in_ + cut).c_str());
        DeleteFileA((in_ + whole).c_str());
        ASSERT_TRUE(SetEnvironmentVariableA(c.variable, "60000"));
        Start();
        SetEnvironmentVariableA(c.variable, nullptr);
        ASSERT_FALSE(HasFatalFailure());
        Select({0, 1});
        EXPECT_TRUE(WaitUntil([&] { return GetText(selCount_) == "2"; }, 5000));
        ClickAsync(convert_);
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 20000));
        EXPECT_EQ(box.text, cut + ": " + c.text);
        PressMessageBoxButton(box, "OK");
        ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(stop_); }, 20000));
        // The next file is converted as usual.
        EXPECT_EQ(GetText(converted_), "1");
        ExpectFinishedAvi(in_ + cut, true);
        ExpectFinishedAvi(in_ + whole, true);
        EXPECT_LE(testsupport::ReadBytes(in_ + cut).size(), 60000u);
        proc_.Kill();
    }
}

// ---- the Unix side: a small real disk, a file-size cap, kill -9

using testsupport::UnixPath;

// A bash script run beside the test (wine starts a Unix program by its path).
// Wine gives no exit status of a Unix child: the script leaves it in a file.
struct ShellJob {
    std::string out, status;  // as this side names them
    bool started = false;
};

struct ShellResult {
    bool ended = false;
    int status = -1;
    std::string out;
};

ShellJob StartShell(const testsupport::TempFolder& work, const std::string& script) {
    static int jobs = 0;
    const std::string base = work.File("job" + std::to_string(++jobs));
    ShellJob job;
    job.out = base + ".out";
    job.status = base + ".status";
    const std::string body = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n(\n" + script + "\n) >'" + UnixPath(job.out) + "' 2>&1 </dev/null\necho $? >'" +
                             UnixPath(base) + ".tmp'\nmv '" + UnixPath(base) + ".tmp' '" + UnixPath(job.status) + "'\n";
    if (!testsupport::WriteFile(base + ".sh", body)) return job;
    job.started = testsupport::StartUnix("/bin/bash " + UnixPath(base + ".sh"));
    return job;
}

ShellResult WaitShell(const ShellJob& job, int timeoutMs) {
    ShellResult r;
    if (!job.started) return r;
    r.ended = WaitUntil([&] { return testsupport::Exists(job.status); }, timeoutMs);
    const std::vector<uint8_t> out = testsupport::ReadBytes(job.out);
    r.out.assign(out.begin(), out.end());
    if (r.ended) {
        const std::vector<uint8_t> status = testsupport::ReadBytes(job.status);
        r.status = std::atoi(std::string(status.begin(), status.end()).c_str());
    }
    return r;
}

ShellResult RunShell(const testsupport::TempFolder& work, const std::string& script, int timeoutMs = 60000) {
    return WaitShell(StartShell(work, script), timeoutMs);
}

std::string Quoted(const std::string& winePath) { return "'" + UnixPath(winePath) + "'"; }

// The stream tool's recording (real MPEG-4 pictures and sound), written by
// the test vidrune_streams.
std::vector<uint8_t> ToolRecording() {
    return testsupport::ReadBytes(OwnFolder() + "vidrune-data\\recording.mp4");
}

// Calls `take` with the header of every frame of a stream.
template <class Take>
void ForEachFrame(const std::vector<uint8_t>& stream, Take take) {
    media::FRAME_HEADER h;
    for (size_t at = 0; at + media::kFrameHeaderSize <= stream.size();) {
        if (!media::DecodeFrameHeader(stream.data() + at, stream.size() - at, &h)) {
            ++at;
            continue;
        }
        take(h);
        at += media::kFrameHeaderSize + h.length;
    }
}

// The bytes the pictures of a stream take in an AVI file's chunks.
uint64_t PictureChunkBytes(const std::vector<uint8_t>& stream) {
    uint64_t total = 0;
    ForEachFrame(stream, [&](const media::FRAME_HEADER& h) {
        if (h.type <= 2) total += 8 + h.length + (h.length & 1);
    });
    return total;
}

// The largest chunk an AVI file of the stream holds: a picture as it is, a
// sound block as its PCM (two 16-bit samples a code byte).
size_t LargestChunk(const std::vector<uint8_t>& stream) {
    size_t largest = 0;
    ForEachFrame(stream, [&](const media::FRAME_HEADER& h) {
        largest = std::max(largest, h.type == 3 && h.length >= 4 ? 4 * (size_t(h.length) - 4) : size_t(h.length));
    });
    return largest;
}

constexpr uint64_t kLongStreamBytes = 200u << 20;

// Vidrune's folders lie where the Unix side can name them too.
class VidruneOnUnixSide : public Vidrune {
protected:
    void SetUp() override {
        ASSERT_TRUE(unix_.Ok() && work_.Ok());
        in_ = unix_.Path() + "in\\";
        ASSERT_TRUE(CreateDirectoryA(in_.c_str(), nullptr));
    }
    void TearDown() override {
        EndApp();
        if (!mounted_.empty()) RunShell(work_, "umount -l " + Quoted(mounted_));
        Vidrune::TearDown();
    }
    void EndApp() {
        if (app_ != nullptr) {
            TerminateProcess(app_, 1);
            if (WaitForSingleObject(app_, 10000) != WAIT_OBJECT_0) {
                std::printf("the converter (process %lu) was still running 10 s after it was ended\n",
                            static_cast<unsigned long>(GetProcessId(app_)));
                std::fflush(stdout);
            }
            CloseHandle(app_);
            app_ = nullptr;
        }
        if (proc_.Valid() && proc_.Running()) proc_.Kill();
        proc_ = Process();
    }
    DWORD AppPid() const { return app_ != nullptr ? GetProcessId(app_) : proc_.Pid(); }

    // A tmpfs of `size` on a new folder `name` of the input folder: a real
    // small disk (mounting needs root). False with the reason when it cannot.
    bool MountSmallDisk(const std::string& name, const std::string& size, std::string* why) {
        const std::string folder = in_ + name;
        if (!CreateDirectoryA(folder.c_str(), nullptr)) {
            // Not a limit of the machine, as a refused mount is: the test fails.
            *why = "the folder " + folder + " could not be made (error " + std::to_string(GetLastError()) + ")";
            ADD_FAILURE() << *why;
            return false;
        }
        const ShellResult r = RunShell(work_, "mount -t tmpfs -o size=" + size + " kx-vidrune " + Quoted(folder));
        if (!r.ended || r.status != 0) {
            *why = r.out;
            return false;
        }
        mounted_ = folder;
        return true;
    }
    void Unmount() {
        if (mounted_.empty()) return;
        RunShell(work_, "umount -l " + Quoted(mounted_));
        RemoveDirectoryA(mounted_.c_str());
        mounted_.clear();
    }

    // Vidrune started by bash after `prelude`: what the shell sets (a file-size
    // cap) holds for the program. The shell's process number is the program's.
    void StartFromShell(const std::string& prelude) {
        KillProcessesNamed("Vidrune.exe");
        const std::string pid_file = work_.File("vidrune.pid");
        DeleteFileA(pid_file.c_str());
        StartShell(work_, "cd " + Quoted(in_) + "\necho $BASHPID >" + Quoted(pid_file) + "\n" + prelude +
                              "\nexec \"${WINELOADER:-/usr/lib/wine/wine64}\" " + Quoted(OwnFolder() + "Vidrune.exe"));
        form_ = WaitForWindow({"Stream file converter", "TFmMain", 0}, 20000);
        ASSERT_TRUE(form_ != nullptr);
        app_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                           ProcessOf(form_));
        ASSERT_TRUE(app_ != nullptr);
        ASSERT_NO_FATAL_FAILURE(FindControls());
        ASSERT_TRUE(WaitUntil([&] { return testsupport::Exists(pid_file); }, 5000));
        const std::vector<uint8_t> pid = testsupport::ReadBytes(pid_file);
        unix_pid_ = std::atoi(std::string(pid.begin(), pid.end()).c_str());
        ASSERT_GT(unix_pid_, 0);
    }

    // Opens the output folder's subfolder `name` as the operator would: a
    // double click on its line.
    void OpenOutputFolder(const std::string& name) {
        const std::vector<std::string> dirs = ListBoxItems(dirOut_);
        int at = -1;
        for (size_t i = 0; i < dirs.size(); ++i) {
            if (dirs[i].find(name) != std::string::npos) at = int(i);
        }
        ASSERT_GE(at, 0);
        ASSERT_TRUE(DoubleClickListBoxItem(dirOut_, at));
        ASSERT_TRUE(WaitUntil([&] { return GetText(dir_) == in_ + name + "\\"; }, 5000)) << GetText(dir_);
    }

    // ffprobe reads every picture of the file, without a word of complaint.
    void ExpectOtherToolsReadAll(const std::string& path, size_t pictures) {
        const ShellResult r = RunShell(work_, "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                              "stream=nb_read_frames -of csv=p=0 " + Quoted(path));
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, std::to_string(pictures) + "\n") << path;
    }

    testsupport::TempFolder unix_{"kx-vidrune", "Z:\\tmp"};
    testsupport::TempFolder work_{"kx-vidrune-sh", "Z:\\tmp"};
    std::string mounted_;
    HANDLE app_ = nullptr;
    int unix_pid_ = 0;
};

TEST_F(VidruneOnUnixSide, AFullDiskOrAFileSizeCapLeavesAWholeShorterFileOrNone) {
    enum Kind { kSmallDisk, kSizeCap };
    struct Case {
        const char* what;
        Kind kind;
        int kib;
        int free_kib;  // what a file filling the disk before leaves free; -1: not filled
        bool file_made;
    } cases[] = {
        {"a 100 KiB disk", kSmallDisk, 100, -1, true},
        {"a 100 KiB disk filled before", kSmallDisk, 100, 0, false},
        // Room for the headers but not for a picture: an AVI file without
        // one is none.
        {"a 64 KiB disk with 4 KiB free", kSmallDisk, 64, 4, false},
        {"a 60 KiB file-size cap", kSizeCap, 60, -1, true},
        {"a 100 KiB file-size cap", kSizeCap, 100, -1, true},
        {"a 150 KiB file-size cap", kSizeCap, 150, -1, true},
        {"a file-size cap of nothing", kSizeCap, 0, -1, false},
        {"a 1 KiB file-size cap", kSizeCap, 1, -1, false},
        {"a 2 KiB file-size cap", kSizeCap, 2, -1, false},
        {"a 3 KiB file-size cap", kSizeCap, 3, -1, false},
        {"a 4 KiB file-size cap", kSizeCap, 4, -1, false},
    };
    // Over 1 MB of AVI file: the first 1 MiB the converter hands the disk
    // is already refused in part. The space check asks the drive (Z:), not
    // the small disk mounted in its folder, and lets the conversion begin.
    const std::vector<uint8_t> recording = ToolRecording();
    ASSERT_GT(recording.size(), 10000u) << "the stream tool's recording (test vidrune_streams) is missing";
    std::string source;
    for (int i = 0; i < 4; ++i) source.append(recording.begin(), recording.end());
    Put(kPal, source);
    const size_t largest = LargestChunk(recording);
    const std::string avi = "20260101-120000-01000001.avi";
    std::string no_small_disk;
    const DWORD began = GetTickCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each step is said as it is reached: a run ended from outside shows
        // which case it was in, at which step and when.
        auto say = [&](const char* step) {
            std::printf("%s: %s, %.1f s in\n", c.what, step, (GetTickCount() - began) / 1000.0);
            std::fflush(stdout);
        };
        say("begins");
        const uint64_t cap = uint64_t(c.kib) * 1024;
        std::string out = in_;
        if (c.kind == kSmallDisk) {
            std::string why;
            if (!MountSmallDisk("smalldisk", std::to_string(c.kib) + "k", &why)) {
                no_small_disk = why;
                continue;
            }
            out = in_ + "smalldisk\\";
            if (c.free_kib == 0) {
                RunShell(work_, "cat /dev/zero >" + Quoted(out + "filler"));
                ASSERT_GT(testsupport::ReadBytes(out + "filler").size(), 0u);
            } else if (c.free_kib > 0) {
                const int filler_kib = c.kib - c.free_kib;
                const ShellResult r = RunShell(work_, "head -c " + std::to_string(filler_kib) + "k /dev/zero >" +
                                                          Quoted(out + "filler") + " && df -B1 --output=avail " +
                                                          Quoted(out) + " | tail -1");
                ASSERT_TRUE(r.ended && r.status == 0) << r.out;
                ASSERT_EQ(std::atoll(r.out.c_str()), int64_t(c.free_kib) * 1024) << "free on the small disk";
            }
            ASSERT_NO_FATAL_FAILURE(Start());
            ASSERT_NO_FATAL_FAILURE(OpenOutputFolder("smalldisk"));
        } else {
            // Past the cap Linux sends SIGXFSZ, which ends a process that does
            // not ignore it; Windows has no such signal and fails the write.
            ASSERT_NO_FATAL_FAILURE(StartFromShell("ulimit -f " + std::to_string(c.kib) + "\ntrap '' XFSZ"));
        }
        say("the converter is up");
        Select({0});
        EXPECT_TRUE(WaitUntil([&] { return GetText(selCount_) == "1"; }, 5000));
        ClickAsync(convert_);
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(AppPid(), box, 30000));
        say("its message is shown");
        EXPECT_EQ(box.text, avi + ": " +
                                (c.file_made ? "The output drive refused to take more: the AVI file holds the part "
                                               "written before."
                                             : "The output drive had no room even for the start of the AVI file: no "
                                               "AVI file was made."));
        PressMessageBoxButton(box, "OK");
        ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(stop_); }, 20000));
        EXPECT_EQ(GetText(converted_), "0");
        EXPECT_FALSE(testsupport::Exists(out + avi + ".converting"));
        if (c.file_made) {
            EXPECT_EQ(ListBoxItems(filesOut_), std::vector<std::string>{avi});
            const std::vector<uint8_t> bytes = testsupport::ReadBytes(out + avi);
            EXPECT_LE(bytes.size(), cap);
            // Within what fits: one chunk more, with its header,
            // padding and index entry, would not have.
            EXPECT_GT(bytes.size() + largest + 8 + 1 + 16, cap);
            ExpectFinishedAvi(out + avi, true);
            const riffwalk::Avi read = riffwalk::Read(out + avi);
            size_t pictures = 0;
            for (const riffwalk::Chunk& k : read.chunks) pictures += k.id == "01dc" && !k.data.empty() ? 1 : 0;
            EXPECT_GT(pictures, 0u);
            ASSERT_EQ(read.streams.size(), 3u);
            EXPECT_EQ(riffwalk::U32(read.avih, 16), pictures);
            EXPECT_EQ(riffwalk::U32(read.streams[1].strh, 32), pictures);
            ExpectOtherToolsReadAll(out + avi, pictures);
        } else {
            EXPECT_FALSE(testsupport::Exists(out + avi));
            EXPECT_TRUE(ListBoxItems(filesOut_).empty());
        }
        say("checked");
        EndApp();
        DeleteFileA((out + avi).c_str());
        Unmount();
    }
    if (!no_small_disk.empty()) {
        GTEST_SKIP() << "TmpfsMount: no small disk could be mounted here (a tmpfs needs root), its cases did not run: "
                     << no_small_disk;
    }
}

TEST_F(VidruneOnUnixSide, AConversionKilledPartWayLeavesNoCutFileUnderItsNameAndTheNextBatchRemovesItsRest) {
    // The stream tool's recording, many times over: long enough a conversion
    // to be killed at a chosen point of it.
    const std::vector<uint8_t> recording = ToolRecording();
    ASSERT_GT(recording.size(), 10000u) << "the stream tool's recording (test vidrune_streams) is missing";
    const int repeats = int(kLongStreamBytes / recording.size()) + 1;
    const char kLong[] = "20260104-120000-01000000.mp4";
    const std::string avi = "20260104-120000-01000000.avi", partial = avi + ".converting";
    {
        HANDLE h = CreateFileA((in_ + kLong).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        for (int i = 0; i < repeats; ++i) {
            DWORD put = 0;
            EXPECT_TRUE(::WriteFile(h, recording.data(), DWORD(recording.size()), &put, nullptr));
        }
        CloseHandle(h);
    }
    const uint64_t source = uint64_t(recording.size()) * uint64_t(repeats);
    // The name takes no sound: the pictures are what the AVI file grows by.
    const uint64_t pictures = PictureChunkBytes(recording) * uint64_t(repeats);
    Put(kPal2, Stream(60, 700));
    const std::string small = "20260102-120000-01000001.avi";

    for (int percent : {20, 55, 90}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        ASSERT_NO_FATAL_FAILURE(StartFromShell(""));
        Select({1});
        EXPECT_TRUE(WaitUntil([&] { return GetText(selCount_) == "1"; }, 5000));
        // The moment is picked on the Unix side: once the AVI files hold that
        // share of the source's size the program is stopped, then killed.
        const uint64_t at = pictures * uint64_t(percent) / 100;
        const ShellJob killer = StartShell(
            work_, "end=$((SECONDS + 120))\nwhile [ $SECONDS -lt $end ]; do\n  s=0\n"
                   "  while read n; do s=$((s + n)); done < <(find " + Quoted(in_) +
                       " -maxdepth 1 -name '*.avi*' -printf '%s\\n')\n"
                   "  if [ $s -ge " + std::to_string(at) + " ]; then kill -STOP " + std::to_string(unix_pid_) +
                       "; echo $s; kill -KILL " + std::to_string(unix_pid_) + "; exit 0; fi\n"
                   "done\nexit 1");
        ClickAsync(convert_);
        const ShellResult killed = WaitShell(killer, 150000);
        ASSERT_TRUE(killed.ended);
        ASSERT_EQ(killed.status, 0) << "the conversion never reached " << at << " bytes: " << killed.out;
        ASSERT_EQ(WaitForSingleObject(app_, 20000), WAIT_OBJECT_0);
        CloseHandle(app_);
        app_ = nullptr;

        // Nothing under the AVI file's name; what was written keeps its
        // partial name and was cut where the kill came.
        EXPECT_FALSE(testsupport::Exists(in_ + avi));
        EXPECT_TRUE(testsupport::Exists(in_ + partial));
        EXPECT_LT(testsupport::ReadBytes(in_ + partial).size(), source);

        // The next batch into the folder removes it; the list shows whole files only.
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_EQ(ListBoxItems(filesOut_), std::vector<std::string>{});
        Select({0});
        EXPECT_TRUE(WaitUntil([&] { return GetText(selCount_) == "1"; }, 5000));
        EXPECT_EQ(ConvertAndWait(), "1");
        EXPECT_FALSE(testsupport::Exists(in_ + partial));
        EXPECT_FALSE(testsupport::Exists(in_ + avi));
        EXPECT_EQ(ListBoxItems(filesOut_), std::vector<std::string>{small});
        ExpectFinishedAvi(in_ + small, true);
        EndApp();
        DeleteFileA((in_ + small).c_str());
    }
}

// Every text of the converter's window fits its control, in every shipped
// language: the program measures the form as it shows it, with each
// control's own font.
class VidruneLayout : public Vidrune, public ::testing::WithParamInterface<const char*> {
protected:
    // The converter from a program folder of its own: the language choice
    // lies beside its string library there.
    testsupport::ProgramFolder program_{"Vidrune.exe", "kx-vidrune-layout"};
};

TEST_P(VidruneLayout, EveryTextFitsItsControl) {
    ASSERT_TRUE(program_.Ok());
    ASSERT_TRUE(testsupport::WriteFile(program_.Path() + "language.ini",
                                       std::string("[Language]\r\nCurrent=") + GetParam() + "\r\n"));
    Put(kPal, Stream(30, 500));
    proc_ = Process::Start(program_.Exe(), "", in_);
    ASSERT_TRUE(proc_.Valid());
    WindowQuery q;
    q.cls = "TFmMain";
    q.pid = proc_.Pid();
    form_ = WaitForWindow(q, 15000);
    ASSERT_TRUE(form_ != nullptr);
    ExpectLayoutFits(form_, std::string("vidrune_") + GetParam(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Languages, VidruneLayout, ::testing::Values("English", "Deutsch"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
