// The mailbox blocks on arbitrary bytes: nothing is read past what is given,
// texts stay within 31 characters without a NUL, and what decodes encodes
// into a block that decodes to the same command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "recorder/proto/mailbox.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool TextOk(const std::string& s) { return s.size() <= 31 && s.find('\0') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> in(data, data + size);
    proto::MONITORCOMMAND m;
    if (proto::DecodeMonitorCommand(in.data(), in.size(), &m)) {
        Check(TextOk(m.password) && TextOk(m.host));
        uint8_t out[proto::kMonitorCommandSize];
        proto::EncodeMonitorCommand(m, out);
        proto::MONITORCOMMAND again;
        Check(proto::DecodeMonitorCommand(out, sizeof out, &again));
        Check(again.channel == m.channel && again.password == m.password && again.host == m.host &&
              again.port == m.port && again.command == m.command && again.key == m.key);
    } else {
        Check(size < proto::kMonitorCommandSize);
    }
    proto::SWITCHCOMMAND s;
    if (proto::DecodeSwitchCommand(in.data(), in.size(), &s)) {
        Check(TextOk(s.password) && TextOk(s.host));
        uint8_t out[proto::kSwitchCommandSize];
        proto::EncodeSwitchCommand(s, out);
        proto::SWITCHCOMMAND again;
        Check(proto::DecodeSwitchCommand(out, sizeof out, &again));
        Check(again.password == s.password && again.host == s.host && again.port == s.port &&
              again.switch_number == s.switch_number && again.state == s.state);
    } else {
        Check(size < proto::kSwitchCommandSize);
    }
    return 0;
}
