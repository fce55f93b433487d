// The control in a container, called by member id as a host program calls
// it, over stream files the stream tool wrote.
#include <windows.h>
#include <objsafe.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>
#include <thread>

#include "com/comptr.h"
#include "tests/control/quillon_pe.h"
#include "tests/control/stream_files.h"
#include "tests/control/testsite.h"
#include "tests/support/capture.h"
#include "tests/support/files.h"
#include "tests/support/hresult.h"
#include "tests/support/smalldisk.h"
#include "tests/support/wait.h"
#include "tests/driver/guidriver.h"

using namespace quillon_test;

namespace {

// The ids follow from the position: kPlay is 1 and each name after it is one more, so kGoToPos is
// 15 and kSetOSDStr 29. A name put in the middle or taken out shifts the ids of those behind it,
// and the calls would reach other methods.
enum : DISPID {
    kPlay = 1, kClose, kSetIEFullScreen, kSetOSD, kSetMute, kSetSpeed, kPause, kStop, kContinue,
    kGetPlayTimeS, kGetPlayTimeL, kGetPos, kGoToTimeS, kGoToTimeL, kGoToPos, kGetBitmap, kGetPath,
    kGetTimeLength, kGetState, kGetFile, kGetFileSize, kSetVolume, kPlayEX, kRecord, kFinishRecord,
    kFullScreen, kStep, kResize, kSetOSDStr,
};
// An event id, counted apart from the method ids: kPlay is also 1, but events are looked up in
// host.events.fired and methods are called through the host.
constexpr DISPID kPlayOver = 1;

// The record a host program keeps for PlayEX and Record: a static of the
// program, at an address that fits the 32-bit parameter.
struct Record48 {
    // The tests below read it by position: the year little-endian at 4, month at 6, day at 7, hour
    // at 8, and seven 32-bit numbers from 20 that fill it to byte 48.
    uint8_t bytes[48];
};
Record48 g_record;

std::wstring Streams() {
    const char* folder = std::getenv("KX_QUILLON_STREAMS");
    std::wstring out;
    // Widens char by char, which is right for ASCII folder names. With the variable unset the
    // result is a lone backslash, and the clips are then not found.
    for (const char* p = folder ? folder : ""; *p; ++p) out += wchar_t(*p);
    return out + L"\\";
}
// Two seconds of the test picture, PAL CIF, channel 1, with audio.
std::wstring Clip(int n) { return Streams() + L"20260101-12000" + std::to_wstring(n) + L"-01000001.mp4"; }

// A long has 32 bits on Windows, so this keeps just the low half of a 64-bit pointer. Ask Below4G
// first where the address isn't known to be low.
long Address(const void* p) { return long(uintptr_t(p)); }
bool Below4G(const void* p) { return uint64_t(uintptr_t(p)) < (uint64_t(1) << 32); }

// Child window texts, each followed by "|".
BOOL CALLBACK CollectText(HWND w, LPARAM p) {
    wchar_t text[256] = {};
    // Cuts a text to 255 characters. The "|" put after each one lets a test look for a complete
    // text, such as "OK|", and not just a part of a longer one.
    GetWindowTextW(w, text, 256);
    *reinterpret_cast<std::wstring*>(p) += std::wstring(text) + L"|";
    return TRUE;
}

// A 24- or 32-bit BMP file's picture.
testsupport::Image BmpImage(const std::vector<uint8_t>& bmp) {
    testsupport::Image img;
    // 54 bytes are the 14-byte file header and the 40-byte info header. Whatever can't be read as
    // a picture comes back as an empty image, so the checks on its content fail instead of reading
    // past the buffer.
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return img;
    auto u32 = [&](size_t at) { return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16 | uint32_t(bmp[at + 3]) << 24; };
    const uint32_t offset = u32(10);
    const int32_t width = int32_t(u32(18));
    const int32_t height = int32_t(u32(22));
    const int bits = bmp[28] | bmp[29] << 8;
    if ((bits != 24 && bits != 32) || width <= 0 || height == 0) return img;
    const int rows = height < 0 ? -height : height;
    // Rows in a BMP are padded to a multiple of four bytes: 5 pixels of 24 bits are 15 bytes and
    // take 16.
    const size_t stride = (size_t(width) * size_t(bits / 8) + 3) & ~size_t(3);
    if (offset + stride * size_t(rows) > bmp.size()) return img;
    img.width = width;
    img.height = rows;
    img.pixels.resize(size_t(width) * size_t(rows));
    for (int y = 0; y < rows; ++y) {
        // A positive height means the bottom row is stored first, so picture row 0 of 288 is read
        // from stored row 287. A negative height means top row first.
        const size_t row = offset + stride * size_t(height < 0 ? y : rows - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &bmp[row + size_t(x) * size_t(bits / 8)];
            // The file holds blue, green, red, hence the reversed indexes.
            img.pixels[size_t(y) * size_t(width) + size_t(x)] = testsupport::Rgb(p[2], p[1], p[0]);
        }
    }
    return img;
}

// Offset of the last frame of a stream file, walking its frame headers.
size_t LastFrame(const std::vector<uint8_t>& bytes, size_t from) {
    // A frame is a 16-byte header and a payload whose length stands big-endian in header bytes 14
    // and 15. With 01 20 there, the next header is 16 + 288 = 304 bytes on. The result is the last
    // position where a whole header fits; whether its payload is complete isn't checked. With less
    // than one header after from, from itself comes back.
    size_t at = from, last = from;
    while (at + 16 <= bytes.size()) {
        last = at;
        at += 16 + (size_t(bytes[at + 14]) << 8 | bytes[at + 15]);
    }
    return last;
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_HR(S_OK, OleInitialize(nullptr)); }
    void TearDown() override { OleUninitialize(); }
    bool WaitPumping(const std::function<bool()>& cond, int ms) {
        // Pumps before each look at the condition, because the control lives on this thread: a
        // wait that handled no messages would hold up the very repaint or event it waits for.
        return testsupport::WaitUntil([&] {
            Pump();
            return cond();
        }, ms);
    }
};

// Methods called with no file open answer with neutral values instead of failing: state 0, an
// empty time, position 0. A Play that fails must leave the control in that same state.
TEST_F(ControlTest, BeforeAnyPlayAndWithAMissingFile) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    EXPECT_EQ(host.CallLong(kGetState), 0);
    EXPECT_EQ(host.CallText(kGetPlayTimeS), L"");
    EXPECT_EQ(host.CallLong(kGetPos), 0);
    EXPECT_EQ(host.CallLong(kSetSpeed, {Short(2)}), 0);
    EXPECT_EQ(host.CallLong(kGoToTimeS, {Text(L"bad")}), 0) << "needs an open file: nothing done";
    EXPECT_EQ(host.CallLong(kPlay, {Text(Streams() + L"missing.mp4")}), -1);
    EXPECT_EQ(host.CallLong(kGetState), 0);
    EXPECT_EQ(host.CallLong(kGetFileSize, {Text(Streams() + L"missing.mp4")}), -1);
    EXPECT_EQ(host.CallLong(kSetIEFullScreen, {Long(0)}), -1) << "no browser";
    // An argument that is no number, from a caller with no place for the bad
    // argument's index: refused, and the control lives on.
    for (DISPID method : {kGoToPos, kGoToTimeL, kSetVolume}) {
        // Starts as S_OK so that a call which never reports an error fails the comparison.
        HRESULT refused = S_OK;
        VARIANT r = host.Call(method, {Text(L"not a number")}, &refused);
        VariantClear(&r);
        EXPECT_EQ(refused, DISP_E_TYPEMISMATCH) << method;
    }
    EXPECT_EQ(host.CallLong(kGetState), 0);
    HRESULT hr = S_OK;
    VARIANT r = host.Call(kResize, {}, &hr);
    EXPECT_HR(S_OK, hr);
    // Resize has no result, so the VARIANT must stay empty while the call itself succeeds.
    EXPECT_EQ(V_VT(&r), VT_EMPTY);
}

// Plays one clip by hand through speed, pause, seek, stop and close, then lets two more run to
// their end in the same control. The event counts are totals for the host, which is why Close must
// not have added one before the loop.
TEST_F(ControlTest, APlayedFileShowsTheBarsSeeksAndEndsOnce) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    ASSERT_EQ(host.CallLong(kPlay, {Text(Clip(0))}), 0);
    EXPECT_EQ(host.CallLong(kGetState), 1);
    EXPECT_TRUE(WaitPumping([&] { return testsupport::ShowsColourBars(host.window()); }, 10000))
        << "the test picture's bars in the control window";
    // Speed 5 is refused and the playback goes on, as the accepted calls after it show.
    EXPECT_EQ(host.CallLong(kSetSpeed, {Short(5)}), -1);
    EXPECT_EQ(host.CallLong(kSetSpeed, {Short(0)}), 0);
    EXPECT_EQ(host.CallLong(kPause), 0);
    EXPECT_EQ(host.CallLong(kContinue), 0);
    EXPECT_EQ(host.CallLong(kGoToTimeS, {Text(L"20260101120000")}), 0);
    // A time needs 14 digits. This text has 13, and the next one has the right length but a space
    // where the hour's first digit belongs, so a check of the length alone isn't enough.
    EXPECT_EQ(host.CallLong(kGoToTimeS, {Text(L"2026010112000")}), -1);
    EXPECT_EQ(host.CallLong(kGoToTimeS, {Text(L"20260101 20000")}), -1);
    EXPECT_EQ(host.CallText(kGetPlayTimeS).size(), 14u);
    EXPECT_GT(host.CallLong(kGetPos), 0);
    EXPECT_EQ(host.CallLong(kStop), 0);
    EXPECT_EQ(host.CallLong(kGetState), 1) << "Stop keeps the file open";
    EXPECT_EQ(host.CallLong(kClose), 0);
    EXPECT_EQ(host.CallLong(kGetState), 0);
    EXPECT_EQ(host.events.fired[kPlayOver], 0) << "Close is not the end of the file";

    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(host.CallLong(kPlay, {Text(Clip(n))}), 0);
        // Compares with n, not 1, since the count carries over from the first clip to the second.
        EXPECT_TRUE(WaitPumping([&] { return host.events.fired[kPlayOver] == n; }, 20000));
        // The state noted when the event arrived: the file already counts as closed by then, so a
        // host may treat PlayOver as the end of that file.
        EXPECT_EQ(host.events.state_at_play_over, 0);
        // Goes on pumping for 300 ms, so that a second event still on its way would be delivered
        // and counted.
        EXPECT_TRUE(testsupport::HoldsFor(300, [&] {
            Pump();
            return host.events.fired[kPlayOver] == n;
        })) << "PlayOver once per file";
    }
}

// Playing is exclusive among the controls of the process. The refused one must neither disturb the
// playing one nor receive its events, and the end of the first file must free the way without a
// call to Close.
TEST_F(ControlTest, ASecondControlCannotPlayWhileTheFirstPlaysOn) {
    Hosted first(0, 0, 352, 288);
    Hosted second(360, 0, 352, 288);
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(second.Ok());
    ASSERT_EQ(first.CallLong(kPlay, {Text(Clip(1))}), 0);
    EXPECT_EQ(second.CallLong(kPlay, {Text(Clip(2))}), -1);
    EXPECT_EQ(second.CallLong(kGetState), 0);
    EXPECT_TRUE(WaitPumping([&] { return first.events.fired[kPlayOver] == 1; }, 20000))
        << "the first control's own end";
    // The end was reported to the control that played, not to the one that was turned away.
    EXPECT_EQ(second.events.fired[kPlayOver], 0);
    // Free again: the second plays and gets its own end.
    ASSERT_EQ(second.CallLong(kPlay, {Text(Clip(2))}), 0);
    EXPECT_TRUE(WaitPumping([&] { return second.events.fired[kPlayOver] == 1; }, 20000));
    EXPECT_EQ(first.events.fired[kPlayOver], 1);
}

TEST_F(ControlTest, AClickOnTheVideoFiresClick) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    ASSERT_EQ(host.CallLong(kPlay, {Text(Clip(0))}), 0);
    ASSERT_TRUE(WaitPumping([&] { return testsupport::ShowsColourBars(host.window()); }, 10000));
    // The video may be shown in a child window lying over the control, and a click would land
    // there. Without a child the control's own window gets it.
    HWND video = GetWindow(host.window(), GW_CHILD);
    HWND target = video ? video : host.window();
    // Sends both button down and button up, one whole click, and expects exactly one event for the
    // pair.
    SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    EXPECT_TRUE(WaitPumping([&] { return host.events.fired[DISPID_CLICK] == 1; }, 5000));
    host.CallLong(kClose);
}

// PlayEX takes the record's address as a plain number. The test gives it a good address, a
// reserved one, an unmapped one and a read-only one, then repeats the good one as an untrusted
// caller. The file must play in every case; what differs is whether the record is filled.
TEST_F(ControlTest, PlayExFillsTheHostsRecordOnlyWhereItMay) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(Below4G(&g_record)) << "the test links low, as the player does";
    // The pattern makes untouched bytes recognisable: the first four must still show it after the
    // call, while the date fields must not.
    std::memset(&g_record, 0xA5, sizeof g_record);
    ASSERT_EQ(host.CallLong(kPlayEX, {Text(Clip(0)), Long(Address(&g_record))}), 0);
    host.CallLong(kClose);
    const uint8_t* b = g_record.bytes;
    EXPECT_EQ(b[0] & b[1] & b[2] & b[3], 0xA5) << "reserved untouched";
    EXPECT_EQ(b[4] | b[5] << 8, 2026);
    EXPECT_EQ(b[6], 1);
    EXPECT_EQ(b[7], 1);
    EXPECT_EQ(b[8], 12);
    int32_t fields[7];
    // Copied out with memcpy, because the record is a plain byte array with no promise of
    // alignment for int32_t.
    std::memcpy(fields, b + 20, sizeof fields);
    EXPECT_EQ(fields[0], 0) << "channel";
    EXPECT_EQ(fields[3], 1) << "audio";
    EXPECT_EQ(fields[5], 0) << "standard";
    EXPECT_EQ(fields[6], 0) << "resolution";

    // Reserved but not committed, and read-only: nothing written, no crash.
    void* reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(reserved, nullptr);
    // The system chooses this address. When it doesn't fit into the parameter the case is left
    // out, as a cut address would test some other place.
    if (Below4G(reserved)) {
        EXPECT_EQ(host.CallLong(kPlayEX, {Text(Clip(0)), Long(Address(reserved))}), 0);
        host.CallLong(kClose);
    }
    VirtualFree(reserved, 0, MEM_RELEASE);
    EXPECT_EQ(host.CallLong(kPlayEX, {Text(Clip(0)), Long(0x10)}), 0) << "an unmapped address plays as 0";
    host.CallLong(kClose);
    Record48* read_only = nullptr;
    // Tries fixed addresses in 16 MiB steps until one is free; VirtualAlloc gives null for a range
    // already in use. Staying under 0x80000000 keeps the address positive as a long.
    for (uintptr_t at = 0x20000000; at < 0x80000000 && !read_only; at += 0x1000000)
        read_only = static_cast<Record48*>(
            VirtualAlloc(reinterpret_cast<void*>(at), 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(read_only, nullptr);
    // The pattern has to go in before the page becomes read-only, as the test itself couldn't
    // write to it afterwards.
    std::memset(read_only, 0x3C, sizeof *read_only);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(read_only, 4096, PAGE_READONLY, &old));
    EXPECT_EQ(host.CallLong(kPlayEX, {Text(Clip(0)), Long(Address(read_only))}), 0);
    host.CallLong(kClose);
    for (uint8_t byte : read_only->bytes) ASSERT_EQ(byte, 0x3C);
    // Unlike PlayEX, which plays without a record, Record refuses when it is given none.
    EXPECT_EQ(host.CallLong(kRecord, {Text(Streams()), Long(0)}), -1) << "Record needs a record";

    // Once a host declared untrusted callers the address is not used.
    com::ComPtr<IObjectSafety> safety;
    ASSERT_HR(S_OK, host.dispatch()->QueryInterface(IID_IObjectSafety, safety.PutVoid()));
    // The flag is given as both mask and value, so it is the one option changed, and changed to
    // on. It stays on for the rest of this control's life, which is why the host program's cases
    // come first.
    ASSERT_HR(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                      INTERFACESAFE_FOR_UNTRUSTED_CALLER));
    // Another pattern than before, so neither an old result nor a new write can pass for untouched
    // memory.
    std::memset(&g_record, 0x5A, sizeof g_record);
    // The call still answers 0: the file plays and the address is simply left alone.
    EXPECT_EQ(host.CallLong(kPlayEX, {Text(Clip(0)), Long(Address(&g_record))}), 0);
    for (uint8_t byte : g_record.bytes) ASSERT_EQ(byte, 0x5A);
    testsupport::TempFolder clips{"quillon"};
    // Record can't do without the record, so here the unused address means a refusal, and no clip
    // may be left in the folder.
    EXPECT_EQ(host.CallLong(kRecord, {Text(clips.WPath()), Long(Address(&g_record))}), -1);
    EXPECT_TRUE(testsupport::FilesIn(clips.Path()).empty());
    host.CallLong(kClose);
    VirtualFree(read_only, 0, MEM_RELEASE);
}

TEST_F(ControlTest, SnapshotsAreTimeNamedBitmapsOfTheBars) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    ASSERT_EQ(host.CallLong(kPlay, {Text(Clip(0))}), 0);
    ASSERT_TRUE(WaitPumping([&] { return testsupport::ShowsColourBars(host.window()); }, 10000));
    // The clip lasts two seconds. Pausing keeps it from running out, which would close the file
    // before the snapshot is taken.
    host.CallLong(kPause);
    testsupport::TempFolder shots{"quillon"};
    std::wstring folder = shots.WPath();
    // WPath() ends in a backslash. Without it the path names the folder itself, and the method has
    // to add the separator and a file name of its own.
    folder.pop_back();
    EXPECT_EQ(host.CallLong(kGetBitmap, {Text(folder)}), 0);
    const auto files = testsupport::FilesIn(shots.Path());
    ASSERT_EQ(files.size(), 1u);
    // The sample name serves for its length alone: 15 characters of date and time, then ".bmp".
    // The digits depend on when the picture is taken, so they aren't compared.
    EXPECT_EQ(files[0].size(), std::string("20261213-210509.bmp").size());
    EXPECT_EQ(files[0].substr(15), ".bmp");
    const std::vector<uint8_t> bmp = testsupport::ReadBytes(shots.File(files[0]));
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_TRUE(testsupport::ShowsColourBars(BmpImage(bmp))) << "the snapshot shows the test picture";
    // A folder that doesn't exist is an error; it must not be created on the way.
    EXPECT_EQ(host.CallLong(kGetBitmap, {Text(folder + L"\\missing\\shot.bmp")}), -1);
    EXPECT_FALSE(testsupport::Exists(shots.File("missing")));
    host.CallLong(kClose);
}

// An untrusted caller's snapshot needs a name ending in .bmp and a file that doesn't exist yet.
// The four cases combine the two conditions, and just the one that meets both succeeds.
TEST_F(ControlTest, AnUntrustedCallersSnapshotOnlyMakesNewBitmaps) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    ASSERT_EQ(host.CallLong(kPlay, {Text(Clip(0))}), 0);
    ASSERT_TRUE(WaitPumping([&] { return testsupport::ShowsColourBars(host.window()); }, 10000));
    host.CallLong(kPause);
    com::ComPtr<IObjectSafety> safety;
    ASSERT_HR(S_OK, host.dispatch()->QueryInterface(IID_IObjectSafety, safety.PutVoid()));
    ASSERT_HR(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                      INTERFACESAFE_FOR_UNTRUSTED_CALLER));
    testsupport::TempFolder shots{"quillon"};
    const std::string kept = "a page must not replace this";
    struct Case {
        const char* name;
        bool exists;
        long result;
    } cases[] = {
        {"notes.txt", true, -1},
        {"old.bmp", true, -1},
        {"new.txt", false, -1},
        {"new.bmp", false, 0},
    };
    for (const Case& c : cases) {
        const std::string path = shots.File(c.name);
        if (c.exists) {
            ASSERT_TRUE(testsupport::WriteFile(path, kept));
        }
        // The name is plain ASCII, so its chars can be widened one by one into the path.
        EXPECT_EQ(host.CallLong(kGetBitmap, {Text(shots.WPath() + std::wstring(c.name, c.name + std::strlen(c.name)))}),
                  c.result)
            << c.name;
        std::string bytes;
        // A refusal has two sides: an existing file keeps its content, and a new name leaves no
        // file behind. The returned -1 alone would prove neither.
        if (c.exists) {
            ASSERT_TRUE(testsupport::ReadFile(path, bytes)) << c.name;
            EXPECT_EQ(bytes, kept) << c.name << " left byte for byte";
        } else if (c.result == 0) {
            EXPECT_TRUE(testsupport::ShowsColourBars(BmpImage(testsupport::ReadBytes(path)))) << c.name;
        } else {
            EXPECT_FALSE(testsupport::Exists(path)) << c.name;
        }
    }
    host.CallLong(kClose);
}

TEST_F(ControlTest, APagesSnapshotThatTheDiskCannotTakeWholeLeavesNoFileAndIsRefused) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    ASSERT_EQ(host.CallLong(kPlay, {Text(Clip(0))}), 0);
    ASSERT_TRUE(WaitPumping([&] { return testsupport::ShowsColourBars(host.window()); }, 10000));
    host.CallLong(kPause);
    com::ComPtr<IObjectSafety> safety;
    ASSERT_HR(S_OK, host.dispatch()->QueryInterface(IID_IObjectSafety, safety.PutVoid()));
    ASSERT_HR(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                      INTERFACESAFE_FOR_UNTRUSTED_CALLER));
    // The picture is a BMP of more than 300 KiB (the last case shows it): a
    // full disk takes none of it, 300 KiB free a part, 600 KiB all of it.
    struct Case {
        uint64_t free;
        long result;
    } cases[] = {{0, -1}, {300 << 10, -1}, {600 << 10, 0}};
    // Free space is 0, then 300 << 10 = 307200 bytes, then 614400. The middle case is the hard
    // one: writing starts well and fails partway, so the control has to remove what it had begun.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.free) + " bytes free");
        testsupport::NearlyFullDisk disk(c.free);
        ASSERT_TRUE(disk.Ok()) << "no small disk filled (the test mounts a tmpfs and must run as root)";
        const std::string folder = disk.Folder();
        EXPECT_EQ(host.CallLong(kGetBitmap, {Text(std::wstring(folder.begin(), folder.end()) + L"\\shot.bmp")}),
                  c.result);
        const std::vector<std::string> files = disk.Files();
        if (c.result != 0) {
            // The first name is read just for the failure message, when the list is known not to
            // be empty.
            EXPECT_TRUE(files.empty()) << files.size() << " files, the first " << files[0];
            continue;
        }
        ASSERT_EQ(files, std::vector<std::string>{"shot.bmp"});
        const std::vector<uint8_t> bmp = testsupport::ReadBytes(folder + "\\shot.bmp");
        // Proves the middle case meaningful: a picture of 300 KiB or less would have fitted on
        // that disk and no write would have broken off.
        ASSERT_GT(bmp.size(), size_t(300) << 10);
        // Bytes 2 to 5 of a BMP hold the file's size, little-endian. Equality shows that the file
        // was written to its end.
        EXPECT_EQ(uint32_t(bmp[2] | bmp[3] << 8 | bmp[4] << 16 | uint32_t(bmp[5]) << 24), bmp.size())
            << "the header says the file's size";
        EXPECT_TRUE(testsupport::ShowsColourBars(BmpImage(bmp)));
    }
    host.CallLong(kClose);
}

// Big-endian time of the frame at `at`.
uint32_t FrameTime(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at + 8]) << 24 | uint32_t(bytes[at + 9]) << 16 | uint32_t(bytes[at + 10]) << 8 |
           bytes[at + 11];
}

// The first non-zero frame time of a stream file that starts with a frame.
uint32_t FirstTime(const std::vector<uint8_t>& bytes) {
    // Passes over frames whose time is 0. The result is 0 when no frame has a time, which the
    // caller rules out with an assertion before it calculates with it.
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16 + (size_t(bytes[at + 14]) << 8 | bytes[at + 15]))
        if (const uint32_t time = FrameTime(bytes, at)) return time;
    return 0;
}

std::string Narrow(const std::wstring& w) {
    std::string out;
    // Drops the upper half of each character, so it suits ASCII paths such as the clips' names.
    for (wchar_t c : w) out += char(c);
    return out;
}

VARIANT Wide(int64_t value) {
    VARIANT v;
    VariantInit(&v);
    // VT_I8 carries the full 64 bits. A VT_I4 argument couldn't hold a position beyond 2 GiB.
    V_VT(&v) = VT_I8;
    V_I8(&v) = value;
    return v;
}

// Builds sparse files of 3 GiB plus one clip, with real frames at chosen places and holes between.
// Size and length are asked for each layout, then one of the files is played across the 2 GiB
// mark, where a signed 32-bit position would overflow.
TEST_F(ControlTest, AFileOfThreeGigabytesHasItsSizeLengthAndPositions) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    // The first clip's frames, the last clip's frames, holes around them.
    const std::vector<uint8_t> head = testsupport::ReadBytes(Narrow(Clip(0)));
    const std::vector<uint8_t> tail = testsupport::ReadBytes(Narrow(Clip(2)));
    ASSERT_GT(head.size(), 16u);
    ASSERT_GT(tail.size(), 16u);
    const uint32_t first = FirstTime(head), head_last = FrameTime(head, LastFrame(head, 0));
    const uint32_t tail_first = FirstTime(tail), last = FrameTime(tail, LastFrame(tail, 0));
    ASSERT_NE(first, 0u);
    ASSERT_GT(head_last, first);
    ASSERT_GT(last, tail_first);
    // The second clip must be later than the first, or the expected length last - first would not
    // be a positive span.
    ASSERT_GT(tail_first, head_last);

    testsupport::TempFolder big{"quillon"};
    const std::string path = big.File("20260101-120000-01000001.mp4");
    const std::wstring wide(path.begin(), path.end());
    const int64_t gib = int64_t(1) << 30;
    constexpr int64_t kNone = -1;
    struct Case {
        const char* what;
        int64_t head_at, tail_at;  // kNone: no such frames
        long length;  // what the bounded scans find
    };
    const Case cases[] = {
        {"frames at both ends", 0, 3 * gib, long(last - first)},
        {"frames only deep inside: no scan of the window thread reaches them", gib, 2 * gib, 0},
        // A length is never negative, nor the clock's whole count: it spans
        // the frames found.
        {"frames only at its start", 0, kNone, long(head_last - first)},
        {"frames only at its end", kNone, 3 * gib, long(last - tail_first)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size is the same in all cases, even where no tail is written, so a different length
        // can come just from where the frames lie.
        const int64_t size = 3 * gib + int64_t(tail.size());
        std::vector<std::pair<int64_t, std::vector<uint8_t>>> pieces;
        if (c.head_at != kNone) pieces.push_back({c.head_at, head});
        if (c.tail_at != kNone) pieces.push_back({c.tail_at, tail});
        ASSERT_TRUE(WriteSparseFile(path, size, pieces)) << "a sparse file of 3 GB";
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
        // Joins the two halves of the size and confirms the file before the control is asked, so
        // that a file made too short isn't taken for a fault of the control.
        ASSERT_EQ((int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow, size);
        // CallCount brings back a 64-bit number, where CallLong has 32 bits and couldn't show 3
        // GiB.
        EXPECT_EQ(host.CallCount(kGetFileSize, {Text(wide)}), size) << "more than a long holds, whole";
        EXPECT_EQ(host.CallLong(kGetTimeLength, {Text(wide)}), c.length);
    }

    // Played, a jump past 2 GiB lands there and the position says so.
    ASSERT_TRUE(WriteSparseFile(path, 3 * gib + int64_t(tail.size()), {{0, head}, {3 * gib, tail}}));
    ASSERT_EQ(host.CallLong(kPlay, {Text(wide)}), 0);
    ASSERT_TRUE(WaitPumping([&] { return testsupport::ShowsColourBars(host.window()); }, 10000));
    // 3 GiB - 4096 is 3221221376, above the largest long, 2147483647. It lies in the hole just
    // before the tail, so playback has to find its way from there to the next frames.
    const int64_t target = 3 * gib - 4096;
    EXPECT_EQ(host.CallLong(kGoToPos, {Wide(target)}), 0);
    int64_t pos = 0;
    // Accepts any position from the target on, as playback may have moved on into the tail by the
    // time of the look.
    EXPECT_TRUE(WaitPumping([&] { return (pos = host.CallCount(kGetPos)) >= target; }, 10000))
        << "position " << pos;
    EXPECT_TRUE(WaitPumping([&] { return host.events.fired[kPlayOver] == 1; }, 20000)) << "the tail plays to the end";
    DeleteFileA(path.c_str());
}

// Asks for the same files twice, first as a host program and then as a page. For the page, a file
// that isn't a stream file must look just like a missing one: size -1 and length 0, so the answers
// don't even tell that it exists.
TEST_F(ControlTest, AnUntrustedCallerLearnsNothingOfFilesThatAreNotStreamFiles) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    testsupport::TempFolder dir{"quillon"};
    const std::vector<uint8_t> frames = testsupport::ReadBytes(Narrow(Clip(0)));
    // Real frames under a .txt name, and below it a stream's ending on plain text. Together they
    // show that neither the name nor the content is enough alone.
    ASSERT_TRUE(testsupport::WriteFile(dir.File("frames.txt"), std::string(frames.begin(), frames.end())));
    ASSERT_TRUE(testsupport::WriteFile(dir.File("notes.mp4"), "not a stream, only named as one"));
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(kernel.c_str(), GetFileExInfoStandard, &data));
    // The low half of the size is the whole size for a file below 4 GiB, and it fits a long below
    // 2 GiB.
    const long kernel_size = long(data.nFileSizeLow);
    auto w = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
    struct Case {
        const char* what;
        std::wstring path;
        long trusted_size, untrusted_size;
        bool untrusted_length;  // the untrusted caller still gets a length
    };
    const Case cases[] = {
        {"a stream file", Clip(0), long(frames.size()), long(frames.size()), true},
        {"a missing file", dir.WPath() + L"missing.mp4", -1, -1, false},
        {"a system file", kernel, kernel_size, -1, false},
        {"a text file named as a stream", w(dir.File("notes.mp4")), 31, -1, false},
        {"frames under another name", w(dir.File("frames.txt")), long(frames.size()), -1, false},
    };
    // Measured while the caller still counts as a host program. The page must later get this same
    // length for the stream file.
    const long length = host.CallLong(kGetTimeLength, {Text(Clip(0))});
    ASSERT_GT(length, 0);
    // These calls must come before the safety option is set, because the test doesn't switch it
    // off again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host.CallLong(kGetFileSize, {Text(c.path)}), c.trusted_size) << "a host program";
    }
    com::ComPtr<IObjectSafety> safety;
    ASSERT_HR(S_OK, host.dispatch()->QueryInterface(IID_IObjectSafety, safety.PutVoid()));
    ASSERT_HR(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                      INTERFACESAFE_FOR_UNTRUSTED_CALLER));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host.CallLong(kGetFileSize, {Text(c.path)}), c.untrusted_size) << "a page";
        EXPECT_EQ(host.CallLong(kGetTimeLength, {Text(c.path)}), c.untrusted_length ? length : 0) << "a page";
    }
}

// A path whose first 260 characters end in `name` inside `folder` (with its
// trailing backslash), padded with ".\" steps, and which goes on with `then`.
std::wstring PaddedTo(const std::wstring& folder, const std::wstring& name, const std::wstring& then) {
    // Fills up so that name ends exactly at character 260. With a folder of 30 and a name of 28
    // characters, the steps of two take the path to 232, and 232 + 28 is 260. From 31 the loop
    // stops at 231, one short, and the extra backslash makes up for it. Folder and name together
    // must not exceed 260, or nothing is padded and the name ends too late.
    std::wstring path = folder;
    while (path.size() + name.size() + 2 <= 260) path += L".\\";
    if (path.size() + name.size() < 260) path += L"\\";
    return path + name + then;
}

// The first 260 characters of each path name something a page may use, and the rest leads
// elsewhere. A method that checked a copy cut at 260 but opened the full path, or the reverse,
// would judge one file and use another. Each method that takes a path is tried, and after each the
// folder must hold the same files.
TEST_F(ControlTest, APagesPathIsTakenWholeByEveryMethodThatTakesOne) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    testsupport::TempFolder dir{"quillon"};
    const std::vector<uint8_t> frames = testsupport::ReadBytes(Narrow(Clip(0)));
    const std::string stream_name = "20260101-120000-01000001.mp4";
    ASSERT_TRUE(testsupport::WriteFile(dir.File(stream_name), std::string(frames.begin(), frames.end())));
    ASSERT_TRUE(testsupport::WriteFile(dir.File("private.txt"), std::string(32, 'p')));
    ASSERT_TRUE(testsupport::WriteFile(dir.File("frames.txt"), std::string(frames.begin(), frames.end())));
    const std::wstring folder = dir.WPath();
    const std::wstring stream = folder + std::wstring(stream_name.begin(), stream_name.end());
    ASSERT_LT(stream.size(), 200u) << "room for the padding";

    com::ComPtr<IObjectSafety> safety;
    ASSERT_HR(S_OK, host.dispatch()->QueryInterface(IID_IObjectSafety, safety.PutVoid()));
    ASSERT_HR(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                      INTERFACESAFE_FOR_UNTRUSTED_CALLER));
    // The stream file itself is the page's to ask about and play.
    ASSERT_EQ(host.CallLong(kGetFileSize, {Text(stream)}), long(frames.size()));
    const long length = host.CallLong(kGetTimeLength, {Text(stream)});
    ASSERT_GT(length, 0);
    ASSERT_EQ(host.CallLong(kPlay, {Text(stream)}), 0);
    host.CallLong(kClose);

    // From the stream file's name back into its folder, or up to the root.
    std::wstring to_root;
    // Forty steps up are more than the folder is deep. Steps beyond the root stay at the root, so
    // the exact depth doesn't matter.
    for (int i = 0; i < 40; ++i) to_root += L"\\..";
    struct Target {
        const char* what;
        std::wstring then;
    } targets[] = {
        {"a private file of 32 bytes", L"\\..\\private.txt"},
        {"frames under another name", L"\\..\\frames.txt"},
        {"a system file", to_root + L"\\etc\\passwd"},
    };
    struct Case {
        std::string what;
        DISPID method;
        std::wstring path;
        bool needs_open;  // the method needs a file open
        long refused;
    };
    std::vector<Case> cases;
    for (const Target& t : targets) {
        const std::wstring path = PaddedTo(folder, std::wstring(stream_name.begin(), stream_name.end()), t.then);
        // Confirms that the cut falls right behind the stream's name and that the first 260
        // characters don't depend on what follows.
        ASSERT_EQ(path.substr(0, 260), PaddedTo(folder, std::wstring(stream_name.begin(), stream_name.end()), L""));
        cases.push_back({std::string("GetFileSize, ") + t.what, kGetFileSize, path, false, -1});
        cases.push_back({std::string("GetTimeLength, ") + t.what, kGetTimeLength, path, false, 0});
        cases.push_back({std::string("Play, ") + t.what, kPlay, path, false, -1});
        cases.push_back({std::string("PlayEX, ") + t.what, kPlayEX, path, false, -1});
    }
    // A new bitmap's name in the first 260 characters, somewhere else after them.
    cases.push_back({"GetBitmap", kGetBitmap, PaddedTo(folder, L"shot.bmp", L"\\..\\..\\elsewhere.bmp"), true, -1});
    cases.push_back({"Record", kRecord, PaddedTo(folder, L"clips", L"\\..\\..\\"), false, -1});
    // Listed after the test's own files are written, as the state that must be found again after
    // each call.
    const std::vector<std::string> files = testsupport::FilesIn(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GetBitmap needs a picture. Without an open file it could fail for that reason, and the
        // path would not be tested at all.
        if (c.needs_open) {
            ASSERT_EQ(host.CallLong(kPlay, {Text(stream)}), 0);
            ASSERT_TRUE(WaitPumping([&] { return testsupport::ShowsColourBars(host.window()); }, 10000));
            host.CallLong(kPause);
        }
        long result = -9999;
        // PlayEX and Record take a second argument. It has to be passed, or the call could fail
        // over the missing argument and say nothing about the path.
        if (c.method == kPlayEX)
            result = host.CallLong(c.method, {Text(c.path), Long(0)});
        else if (c.method == kRecord)
            result = host.CallLong(c.method, {Text(c.path), Long(Address(&g_record))});
        else
            result = host.CallLong(c.method, {Text(c.path)});
        EXPECT_EQ(result, c.refused);
        EXPECT_EQ(host.CallLong(kGetState), c.needs_open ? 1 : 0) << "nothing opened";
        // Closes even after a refusal, so that a file opened by mistake can't change the next
        // case.
        host.CallLong(kClose);
        EXPECT_EQ(testsupport::FilesIn(dir.Path()), files) << "nothing made";
    }
}

// Records from the first frame until the file ends by itself and calls FinishRecord after that.
// The frames played last must already be in the clip, and the clip must be playable as a stream
// file.
TEST_F(ControlTest, AClipRecordedToTheFilesEndHoldsItsLastFrame) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    std::memset(&g_record, 0, sizeof g_record);
    ASSERT_EQ(host.CallLong(kPlayEX, {Text(Clip(1)), Long(Address(&g_record))}), 0);
    testsupport::TempFolder clips{"quillon"};
    // The clip is named by the play time: wait for the first frame's.
    ASSERT_TRUE(WaitPumping([&] { return host.CallLong(kGetPlayTimeL) != 0; }, 10000));
    // Hands on the record that PlayEX filled, so the order is PlayEX, a known play time, then
    // Record.
    ASSERT_EQ(host.CallLong(kRecord, {Text(clips.WPath()), Long(Address(&g_record))}), 0);
    ASSERT_TRUE(WaitPumping([&] { return host.events.fired[kPlayOver] == 1; }, 20000));
    EXPECT_EQ(host.CallLong(kFinishRecord), 0);
    const auto files = testsupport::FilesIn(clips.Path());
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].size(), 28u) << files[0];
    // Leaves out the last digit of the seconds, because the play time may have moved on a little
    // before the recording began. The check below resumes behind that digit, at position 15.
    EXPECT_EQ(files[0].substr(0, 14), "20260101-12000") << "named by the play time";
    EXPECT_EQ(files[0].substr(15), "-01000001.mp4") << files[0];
    const std::vector<uint8_t> clip = testsupport::ReadBytes(clips.File(files[0]));
    const std::vector<uint8_t> source = testsupport::ReadBytes(Narrow(Clip(1)));
    const size_t last = LastFrame(source, 0);
    ASSERT_GT(clip.size(), source.size() - last);
    // Compares the end of the clip with the source from its last frame header on, byte for byte.
    // The size check before it keeps the iterator within the clip.
    EXPECT_TRUE(std::equal(source.begin() + long(last), source.end(), clip.end() - long(source.size() - last)))
        << "the clip ends with the file's last frame";
    EXPECT_EQ(clip[13], 6) << "a file-header frame first";

    // Played again, the clip's start comes from its frames.
    std::memset(&g_record, 0, sizeof g_record);
    std::wstring clip_path = clips.WPath() + std::wstring(files[0].begin(), files[0].end());
    ASSERT_EQ(host.CallLong(kPlayEX, {Text(clip_path), Long(Address(&g_record))}), 0);
    // The record was cleared before this PlayEX, so the date comes from the clip and isn't left
    // over from the source file.
    EXPECT_EQ(g_record.bytes[4] | g_record.bytes[5] << 8, 2026);
    EXPECT_EQ(g_record.bytes[8], 12);
    EXPECT_GT(host.CallLong(kGetTimeLength, {Text(clip_path)}), 0);
    host.CallLong(kClose);
}

TEST_F(ControlTest, BackColourIsSavedAndLoadedAndDrawn) {
    Hosted host(0, 0, 200, 150);
    ASSERT_TRUE(host.Ok());
    // A property put through Invoke has to name its value argument DISPID_PROPERTYPUT. That
    // explains the two counts of 1 in params: one argument, and one that is named.
    DISPID put = DISPID_PROPERTYPUT;
    VARIANT colour = Long(0x0000FF);  // red as an OLE colour
    DISPPARAMS params{&colour, &put, 1, 1};
    ASSERT_HR(S_OK, host.dispatch()->Invoke(DISPID_BACKCOLOR, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                                            nullptr, nullptr));
    // Asks for a repaint, so the check on the window's pixels doesn't depend on the property put
    // causing one.
    InvalidateRect(host.window(), nullptr, TRUE);
    EXPECT_TRUE(WaitPumping([&] {
        const testsupport::Image img = testsupport::CaptureWindowDC(host.window(), 200, 150);
        // Looks at the window's middle and allows 8 per colour part, as a display with fewer
        // colours may round them.
        return !img.Empty() && testsupport::Near(img.At(100, 75), testsupport::Rgb(255, 0, 0), 8);
    }, 5000));

    com::ComPtr<IPersistStreamInit> persist;
    ASSERT_HR(S_OK, host.dispatch()->QueryInterface(IID_IPersistStreamInit, persist.PutVoid()));
    com::ComPtr<IStream> stream;
    ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
    ASSERT_HR(S_OK, persist->Save(stream.Get(), TRUE));
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    // Two 32-bit numbers are saved, the second being the colour. Streams saved by a host depend on
    // this size and order.
    EXPECT_EQ(stat.cbSize.QuadPart, 8u);
    LARGE_INTEGER zero{};
    // Save leaves the position behind its data, so the stream is rewound before reading, and again
    // before the second control loads it.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    DWORD saved[2] = {};
    stream->Read(saved, sizeof saved, nullptr);
    EXPECT_EQ(saved[0], 0x10000u);
    EXPECT_EQ(saved[1], 0x0000FFu);

    com::ComPtr<IPersistStreamInit> other;
    // The second control has no container and was never given the colour, so a red answer can come
    // from nothing but the stream.
    ASSERT_HR(S_OK, CreateControl(IID_IPersistStreamInit, other.PutVoid()));
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_HR(S_OK, other->Load(stream.Get()));
    com::ComPtr<IDispatch> other_dispatch;
    ASSERT_HR(S_OK, other->QueryInterface(IID_IDispatch, other_dispatch.PutVoid()));
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT got;
    VariantInit(&got);
    ASSERT_HR(S_OK, other_dispatch->Invoke(DISPID_BACKCOLOR, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &got, nullptr,
                                           nullptr));
    EXPECT_EQ(V_I4(&got), 0x0000FF);
}

TEST_F(ControlTest, ThePropertyPageShowsItsTextAndChangesNothing) {
    Hosted host(0, 0, 200, 150);
    ASSERT_TRUE(host.Ok());
    com::ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_HR(S_OK, host.dispatch()->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()));
    CAUUID ids{};
    ASSERT_HR(S_OK, pages->GetPages(&ids));
    ASSERT_EQ(ids.cElems, 1u);
    const GUID page_id = ids.pElems[0];
    // The caller owns the array GetPages returns, so the id is copied out of it first and the
    // array freed before an assertion could leave the test.
    CoTaskMemFree(ids.pElems);
    const GUID kPage = {0xba29d3ee, 0x681a, 0x4fb4, {0x95, 0xbc, 0x9f, 0xbf, 0xe0, 0x77, 0xd2, 0x0d}};
    ASSERT_TRUE(IsEqualGUID(page_id, kPage));

    com::ComPtr<IClassFactory> factory;
    // The page has a class of its own and is made through its class factory, the way a container
    // would do it from the id alone.
    ASSERT_HR(S_OK, ClassObject(kPage, IID_IClassFactory, factory.PutVoid()));
    com::ComPtr<IPropertyPage> page;
    ASSERT_HR(S_OK, factory->CreateInstance(nullptr, IID_IPropertyPage, page.PutVoid()));
    PROPPAGEINFO info{};
    ASSERT_HR(S_OK, page->GetPageInfo(&info));
    EXPECT_STREQ(info.pszTitle, L"General");
    CoTaskMemFree(info.pszTitle);
    IUnknown* objects[] = {host.dispatch()};
    ASSERT_HR(S_OK, page->SetObjects(1, objects));
    RECT rect{0, 0, 200, 100};
    // Activate creates the page's window inside the frame, so its texts can be found just between
    // here and Deactivate.
    ASSERT_HR(S_OK, page->Activate(host.frame(), &rect, TRUE));
    std::wstring texts;
    EnumChildWindows(host.frame(), CollectText, reinterpret_cast<LPARAM>(&texts));
    EXPECT_NE(texts.find(L"TODO: Place controls to manipulate properties of Quillon Control on this dialog.|"),
              std::wstring::npos);
    // S_FALSE means nothing to apply. Apply must accept that quietly, and the control below must
    // still report itself unchanged.
    EXPECT_HR(S_FALSE, page->IsPageDirty());
    EXPECT_HR(S_OK, page->Apply());
    EXPECT_HR(S_OK, page->Deactivate());

    com::ComPtr<IPersistStreamInit> persist;
    ASSERT_HR(S_OK, host.dispatch()->QueryInterface(IID_IPersistStreamInit, persist.PutVoid()));
    EXPECT_HR(S_FALSE, persist->IsDirty());  // no property changed
}

// Cancels the first dialog of this process that shows; false when none did.
bool CancelDialog() {
    HWND dialog = nullptr;
    // Any dialog of this process with a Cancel button will do, as the tests open one at a time.
    // The search goes on for up to ten seconds because it starts before the dialog is there.
    testsupport::WaitUntil([&] {
        guidriver::WindowQuery q;
        q.cls = "#32770";
        q.pid = GetCurrentProcessId();
        for (HWND w : guidriver::FindTopWindows(q))
            if (GetDlgItem(w, IDCANCEL) != nullptr) dialog = w;
        return dialog != nullptr;
    }, 10000);
    if (dialog == nullptr) return false;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // Waits until the window is gone. Otherwise the next round's search could find the old dialog
    // again and cancel that instead of the new one.
    return guidriver::WaitForWindowGone(dialog, 10000);
}

// The dialogs are modal: GetFile and GetPath don't return until somebody answers. So a second
// thread plays the user while this one is held inside the call.
TEST_F(ControlTest, TheFileAndFolderDialogsGiveTheChoiceOrNothing) {
    Hosted host(0, 0, 352, 288);
    ASSERT_TRUE(host.Ok());
    testsupport::TempFolder dir{"quillon"};
    const std::string first = "20260101-120000-01000001.mp4", second = "20260101-120001-01000001.mp4";
    for (int n : {0, 1})
        ASSERT_TRUE(CopyFileW(Clip(n).c_str(), (dir.WPath() + Clip(n).substr(Streams().size())).c_str(), FALSE));
    // The open dialog starts in the current folder.
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    // The cases type bare file names, which the dialog resolves against the folder it starts in.
    ASSERT_TRUE(SetCurrentDirectoryW(dir.WPath().c_str()));
    const std::wstring folder = dir.WPath();
    auto wide = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
    struct Case {
        const char* what;
        std::string typed;
        std::wstring want;
    };
    // The second clip is typed first on purpose: the joined result must keep the order typed, not
    // the order of the names.
    const Case cases[] = {
        {"one file: its path", first, folder + wide(first)},
        {"two files: their paths joined by *", "\"" + second + "\" \"" + first + "\"",
         folder + wide(second) + L"*" + folder + wide(first)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool answered = false;
        std::thread chooser([&] { answered = guidriver::AnswerFileDialog(GetCurrentProcessId(), c.typed, 10000); });
        const std::wstring got = host.CallText(kGetFile);
        // Joined before answered is read, because the other thread writes it without a lock.
        chooser.join();
        EXPECT_TRUE(answered);
        // Ignores case, as Windows paths do, so a dialog that changes the case of a name doesn't
        // fail the test.
        EXPECT_EQ(lstrcmpiW(got.c_str(), c.want.c_str()), 0) << std::string(got.begin(), got.end());
    }
    for (DISPID method : {kGetFile, kGetPath}) {
        SCOPED_TRACE(method);
        bool cancelled = false;
        std::thread canceller([&] { cancelled = CancelDialog(); });
        EXPECT_EQ(host.CallText(method), L"") << "cancelled";
        canceller.join();
        EXPECT_TRUE(cancelled);
    }
    // Goes back to the old folder before dir is destroyed, since Windows won't remove a folder
    // that is a process's current one.
    SetCurrentDirectoryW(before);
}

TEST_F(ControlTest, TheAboutBoxShowsAndClosesWithOk) {
    Hosted host(0, 0, 200, 150);
    ASSERT_TRUE(host.Ok());
    std::wstring seen;
    // The about box holds this thread inside Call, so the texts are read and the button pressed
    // from a second one.
    std::thread closer([&] {
        HWND dialog = nullptr;
        // Found only once its controls are there and it is shown.
        testsupport::WaitUntil([&] {
            dialog = FindWindowW(L"#32770", L"About Quillon Control");
            return dialog != nullptr && GetDlgItem(dialog, IDOK) != nullptr && IsWindowVisible(dialog);
        }, 10000);
        if (dialog == nullptr) return;
        EnumChildWindows(dialog, CollectText, reinterpret_cast<LPARAM>(&seen));
        // Posted, not sent, so the closing thread doesn't wait for the dialog to act on it.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // Begins as a failure, so S_OK must come from the call. The same goes for seen, which is
    // complete once the thread has been joined.
    HRESULT hr = E_FAIL;
    host.Call(DISPID_ABOUTBOX, {}, &hr);
    closer.join();
    EXPECT_HR(S_OK, hr);
    EXPECT_NE(seen.find(L"Quillon Control, Version 1.0|"), std::wstring::npos) << std::string(seen.begin(), seen.end());
    EXPECT_NE(seen.find(L"OK|"), std::wstring::npos);
}

}  // namespace
