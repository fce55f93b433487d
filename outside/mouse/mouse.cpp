#include "outside/mouse/mouse.h"

#include <mutex>

namespace {

// The session's last input time and the cursor position at the last look.
// Either changing means the user did something; the cursor catches input in
// the same millisecond as the input seen last time.
struct Watch {
    std::mutex lock;
    bool started = false;
    DWORD lastInput = 0;
    POINT cursor{0, 0};
    int activity = 0;

    void Look() {
        LASTINPUTINFO info{};
        info.cbSize = sizeof(info);
        bool haveInput = GetLastInputInfo(&info) != FALSE;
        POINT pt{0, 0};
        bool havePt = GetCursorPos(&pt) != FALSE;
        if (started) {
            bool input = haveInput && info.dwTime != lastInput;
            bool moved = havePt && (pt.x != cursor.x || pt.y != cursor.y);
            // Unsigned arithmetic: the count wraps instead of overflowing.
            if (input || moved) activity = int(unsigned(activity) + 1u);
        }
        started = true;
        if (haveInput) lastInput = info.dwTime;
        if (havePt) cursor = pt;
    }
};

Watch& W() {
    static Watch w;
    return w;
}

}  // namespace

MOUSE_API int __cdecl GetMouseActivity(void) {
    Watch& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    w.Look();
    return w.activity;
}

MOUSE_API BOOL __cdecl StartMouseWatch(void) {
    Watch& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    w.Look();
    return TRUE;
}

// Nothing runs between looks, so there is nothing to stop.
MOUSE_API BOOL __cdecl StopMouseWatch(void) { return TRUE; }
