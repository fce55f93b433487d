// The administration replies on arbitrary bytes: the version text, the run
// and alarm logs (a count block, then the records as they come), the switch
// state, the recording mask and the upgrade reports. Whatever decodes encodes
// to a record that decodes the same, and every value shown stays in range.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "recorder/proto/recorderlog.h"
#include "recorder/proto/switches.h"
#include "recorder/proto/upgrade.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

// Input shorter than the count block is left alone, because DecodeLogCount gets a pointer without
// a length.
void Logs(const std::vector<uint8_t>& in) {
    if (in.size() < proto::kLogCountBlockSize) return;
    const uint16_t count = proto::DecodeLogCount(in.data());
    uint8_t block[proto::kLogCountBlockSize];
    proto::EncodeLogCount(count, block);
    Check(proto::DecodeLogCount(block) == count);
    // The records that came, however many the count promised.
    size_t at = proto::kLogCountBlockSize;
    // Both limits are needed. A count of 500 with bytes for two and a half records gives two
    // passes, and the half record is never decoded. The counter has the same 16 bits as count and
    // stops at 65535 at the latest, so it cannot wrap and run forever.
    for (uint16_t i = 0; i < count && at + proto::kLogRecordSize <= in.size(); ++i, at += proto::kLogRecordSize) {
        proto::LOGRECORD r;
        proto::DecodeLogRecord(in.data() + at, &r);
        Check(r.text.size() <= proto::kLogTextSize && r.text.find('\0') == std::string::npos);
        Check(proto::LogTimeText(r.time).size() < 48);
        uint8_t raw[proto::kLogRecordSize];
        // The check compares decoded records and not raw bytes, so input bytes that the decoder
        // does not keep cannot fail it.
        proto::EncodeLogRecord(r, raw);
        proto::LOGRECORD again;
        proto::DecodeLogRecord(raw, &again);
        Check(again.text == r.text && std::memcmp(&again.time, &r.time, sizeof r.time) == 0);
    }
}

void Info(const std::vector<uint8_t>& in) {
    if (in.size() < proto::kDvrInfoSize) return;
    const std::string text = proto::DvrInfoText(in.data());
    Check(text.size() <= proto::kDvrInfoSize && text.find('\0') == std::string::npos);
    uint8_t raw[proto::kDvrInfoSize];
    proto::EncodeDvrInfo(text, raw);
    // A text may be as long as the whole block, which leaves no room for a terminator, and must
    // still come back complete.
    Check(proto::DvrInfoText(raw) == text);
}

void Switches(const std::vector<uint8_t>& in) {
    if (in.size() >= proto::kSwitchStateSize) {
        uint16_t command = 0;
        uint32_t bits = 0;
        proto::DecodeSwitchState(in.data(), &command, &bits);
        // Switches count from 1 and switch k is bit k - 1, so bits of 0x5 mean that 1 and 3 are
        // on. The loop runs past both ends, where the answer must be off. The range test stands
        // before the shift because shifting by a negative amount is undefined.
        for (int k = -1; k <= proto::kSwitchCount + 1; ++k)
            Check(proto::SwitchIsOn(bits, k) == (k >= 1 && k <= proto::kSwitchCount && (bits >> (k - 1) & 1u)));
        uint8_t raw[proto::kSwitchStateSize];
        proto::EncodeSwitchState(bits, raw);
        uint16_t c2 = 0;
        uint32_t b2 = 0;
        proto::DecodeSwitchState(raw, &c2, &b2);
        // The encoder takes only the bits, so the reply code must come back whatever command the
        // input carried.
        Check(c2 == proto::kSwitchStateReply && b2 == bits);
    }
    if (in.size() >= proto::kSwitchSetSize) {
        proto::SWITCHSET set;
        proto::DecodeSwitchSet(in.data(), &set);
        uint8_t raw[proto::kSwitchSetSize];
        proto::EncodeSwitchSet(set, raw);
        proto::SWITCHSET again;
        proto::DecodeSwitchSet(raw, &again);
        Check(again.number == set.number && again.state == set.state);
    }
    if (in.size() >= proto::kRecordMaskReplySize) {
        uint16_t command = 0, mask = 0;
        proto::DecodeRecordMaskReply(in.data(), &command, &mask);
        uint8_t raw[proto::kRecordMaskReplySize];
        proto::EncodeRecordMaskReply(mask, raw);
        uint16_t c2 = 0, m2 = 0;
        proto::DecodeRecordMaskReply(raw, &c2, &m2);
        Check(c2 == proto::kRecordMaskReply && m2 == mask);
    }
    if (in.size() >= proto::kChannelRecordSize) {
        bool start = false;
        uint32_t channel = 0;
        // Unlike the decoders above, this one can refuse its input, and only accepted records are
        // encoded again.
        if (proto::DecodeChannelRecord(in.data(), &start, &channel)) {
            uint8_t raw[proto::kChannelRecordSize];
            proto::EncodeChannelRecord(start, channel, raw);
            // Starts as the opposite of start, so a decoder that leaves the flag unwritten fails
            // the comparison.
            bool s2 = !start;
            uint32_t ch2 = 0;
            Check(proto::DecodeChannelRecord(raw, &s2, &ch2) && s2 == start && ch2 == channel);
        }
    }
}

void Upgrade(const std::vector<uint8_t>& in) {
    if (in.size() >= 4) {
        const uint16_t code = uint16_t(in[0] << 8 | in[1]);
        const uint16_t base = proto::UpgradeBaseOfStart(code);
        Check(base == 0 || base == proto::kFirmwareBase || base == proto::kPackageBase);
        // The two lookups must be inverses: a start code that leads to a base has to be the start
        // command of that base. A base of 0 means the code starts no upgrade.
        if (base) Check(proto::UpgradeCommandsOf(base).start == code);
        proto::IsFirmwareImage(in.data());
    }
    if (in.size() < proto::kUpgradePacketSize) return;
    uint16_t command = 0;
    uint32_t value = 0;
    proto::DecodeUpgradePacket(in.data(), &command, &value);
    uint8_t raw[proto::kUpgradePacketSize];
    proto::EncodeUpgradePacket(command, value, raw);
    uint16_t c2 = 0;
    uint32_t v2 = 0;
    proto::DecodeUpgradePacket(raw, &c2, &v2);
    Check(c2 == command && v2 == value);
    // The recorder's count against any announced size, also sizes it never got.
    uint64_t size = 0;
    // Reads up to eight big-endian bytes from offset 8 on. Ten bytes of input give two of them,
    // and eight or fewer leave the size at 0.
    for (size_t i = 0; i < 8 && i + 8 < in.size(); ++i) size = size << 8 | in[8 + i];
    // The value itself tests the moment the count meets the size. Zero and UINT64_MAX are the two
    // ends, and the remainder stays below the upgrade limit.
    for (uint64_t s : {size, uint64_t(value), size % proto::kUpgradeSizeLimit, uint64_t(0), UINT64_MAX}) {
        const int p = proto::UpgradePercent(value, s);
        // 100 has to mean that everything arrived: 4095 of 4096 may not round up to it, and a size
        // of 0 gives 100 at once, without a division by zero.
        Check(p >= 0 && p <= 100 && (p == 100) == (value >= s));
        const size_t n = proto::NextBlockSize(s);
        // The block never exceeds what is left, so a remainder of 0 gives a block of 0.
        Check(n <= proto::kUpgradeBlockData && n <= s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that ASan sees any read past the end.
    const std::vector<uint8_t> in(data, data + size);
    // Nothing is consumed between the four calls. Each reads the same bytes from the start and
    // checks for itself whether they are enough.
    Logs(in);
    Info(in);
    Switches(in);
    Upgrade(in);
    return 0;
}
