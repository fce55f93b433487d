// The alarm-centre report decoder on arbitrary datagrams: it reads nothing
// past the received bytes, and whatever decodes encodes back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "recorder/proto/alarm_report.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> in(data, data + size);
    proto::ALARM_REPORT r;
    proto::AlarmDecode d = proto::DecodeAlarmReport(in.data(), in.size(), &r);
    Check(size > 0 && size <= proto::kAlarmReportMax ? d != proto::AlarmDecode::kNone
                                                      : d == proto::AlarmDecode::kNone);
    if (d != proto::AlarmDecode::kReport) return 0;
    uint8_t out[proto::kAlarmReportMax];
    size_t n = proto::EncodeAlarmReport(r, out);
    Check(n >= 2 && n <= size && std::memcmp(out, in.data(), n) == 0);
    // The run-log text takes every byte up to its zero, or all of them.
    if (r.type == 0x107A) Check(r.runlog.terminated ? n <= size : n == size);
    Check(proto::AlarmStateTextId(r.channel.state) && proto::AlarmEventTextId(r.channel.event) &&
          proto::AlarmSignalTextId(r.channel.signal) && proto::AlarmClientTextId(r.user.client) &&
          proto::AlarmPrivilegeTextId(r.user.privilege));
    for (const auto& c : proto::ChangedAlarmInputs(r.inputs, uint16_t(size * 2654435761u)))
        Check(c.input >= 1 && c.input <= proto::kAlarmInputsMax);
    if (r.type == 0x107B) Check(!proto::SecondsSince2000Text(r.user.login_time).empty());
    return 0;
}
