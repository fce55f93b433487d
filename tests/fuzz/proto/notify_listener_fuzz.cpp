// The status listener's report assembly on arbitrary datagram sequences: each
// datagram is its length byte, a control byte (its sender, the time step) and
// its bytes. Whatever arrives, reports stay within their announced counts and the
// kept records, every code has a text or none, and the listener ends free.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "recorder/proto/notify_listener.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckReport(const proto::NotifyReport& r) {
    Check(proto::IsNotifyType(r.type));
    Check(r.channels.size() <= proto::kNotifyRecordsKept && r.users.size() <= proto::kNotifyRecordsKept);
    Check(r.received <= r.count || r.count == 0);
    Check(r.channels.size() + r.users.size() <= r.received);
    Check(r.runlog.text.size() <= proto::kNotifyDatagramMax - proto::kNotifyRunLogTextOffset);
    for (const auto& c : r.channels)
        Check(proto::NotifyStateTextId(c.state) && proto::NotifyEventTextId(c.state, c.event) &&
              proto::NotifySignalTextId(c.signal));
    for (const auto& u : r.users) {
        proto::NotifyPrivilegeTextId(u.privilege);
        proto::NotifyUserTypeTextId(u.user_type);
        Check(!proto::NotifyUserAddress(u).empty());
    }
    Check(!proto::NotifyRunLogRow(1, r.runlog).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    proto::NotifyAssembler a([](uint32_t sender) { return sender == 1; });
    std::vector<proto::NotifyReport> out;
    uint64_t now = 0;
    size_t at = 0;
    while (at < size) {
        if (size - at < 2) break;
        const size_t len = data[at++];
        const uint8_t control = data[at++];
        now += (control & 0x80) ? 700 : 1;
        const size_t n = len < size - at ? len : size - at;
        std::vector<uint8_t> d(data + at, data + at + n);
        at += n;
        a.Feed((control & 0x40) ? 2 : 1, d.data(), d.size(), now, &out);
        Check(a.WaitMs(now) <= proto::kNotifyFollowUpMs);
    }
    a.Expire(now + proto::kNotifyFollowUpMs, &out);
    Check(!a.open());
    for (const auto& r : out) CheckReport(r);
    return 0;
}
