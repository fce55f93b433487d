/*
 * Keeps the sessions' sockets and sends one frame to each in turn under one mutex. Add and Remove
 * keep active_ equal to the number of used entries, and both they and active() wait while
 * SendToAll is sending.
 */
#include "media/talk/sendtable.h"

namespace talk {

bool SendTable::Add(int index, SocketHandle s, uintptr_t notify) {
    if (index < 0 || index >= kEntries) return false;
    std::lock_guard<std::mutex> l(mutex_);
    Entry& e = entries_[index];
    if (e.used) return false;
    e = Entry{true, s, notify, false};
    ++active_;
    return true;
}

bool SendTable::Remove(int index) {
    if (index < 0 || index >= kEntries) return false;
    std::lock_guard<std::mutex> l(mutex_);
    Entry& e = entries_[index];
    if (!e.used) return false;
    e = Entry{};
    --active_;
    return true;
}

int SendTable::active() const {
    std::lock_guard<std::mutex> l(mutex_);
    return active_;
}

int SendTable::SendToAll(const uint8_t* data, size_t n, Port& port) {
    std::lock_guard<std::mutex> l(mutex_);
    int sent = 0;
    for (Entry& e : entries_) {
        if (!e.used) continue;
        if (port.Send(e.socket, data, n)) {
            // Sends that fail, fail, succeed and fail again give a notice, nothing, nothing and a
            // new notice.
            e.failing = false;
            ++sent;
        } else if (!e.failing) {
            e.failing = true;
            port.NotifyFailure(e.notify);
        }
    }
    return sent;
}

}  // namespace talk
