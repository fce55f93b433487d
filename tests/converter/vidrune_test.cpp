// Vidrune driven from another process: files picked in its lists, the batch
// started, stopped and closed through its buttons, the AVI files read back.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/common/frame.h"
#include "tests/converter/riffwalk.h"
#include "tests/driver/guidriver.h"
#include "tests/support/files.h"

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

}  // namespace
