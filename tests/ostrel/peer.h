// The recorder's end of a talk socket for the PE tests: a connected loopback
// pair, sending, and a host window that collects WM_TALK_NOTICE.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "suite/messages.h"
#include "tests/support/pesocket.h"

namespace ostrelpeer {

using pesocket::Socket;

// A connected TCP pair on 127.0.0.1: the recorder's end and the client's.
inline void TcpPair(Socket* recorder, Socket* client) {
    Socket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    // Port 0 lets the system pick a free port at bind; getsockname then writes the chosen port
    // back into a, which connect uses.
    sockaddr_in a = pesocket::Loopback(0);
    ASSERT_EQ(0, bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(listener.get(), 1));
    int len = sizeof a;
    ASSERT_EQ(0, getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &len));
    client->reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    // The listen backlog completes this connect before accept is called, so one thread can do both
    // ends in turn.
    ASSERT_EQ(0, connect(client->get(), reinterpret_cast<sockaddr*>(&a), sizeof a));
    recorder->reset(accept(listener.get(), nullptr, nullptr));
    ASSERT_NE(INVALID_SOCKET, recorder->get());
}

// send may take only part of the data, so the loop resumes at done. An empty vector returns true
// without a send; false can follow a partial send.
inline bool SendBytes(const Socket& s, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        int r = send(s.get(), reinterpret_cast<const char*>(bytes.data() + done), int(bytes.size() - done), 0);
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

struct Notice {
    WPARAM wparam;
    LPARAM lparam;
    // Milliseconds from GetMessageTime. The value wraps, so compare two by subtraction.
    LONG time;
};

// The host's notify window, collecting WM_TALK_NOTICE.
class NotifyWindow {
public:
    NotifyWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OstrelTestNotify";
        // A later instance finds the class already registered; this call then fails and
        // CreateWindowW uses the existing class.
        RegisterClassW(&wc);
        hwnd_ = CreateWindowW(L"OstrelTestNotify", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        // Messages sent during creation reach Proc before this pointer is set, which is why Proc
        // tests self. The window keeps this address, so the object must stay where it was built.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, LONG_PTR(this));
    }
    ~NotifyWindow() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    std::vector<Notice> notices;

    // Empties the queue and returns without waiting. Call it on the thread that built the object,
    // since PeekMessageW sees only its own thread's windows.
    void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    // Notices with this wParam and lParam.
    std::vector<Notice> With(WPARAM wparam, LPARAM lparam) const {
        std::vector<Notice> out;
        for (const Notice& n : notices)
            if (n.wparam == wparam && n.lparam == lparam) out.push_back(n);
        return out;
    }

private:
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (m == WM_TALK_NOTICE && self) {
            self->notices.push_back({wp, lp, GetMessageTime()});
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
    HWND hwnd_;
};

}  // namespace ostrelpeer
