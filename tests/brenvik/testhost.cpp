#include "tests/brenvik/testhost.h"

#include <cstdlib>
#include <cstring>

#include "tests/support/capture.h"
#include "tests/support/files.h"

namespace brenviktest {

HostData g_host[2];

const uint32_t kBars[8] = {0xffffff, 0xffff00, 0x00ffff, 0x00ff00, 0xff00ff, 0xff0000, 0x0000ff, 0x000000};

namespace {

int Read(HostData& d, char* buffer, int length) {
    if (d.closed) ++d.calls_after_close;
    ++d.reads;
    if (length <= 0) return 0;
    if (d.file != INVALID_HANDLE_VALUE) {
        DWORD got = 0;
        if (!ReadFile(d.file, buffer, DWORD(length), &got, nullptr)) return 0;
        return int(got);
    }
    size_t p = d.pos;
    if (p >= d.bytes.size()) return 0;
    size_t n = d.bytes.size() - p;
    if (n > size_t(length)) n = size_t(length);
    std::memcpy(buffer, d.bytes.data() + p, n);
    d.pos = p + n;
    return int(n);
}

int Seek(HostData& d, unsigned long position) {
    if (d.closed) ++d.calls_after_close;
    ++d.seeks;
    d.seek_log.push_back(uint32_t(position));
    d.pos = position;
    if (d.file != INVALID_HANDLE_VALUE) SetFilePointer(d.file, LONG(position), nullptr, FILE_BEGIN);
    return 0;
}

int BRENVIK_CALL Read0(char* b, int n) { return Read(g_host[0], b, n); }
int BRENVIK_CALL Read1(char* b, int n) { return Read(g_host[1], b, n); }
int BRENVIK_CALL Seek0(unsigned long p, unsigned long) { return Seek(g_host[0], p); }
int BRENVIK_CALL Seek1(unsigned long p, unsigned long) { return Seek(g_host[1], p); }

}  // namespace

std::vector<uint8_t> ReadWholeFile(const wchar_t* path) { return testsupport::ReadBytes(path); }

bool UseFile(int slot, const wchar_t* path) {
    HostData& d = g_host[slot];
    d.Reset(ReadWholeFile(path));
    d.file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    return d.file != INVALID_HANDLE_VALUE && !d.bytes.empty();
}

DATA_CALLBACK CallbacksFor(int slot) {
    DATA_CALLBACK cb;
    cb.read = slot == 0 ? Read0 : Read1;
    cb.seek = slot == 0 ? Seek0 : Seek1;
    return cb;
}

HostWindow::HostWindow(int width, int height) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BrenvikTestHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, L"BrenvikTestHost", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                            height, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, LONG_PTR(this));
}

HostWindow::~HostWindow() { DestroyWindow(hwnd_); }

LRESULT CALLBACK HostWindow::Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PLAY_END) {
        auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (self) self->ends.push_back({wp, lp, DWORD(GetMessageTime())});
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

HostWindow& SharedHost(int width, int height) {
    static HostWindow* host = new HostWindow(width, height);
    SetWindowPos(host->hwnd(), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    MSG stale;
    while (PeekMessageW(&stale, host->hwnd(), WM_PLAY_END, WM_PLAY_END, PM_REMOVE)) {
    }
    host->ends.clear();
    return *host;
}

std::vector<uint32_t> CaptureWindow(HWND w, int width, int height) {
    std::vector<uint32_t> px = testsupport::CaptureWindowDC(w, width, height).pixels;
    px.resize(size_t(width) * size_t(height));  // black when it could not be read
    return px;
}

int ColourDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) {
        int x = std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff));
        if (x > d) d = x;
    }
    return d;
}

}  // namespace brenviktest
