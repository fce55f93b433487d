// One audio player: its data source (ring with receiver thread, requests on
// the socket, or the host's callbacks), the graph of source and the
// platform's sound renderer, and the commands a host sends to it.
#pragma once
#include <windows.h>
#include <dshow.h>

#include <memory>

#include "com/comptr.h"
#include "media/dshow/playergraph.h"
#include "media/ostrel/receiver.h"
#include "media/ostrel/sockio.h"

namespace ostrel {

class AudioSource;

// The host's DATA_CALLBACK, called through kit::CallHost.
struct HostCallbacks {
    int(__cdecl* read)(char* buffer, int length);
    int(__cdecl* seek)(unsigned long position, unsigned long high);
};

class Player {
public:
    // Receiver mode: fails (null) when the peer has not sent more than 128
    // bytes after `checks` checks of step_ms, or when the graph cannot be built.
    static std::unique_ptr<Player> OpenReceiver(int index, SocketHandle s, HWND owner, HWND notify,
                                                uint32_t step_ms = 100, uint32_t checks = 31);
    // Request/response on the socket (data mode 2).
    static std::unique_ptr<Player> OpenRequest(int index, SocketHandle s, HWND owner, HWND notify);
    // The host's callbacks (data mode 2).
    static std::unique_ptr<Player> OpenHost(int index, const HostCallbacks& callbacks, HWND owner, HWND notify);
    // Stops the receiver and the graph, then frees everything; the socket stays open.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int Command(int code, INT_PTR argument);
    int ResizeWindow(const RECT* rect);
    int FullScreen(int on);
    int HideWindow(int hide);
    // Acts only in data mode 2.
    int SeekToTime(uint32_t seconds);

private:
    Player(int index, int data_mode);
    bool Build(std::unique_ptr<media::StreamAccess> data, HWND owner, HWND notify);

    std::unique_ptr<ReceiveRing> ring_;  // receiver mode
    std::unique_ptr<Receiver> receiver_;
    dshow::PlayerGraph graph_;
    com::ComPtr<AudioSource> source_;
    int index_;
    int data_mode_;
};

}  // namespace ostrel
