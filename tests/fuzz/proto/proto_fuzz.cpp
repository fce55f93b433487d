// Every decoder of the recorder protocol on arbitrary bytes: none may read
// outside what it is given, and whatever decodes encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/dvrtime.h"
#include "recorder/proto/login.h"
#include "recorder/proto/notify.h"
#include "recorder/proto/ptz.h"
#include "recorder/proto/stream.h"

namespace {

// Aborts instead of using assert, so the check also holds in builds with NDEBUG, and the fuzzer
// sees a failed one as a crash and keeps the input.
void Check(bool ok) {
    if (!ok) std::abort();
}

// T is the decoded record and N its encoded size. Input the decoder refuses passes without further
// checks. Input it accepts must come back from the encoder as the same first N bytes, and bytes
// after those N are not compared.
template <typename T, size_t N, typename Dec, typename Enc>
void RoundTrip(const std::vector<uint8_t>& in, Dec decode, Enc encode) {
    T record;
    if (!decode(in.data(), in.size(), &record)) return;
    uint8_t out[N];
    encode(record, out);
    // The size test comes first, so memcmp never reads past a short input. It also fails a decoder
    // that accepted fewer than N bytes.
    Check(in.size() >= N && std::memcmp(out, in.data(), N) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that ASan sees any read past the end.
    std::vector<uint8_t> in(data, data + size);
    RoundTrip<proto::CMDHEADER, proto::kCmdHeaderSize>(in, proto::DecodeCmdHeader, proto::EncodeCmdHeader);
    RoundTrip<proto::LOGINREQUEST, proto::kLoginRequestSize>(in, proto::DecodeLoginRequest, proto::EncodeLoginRequest);
    RoundTrip<proto::LOGINREPLY, proto::kLoginReplySize>(in, proto::DecodeLoginReply, proto::EncodeLoginReply);
    RoundTrip<proto::STREAMREQUEST, proto::kStreamRequestSize>(in, proto::DecodeStreamRequest,
                                                               proto::EncodeStreamRequest);
    RoundTrip<proto::STREAMREPLY, proto::kStreamReplySize>(in, proto::DecodeStreamReply, proto::EncodeStreamReply);
    RoundTrip<proto::PTZPACKET, proto::kPtzPacketSize>(in, proto::DecodePtzPacket, proto::EncodePtzPacket);
    RoundTrip<proto::PTZSWITCHPACKET, proto::kPtzSwitchPacketSize>(in, proto::DecodePtzSwitchPacket,
                                                                   proto::EncodePtzSwitchPacket);
    RoundTrip<proto::DVRTIME, proto::kDvrTimeSize>(in, proto::DecodeDvrTime, proto::EncodeDvrTime);
    RoundTrip<proto::NOTIFY_CHANNEL, proto::kNotifyChannelSize>(in, proto::DecodeNotifyChannel,
                                                                proto::EncodeNotifyChannel);
    RoundTrip<proto::NOTIFY_USER, proto::kNotifyUserSize>(in, proto::DecodeNotifyUser, proto::EncodeNotifyUser);
    RoundTrip<proto::NOTIFY_DISK, proto::kNotifyDiskSize>(in, proto::DecodeNotifyDisk, proto::EncodeNotifyDisk);

    // Both calls ignore their result and share one word; they are made only for the reads they do.
    uint16_t word = 0;
    proto::DecodeNotifyType(in.data(), in.size(), &word);
    proto::DecodeNotifyWord(in.data(), in.size(), &word);
    proto::NOTIFY_RUNLOG log;
    if (proto::DecodeNotifyRunLog(in.data(), in.size(), &log)) {
        // The offset is added on the left because in.size() minus the offset would wrap round to a
        // huge value on a short input.
        Check(log.text.size() + proto::kNotifyRunLogTextOffset <= in.size());
        Check(log.text.find('\0') == std::string::npos);
    }
    proto::LOGINREQUEST login;
    if (proto::DecodeLoginRequest(in.data(), in.size(), &login)) Check(proto::LoginPassword(login).size() <= 8);
    if (in.size() >= 4) {
        // Two big-endian words: the bytes 01 02 give 0x0102.
        uint16_t a = uint16_t(in[0] << 8 | in[1]), b = uint16_t(in[2] << 8 | in[3]);
        proto::ExpectedReply(a);
        proto::FixedRequestSize(a);
        proto::IsKnownPtzCode(a, b);
        proto::LoginRefusalText(a, b);
        // The code is arbitrary, so an unknown one must also give a name and not a null pointer.
        Check(proto::CommandName(a) != nullptr);
        uint32_t group = 0;
        // The length is passed along, so zero bytes stay in the text and the input needs no
        // terminator.
        std::string text(reinterpret_cast<const char*>(in.data()), in.size());
        uint32_t again = 0;
        // Compares the numbers and not the texts, so a group spelled differently from what
        // GroupText writes still passes.
        if (proto::ParseGroupText(text, &group))
            Check(proto::ParseGroupText(proto::GroupText(group), &again) && again == group);
    }
    return 0;
}
