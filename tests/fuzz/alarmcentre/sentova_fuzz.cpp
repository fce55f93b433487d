// What Sentova reads of text it did not write: an alarm input's configured
// name, a recorder caption, a number typed or kept in its settings, and a
// recorder's run-log text as it goes into a log line. A log line stays one
// line whatever the text holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "alarmcentre/core/recorder_caption.h"
#include "alarmcentre/core/settings.h"
#include "recorder/proto/alarm_report.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

void OneLine(const std::string& line) {
    Check(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
    for (size_t i = 0; i + 2 < line.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        Check(b == '\t' || (b >= 0x20 && b != 0x7F));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const std::string a = fdp.ConsumeRandomLengthString(200);
    const std::string b = fdp.ConsumeRandomLengthString(200);
    proto::ALARM_RUNLOG entry;
    entry.year = fdp.ConsumeIntegral<uint16_t>();
    entry.month = fdp.ConsumeIntegral<uint8_t>();
    entry.day = fdp.ConsumeIntegral<uint8_t>();
    entry.hour = fdp.ConsumeIntegral<uint8_t>();
    entry.minute = fdp.ConsumeIntegral<uint8_t>();
    entry.second = fdp.ConsumeIntegral<uint8_t>();
    entry.text = fdp.ConsumeRemainingBytesAsString();

    const proto::AlarmInputName name = proto::ParseAlarmInputName(a);
    Check(!(name.ignored && name.silent) && name.name.size() <= a.size());
    Check(a.compare(0, name.name.size(), name.name) == 0);
    if (a == "UnConfig") Check(name.name.empty() && !name.ignored && !name.silent);

    const std::string ip = sentova::FiltrateIp(a);
    Check(ip.size() <= a.size() && (ip.empty() || a.find(ip) != std::string::npos));
    if (b.find_first_of("()") == std::string::npos && a.find_first_of("()") == std::string::npos)
        Check(sentova::FiltrateIp(sentova::RecorderCaption(a, b)) == b);

    const int value = sentova::IntOr(a, -7);
    if (value != -7) Check(sentova::IntOr(std::to_string(value), -8) == value);

    const std::string text = sentova::LogText(a);
    Check(text.size() >= a.size());
    // Printable text is logged as it came.
    bool plain = true;
    for (char c : a) plain = plain && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    if (plain) Check(text == a);
    OneLine(sentova::ExternalAlarmLine("2026-01-01 00:00:00", a));
    OneLine(sentova::RunTimeLine("2026-01-01 00:00:00", entry));
    return 0;
}
