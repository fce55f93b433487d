// The configuration records and their exchanges on arbitrary bytes: the two
// records decode and encode back stably, the readers of the administrator
// session's replies follow what the input announces without reading outside
// it, and the text helpers of the dialogs take any text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "recorder/config/address_text.h"
#include "recorder/config/clock_exchange.h"
#include "recorder/config/config_exchange.h"
#include "recorder/config/config_text.h"
#include "recorder/config/datecheck.h"
#include "recorder/config/recconfig.h"
#include "recorder/config/sysconfig.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

// A recorder's replies: the input's bytes in order; the connection ends with them.
korvex::RecvExact Replies(const std::vector<uint8_t>& bytes, size_t* pos) {
    // The reader holds references, so both the bytes and the position must outlive it.
    return [&bytes, pos](uint8_t* buf, size_t n) {
        // A short read uses up what is left before failing, as a dropped connection would. With 10
        // bytes and *pos at 8, a request for 4 moves *pos to 10 and fails. *pos never passes the
        // size, so the subtraction cannot wrap.
        if (bytes.size() - *pos < n) {
            *pos = bytes.size();
            return false;
        }
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n) std::memcpy(buf, bytes.data() + *pos, n);
        *pos += n;
        return true;
    };
}

// Compares the first encoding with the second, not with the input, so a decoder may normalise what
// it reads. Input the decoder rejects ends the check early.
template <typename T, size_t N, typename Dec, typename Enc>
void StableRecord(const std::vector<uint8_t>& in, Dec decode, Enc encode) {
    auto record = std::make_unique<T>();
    if (!decode(in.data(), in.size(), record.get())) return;
    // Both buffers start zeroed, so a byte the encoder skips compares equal instead of holding
    // garbage.
    std::vector<uint8_t> once(N), twice(N);
    encode(*record, once.data());
    auto again = std::make_unique<T>();
    // Whatever the encoder writes, its own decoder has to accept.
    Check(decode(once.data(), once.size(), again.get()));
    encode(*again, twice.data());
    Check(once == twice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const std::string text = fdp.ConsumeRandomLengthString(64);
    const uint16_t length = fdp.ConsumeIntegral<uint16_t>();
    // The rest exactly as a recorder would send it, copied so ASan sees its end.
    const std::vector<uint8_t> in = fdp.ConsumeRemainingBytes<uint8_t>();

    StableRecord<korvex::DVRSYSCONFIG, korvex::kSysConfigSize>(in, korvex::DecodeSysConfig, korvex::EncodeSysConfig);
    StableRecord<korvex::DVRRECCONFIG, korvex::kRecConfigSize>(in, korvex::DecodeRecConfig, korvex::EncodeRecConfig);

    korvex::SysConfigPrefix prefix;
    if (korvex::DecodeSysConfigPrefix(in.data(), in.size(), &prefix))
        Check(prefix.channels >= 1 && prefix.channels <= korvex::kMaxRecorderChannels);
    const korvex::SysConfigBodyPlan plan = korvex::PlanSysConfigBody(length);
    // Kept and discarded bytes must add up to the announced length, or the next read would start
    // in the middle of a message.
    Check(plan.keep + plan.discard == length);
    Check(!plan.complete || plan.keep == korvex::kSysConfigSize);

    {
        size_t pos = 0;
        // -7 lies outside the valid channel range, so a failed read that still wrote the count
        // shows up.
        int channels = -7;
        auto config = std::make_unique<korvex::DVRSYSCONFIG>();
        if (korvex::ReadSysConfigReplyBody(Replies(in, &pos), &channels, config.get()))
            Check(channels >= 1 && channels <= korvex::kMaxRecorderChannels);
        else
            Check(channels == -7);
        Check(pos <= in.size());
    }
    {
        size_t pos = 0;
        uint32_t date = 1, time = 2;
        // Distinct starting values reveal a failed read that wrote either one.
        if (!korvex::ReadTimeReply(Replies(in, &pos), &date, &time)) Check(date == 1 && time == 2);
    }
    {
        size_t pos = 0;
        size_t sent = 0;
        // Serves as both senders below, so sent adds up the bytes of the two.
        korvex::SendBytes send = [&sent](const uint8_t*, size_t n) {
            sent += n;
            return true;
        };
        auto config = std::make_unique<korvex::DVRRECCONFIG>();
        korvex::WriteRecConfig(send, send, Replies(in, &pos), *config);
        // The result is ignored because the reply is arbitrary, but the whole message must have
        // gone out even when the reply is cut short or empty.
        Check(sent == korvex::kRecConfigMessageSize);
    }

    uint8_t address[4];
    if (korvex::ParseAddress(text, address)) {
        uint8_t again[4];
        // Compares the four bytes, not the text, since one address may be spelled in several ways.
        Check(korvex::ParseAddress(korvex::FormatAddress(address), again) && std::memcmp(address, again, 4) == 0);
    }
    // The results from here on are dropped; these calls only have to return without a crash or a
    // sanitizer report.
    korvex::TrimText(text);
    korvex::TextToIntDef(text, 7);
    korvex::LeadingInt(text);
    korvex::AllDigits(text);
    korvex::NormaliseTwoDigits(text, "00");
    korvex::Snap16(length);
    // Going through int16_t brings in negative values: 65535 becomes -1.
    korvex::Snap4(int(int16_t(length)));
    if (in.size() >= 4) {
        // The first two bytes form a big-endian number, so 0x07 0xE8 gives 2024.
        korvex::IsValidDvrDate(uint16_t(in[0] << 8 | in[1]), in[2], in[3]);
        korvex::IsValidDvrClock(in[2], in[3]);
    }
    return 0;
}
