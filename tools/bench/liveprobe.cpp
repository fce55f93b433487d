// The benchmark's probe under wine: drives Yarrow.dll and Brenvik.dll as the
// client does and reports what an operator would see. Run by
// tools/bench/benchlive.py, which measures the processor time around the
// marks printed here.
//
//   liveprobe latency FILE SECONDS [filler]
//       One wall window, mode 1. A thread here sends FILE's frames into a
//       loopback TCP connection at real-time pace, one send per frame (with
//       `filler`: 2048 zero bytes after each frame, the control run). The
//       main thread paints and polls the window's pixels: the test picture's
//       white square moves 8 pixels a frame, so its place tells the frame
//       number modulo 40. Latency: from the send of a video frame to the first
//       poll that finds its square on the window.
//   liveprobe wall PANEL_W PANEL_H WARMUP SECONDS PORT...
//       A wall of nine windows, one player in mode 1 per port (a native feeder
//       listens there). Prints "mark start" after WARMUP seconds and "mark end"
//       SECONDS later, each with every window's shown-picture counter, and
//       after each waits for a line on its input.
//   liveprobe window PORT
//       One wall window of CIF size, mode 1, fed from a native sender that
//       listens on PORT. Prints "window X Y W H", the window's client area on
//       the screen, once its first picture is shown, then keeps the window
//       live until a line comes on its input; the screen is read from outside.
//   liveprobe brenvik FILE WARMUP SECONDS
//       Brenvik plays FILE at normal speed in a CIF window; the same marks.
//   liveprobe floor sound|sound-primary|sound-48k|pictures WARMUP SECONDS
//       A bare graph of the platform's own: PCM of Brenvik's format to the
//       DirectSound renderer (sound-primary: the primary buffer set to that
//       format first; sound-48k: 48 kHz stereo, the mixer's rate, instead),
//       or a CIF picture every 40 ms to the video renderer.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/brenvik/brenvik.h"
#include "media/common/frame.h"
#include "outside/yarrow/yarrow.h"
#include "tools/bench/floorgraph.h"
#include "tools/bench/winprobe.h"
#include "tools/bench/squaremark.h"

namespace {

using benchmark::kCifH;
using benchmark::kCifW;
using benchmark::kPositions;
using benchmark::kSquare;
using benchmark::kSquareBottomGap;
using benchmark::Mark;
using benchmark::Now;
using benchmark::PrintClientRect;

bool ReadFileBytes(const char* path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return !out->empty();
}

struct Frame {
    size_t at, size;
    bool video;
};

std::vector<Frame> SplitFrames(const std::vector<uint8_t>& bytes) {
    std::vector<Frame> frames;
    size_t at = 0;
    media::FRAME_HEADER h;
    while (at + media::kFrameHeaderSize <= bytes.size() &&
           media::DecodeFrameHeader(bytes.data() + at, bytes.size() - at, &h)) {
        size_t size = media::kFrameHeaderSize + h.length;
        if (at + size > bytes.size()) break;
        frames.push_back({at, size, media::IsVideoFrame(h.type)});
        at += size;
    }
    return frames;
}

void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Sleeps until a message comes or the time is up, as a host's message loop
// does: a shorter poll would be the probe's own cost, counted as the player's.
void PumpFor(double ms) {
    const double end = Now() + ms;
    for (double left; (left = end - Now()) > 0;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left) + 1, QS_ALLINPUT);
        Pump();
    }
}

HWND MakeWindow(const wchar_t* cls, HWND parent, int x, int y, int w, int h) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = L"KxBenchForm";
        RegisterClassW(&wc);
        wc.lpszClassName = L"KxBenchPanel";
        RegisterClassW(&wc);
        registered = true;
    }
    DWORD style = parent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN : WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    return CreateWindowExW(0, cls, L"bench", style, x, y, w, h, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Reads one row of a window's pixels through a one-row DIB section.
class RowReader {
public:
    RowReader(HWND hwnd, int width) : hwnd_(hwnd), width_(width) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = width;
        bmi.bmiHeader.biHeight = -1;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits_ = static_cast<uint8_t*>(p);
        mem_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(mem_, bitmap_);
        dc_ = GetDC(hwnd_);
    }
    ~RowReader() {
        ReleaseDC(hwnd_, dc_);
        SelectObject(mem_, old_);
        DeleteDC(mem_);
        DeleteObject(bitmap_);
    }
    const uint8_t* Read(int y) {
        BitBlt(mem_, 0, 0, width_, 1, dc_, 0, y, SRCCOPY);
        GdiFlush();
        return bits_;
    }

private:
    HWND hwnd_;
    int width_;
    HBITMAP bitmap_;
    HDC mem_;
    HGDIOBJ old_;
    HDC dc_;
    uint8_t* bits_ = nullptr;
};

// The square's place in a row of the window (-1: no square there).
int SquarePosition(const uint8_t* row, int width) {
    return benchmark::SquarePosition(width, [row](int x) {
        const uint8_t* p = row + x * 4;
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    });
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(q * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

int Latency(const char* file, double seconds, bool filler) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(file, &bytes)) return std::fprintf(stderr, "cannot read %s\n", file), 2;
    const std::vector<Frame> frames = SplitFrames(bytes);

    HWND form = MakeWindow(L"KxBenchForm", nullptr, 0, 0, kCifW + 20, kCifH + 20);
    HWND panel = MakeWindow(L"KxBenchPanel", form, 10, 10, kCifW, kCifH);
    if (YarrowerStartup(panel, 0, 0, 0) != 1) return std::fprintf(stderr, "no wall\n"), 2;
    HWND video = GetWindow(panel, GW_CHILD);
    RECT client;
    GetClientRect(video, &client);

    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    int len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    SOCKET client_socket = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(client_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 2;
    SOCKET server = accept(listener, nullptr, nullptr);
    int one = 1;
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);

    int h = NetOpenPlayer(0, client_socket, 1, panel, 0);
    if (h != 0) return std::fprintf(stderr, "no player\n"), 2;
    YarrowerSendCommand(h, kCmdRun, 0);

    // sent[n]: when video frame n left, 0 before.
    std::vector<std::atomic<double>> sent(frames.size());
    for (auto& s : sent) s = 0;
    std::atomic<bool> quit{false};
    std::thread feeder([&] {
        const std::vector<uint8_t> zeros(2048, 0);
        const double start = Now();
        size_t video = 0;
        for (const Frame& f : frames) {
            if (quit || video / 25.0 > seconds) break;
            if (f.video) {
                const double due = start + double(video) * 40.0;
                while (Now() < due) Sleep(1);
                sent[video] = Now();
                ++video;
            }
            if (send(server, reinterpret_cast<const char*>(bytes.data() + f.at), int(f.size), 0) != int(f.size))
                break;
            if (filler) send(server, reinterpret_cast<const char*>(zeros.data()), int(zeros.size()), 0);
        }
        quit = true;
    });

    RowReader reader(video, client.right);
    const int row = (kCifH - kSquareBottomGap - kSquare / 2) * client.bottom / kCifH;
    std::vector<double> latencies, polls;
    int last = -1;
    double last_poll = 0;
    const double warmup = Now() + 2000;
    while (!quit) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        Pump();
        const double now = Now();
        if (last_poll != 0) polls.push_back(now - last_poll);
        last_poll = now;
        int p = SquarePosition(reader.Read(row), client.right);
        if (p < 0 || p == last) continue;
        last = p;
        if (now < warmup) continue;
        // The newest frame sent with this square position.
        for (size_t n = sent.size(); n-- > 0;) {
            double t = sent[n];
            if (t != 0 && int(n % kPositions) == p) {
                latencies.push_back(now - t);
                break;
            }
        }
    }
    feeder.join();
    std::printf("latency run=%s pictures=%zu median_ms=%.1f p90_ms=%.1f max_ms=%.1f poll_mean_ms=%.2f "
                "poll_p99_ms=%.2f\n",
                filler ? "control" : "plain", latencies.size(), Percentile(latencies, 0.5),
                Percentile(latencies, 0.9), Percentile(latencies, 1.0),
                polls.empty() ? 0.0 : [&] {
                    double s = 0;
                    for (double d : polls) s += d;
                    return s / double(polls.size());
                }(),
                Percentile(polls, 0.99));
    std::fflush(stdout);
    NetClosePlayer(h);
    YarrowerCleanup();
    closesocket(server);
    closesocket(client_socket);
    closesocket(listener);
    DestroyWindow(form);
    return latencies.empty() ? 1 : 0;
}

int Wall(int panel_w, int panel_h, double warmup, double seconds, const std::vector<uint16_t>& ports) {
    HWND form = MakeWindow(L"KxBenchForm", nullptr, 0, 0, panel_w + 20, panel_h + 20);
    HWND panel = MakeWindow(L"KxBenchPanel", form, 10, 10, panel_w, panel_h);
    if (YarrowerStartup(panel, 0, 0, 3) <= 0) return std::fprintf(stderr, "no wall\n"), 2;
    std::vector<SOCKET> sockets;
    std::vector<int> handles;
    for (size_t i = 0; i < ports.size(); ++i) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(ports[i]);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::fprintf(stderr, "connect\n"), 2;
        int h = NetOpenPlayer(int(i), s, 1, panel, 0);
        if (h < 0) return std::fprintf(stderr, "no player %zu\n", i), 2;
        YarrowerSendCommand(h, kCmdRun, 0);
        sockets.push_back(s);
        handles.push_back(h);
    }
    auto counts = [&] {
        std::vector<int> c;
        for (int h : handles) c.push_back(YarrowerSendCommand(h, kCmdPictures, 0));
        return c;
    };
    PumpFor(warmup * 1000);
    Mark("start", counts());
    PumpFor(seconds * 1000);
    Mark("end", counts());
    for (int h : handles) NetClosePlayer(h);
    YarrowerCleanup();
    for (SOCKET s : sockets) closesocket(s);
    DestroyWindow(form);
    return 0;
}

int Window(uint16_t port) {
    HWND form = MakeWindow(L"KxBenchForm", nullptr, 0, 0, kCifW + 20, kCifH + 20);
    HWND panel = MakeWindow(L"KxBenchPanel", form, 10, 10, kCifW, kCifH);
    if (YarrowerStartup(panel, 0, 0, 0) != 1) return std::fprintf(stderr, "no wall\n"), 2;
    HWND video = GetWindow(panel, GW_CHILD);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::fprintf(stderr, "connect\n"), 2;
    int h = NetOpenPlayer(0, s, 1, panel, 0);
    if (h != 0) return std::fprintf(stderr, "no player\n"), 2;
    YarrowerSendCommand(h, kCmdRun, 0);
    for (const double end = Now() + 30000; YarrowerSendCommand(h, kCmdPictures, 0) <= 0;) {
        if (Now() > end) return std::fprintf(stderr, "no picture\n"), 2;
        PumpFor(20);
    }
    PrintClientRect(video);
    std::fflush(stdout);
    // The input ends the run; the messages are pumped meanwhile.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char c;
        DWORD n;
        while (ReadFile(in, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
        }
        done = true;
    });
    while (!done) PumpFor(50);
    reader.join();
    NetClosePlayer(h);
    YarrowerCleanup();
    closesocket(s);
    DestroyWindow(form);
    return 0;
}

// Brenvik's host stream over the file's bytes.
std::vector<uint8_t> g_file;
size_t g_pos = 0;
int BRENVIK_CALL HostRead(char* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    size_t n = std::min(size_t(length), g_file.size() - g_pos);
    std::memcpy(buffer, g_file.data() + g_pos, n);
    g_pos += n;
    return int(n);
}
int BRENVIK_CALL HostSeek(unsigned long position, unsigned long) {
    g_pos = std::min(size_t(position), g_file.size());
    return 0;
}

int Brenvik(const char* file, double warmup, double seconds) {
    if (!ReadFileBytes(file, &g_file)) return std::fprintf(stderr, "cannot read %s\n", file), 2;
    HWND form = MakeWindow(L"KxBenchForm", nullptr, 0, 0, kCifW, kCifH);
    if (!BrenvikerStartup()) return std::fprintf(stderr, "no engine\n"), 2;
    DATA_CALLBACK cb{HostRead, HostSeek};
    int index = FileOpenPlayer(&cb, form, form, 0, 0, 0);
    if (index < 0) return std::fprintf(stderr, "no player\n"), 2;
    RECT r{0, 0, kCifW, kCifH};
    BrenvikerResizeWindow(index, &r);
    BrenvikerSendCommand(index, BRENVIK_CMD_RUN, INT_PTR(g_file.size()));
    auto counts = [&] { return std::vector<int>{int(BrenvikerSendCommand(index, BRENVIK_CMD_TIME, 0))}; };
    PumpFor(warmup * 1000);
    Mark("start", counts());
    PumpFor(seconds * 1000);
    Mark("end", counts());
    FileClosePlayer(index);
    BrenvikerCleanup();
    DestroyWindow(form);
    return 0;
}

// The platform's own share: a bare graph with one of its renderers.
int Floor(const std::string& what, double warmup, double seconds) {
    bench::FloorKind kind;
    if (what == "sound") kind = bench::FloorKind::kSound;
    else if (what == "sound-primary") kind = bench::FloorKind::kSoundPrimary;
    else if (what == "sound-48k") kind = bench::FloorKind::kSoundDeviceRate;
    else if (what == "pictures") kind = bench::FloorKind::kPictures;
    else return std::fprintf(stderr, "no floor %s\n", what.c_str()), 2;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND form = MakeWindow(L"KxBenchForm", nullptr, 0, 0, kCifW, kCifH);
    int rc = 0;
    {
        auto graph = bench::StartFloorGraph(kind, form);
        if (!graph) {
            rc = 2;
        } else {
            auto counts = [&] { return std::vector<int>{int(graph->delivered())}; };
            PumpFor(warmup * 1000);
            Mark("start", counts());
            PumpFor(seconds * 1000);
            Mark("end", counts());
        }
    }
    DestroyWindow(form);
    CoUninitialize();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "latency" && argc >= 4) return Latency(argv[2], std::atof(argv[3]), argc > 4);
    if (mode == "wall" && argc >= 7) {
        std::vector<uint16_t> ports;
        for (int i = 6; i < argc; ++i) ports.push_back(uint16_t(std::atoi(argv[i])));
        return Wall(std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]), std::atof(argv[5]), ports);
    }
    if (mode == "window" && argc >= 3) return Window(uint16_t(std::atoi(argv[2])));
    if (mode == "brenvik" && argc >= 5) return Brenvik(argv[2], std::atof(argv[3]), std::atof(argv[4]));
    if (mode == "floor" && argc >= 5) return Floor(argv[2], std::atof(argv[3]), std::atof(argv[4]));
    std::fprintf(stderr, "usage: liveprobe latency FILE SECONDS [filler] | wall W H WARMUP SECONDS PORT... | "
                         "window PORT | brenvik FILE WARMUP SECONDS | floor sound|sound-primary|sound-48k|pictures WARMUP SECONDS\n");
    return 2;
}
