// Where the capture thread sends each talk frame: 16 entries of socket and
// notify window, guarded by the send mutex, so a session is never sent to
// once StopTalk has taken it out. A failing socket gets one notice, and the
// next once a send to it has succeeded again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "media/common/sockio.h"

namespace talk {

using media::SocketHandle;

class SendTable {
public:
    static constexpr int kEntries = 16;

    // What sending and notifying are, so the table's rules are testable alone.
    class Port {
    public:
        virtual ~Port() = default;
        virtual bool Send(SocketHandle s, const uint8_t* data, size_t n) = 0;
        virtual void NotifyFailure(uintptr_t notify) = 0;
    };

    // Fills entry index (0..15); false for a bad index or a taken entry.
    bool Add(int index, SocketHandle s, uintptr_t notify);
    // Empties entry index; false when it was not filled.
    bool Remove(int index);
    int active() const;

    // Sends to every filled entry; returns how many sends succeeded.
    int SendToAll(const uint8_t* data, size_t n, Port& port);

private:
    struct Entry {
        bool used = false;
        SocketHandle socket{};
        uintptr_t notify = 0;
        bool failing = false;
    };
    mutable std::mutex mutex_;  // the send mutex
    Entry entries_[kEntries];
    int active_ = 0;
};

}  // namespace talk
