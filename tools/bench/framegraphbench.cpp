// The frame player's whole graph under wine: the 16-channel CIF stream file
// that tilebench writes is sent, over and over, into a loopback TCP
// connection as fast as the player takes it; the player (its receiver and
// ring, source, one Xvid decoder per channel, tiling transform, video
// renderer on a 1024 x 768 window, sound renderer) runs on the other end.
// Prints the pictures placed into the mosaic per second (and the mosaics
// drawn), measured over SECONDS after two seconds of warm-up. Real time for
// 16 channels is 400 pictures a second.
//
//   framegraphbench FILE [SECONDS]
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "media/common/xvidlib.h"
#include "media/zentha/frameplayer.h"
#include "media/zentha/openwait.h"
#include "media/zentha/picturespliter.h"
#include "tests/support/pesocket.h"

namespace {

constexpr int kWindowW = 1024;
constexpr int kWindowH = 768;
constexpr DWORD kWarmUpMs = 2000;

std::vector<char> ReadFile(const char* path) {
    std::vector<char> data;
    FILE* f = std::fopen(path, "rb");
    if (!f) return data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

// A connected loopback pair: *sender writes what *player reads.
bool LoopbackPair(pesocket::Socket* sender, pesocket::Socket* player) {
    pesocket::Socket listener(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    if (bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener.get(), 1) != 0 ||
        getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    player->reset(socket(AF_INET, SOCK_STREAM, 0));
    if (connect(player->get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    sender->reset(accept(listener.get(), nullptr, nullptr));
    return sender->get() != INVALID_SOCKET;
}

void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: framegraphbench FILE [SECONDS]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::vector<char> stream = ReadFile(argv[1]);
    if (stream.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
    CoInitialize(nullptr);

    pesocket::Socket sender, player_end;
    if (!LoopbackPair(&sender, &player_end)) {
        std::fprintf(stderr, "no loopback connection\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        while (!stop) {
            size_t sent = 0;
            while (sent < stream.size() && !stop) {
                const int chunk = int(stream.size() - sent < 65536 ? stream.size() - sent : 65536);
                const int n = send(sender.get(), stream.data() + sent, chunk, 0);
                if (n <= 0) return;
                sent += size_t(n);
            }
        }
    });

    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FrameGraphBench";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"frame view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             kWindowW, kWindowH, nullptr, nullptr, wc.hInstance, nullptr);

    zentha::FrameSettings settings;
    settings.mask = 0xFFFF;
    settings.transport = 0;
    settings.open_wait_ms = zentha::kOpenWaitMs;
    auto player = zentha::FramePlayer::Open(player_end.get(), settings, w, w, media::LoadXvid());
    int rc = 0;
    if (!player) {
        std::fprintf(stderr, "the player did not open\n");
        rc = 1;
    } else {
        RECT r = {0, 0, kWindowW, kWindowH};
        player->ResizeWindow(&r);
        player->Command(0);
        Pump(kWarmUpMs);
        const uint64_t c0 = player->spliter()->placed(), m0 = player->spliter()->shown();
        const DWORD t0 = GetTickCount();
        Pump(DWORD(seconds) * 1000);
        const uint64_t c1 = player->spliter()->placed(), m1 = player->spliter()->shown();
        const DWORD t1 = GetTickCount();
        const double s = double(t1 - t0 ? t1 - t0 : 1) / 1000.0;
        const double rate = double(c1 - c0) / s;
        std::printf("full graph (16 CIF channels, 4 x 4 mosaic on %d x %d): %.0f pictures/s placed, "
                    "%.0f mosaics/s drawn, over %.1f s (real time 400 pictures/s: %.2fx)\n",
                    kWindowW, kWindowH, rate, double(m1 - m0) / s, s, rate / 400.0);
        player->Command(1);
        player.reset();
    }
    // The reading end goes first: a send blocked on a full connection fails.
    stop = true;
    player_end.reset();
    shutdown(sender.get(), SD_BOTH);
    feeder.join();
    DestroyWindow(w);
    CoUninitialize();
    WSACleanup();
    return rc;
}
