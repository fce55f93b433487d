// The upload of a firmware image (0x10C8 ...) or an upgrade package
// (0x10FA ...): the start announces the size, the blocks carry no length, so
// each is read as min(1024, bytes still due); the checksum is checked against
// the bytes received; then the progress goes out in the steps set over the
// control socket (by default half the size, then the size). The uploaded
// file is kept beside the recordings and its path logged.
#include <algorithm>
#include <fstream>

#include "media/common/bytes.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/login.h"
#include "recorder/proto/upgrade.h"
#include "sim/eventlog.h"
#include "sim/server.h"
#include "sim/server_internal.h"

namespace sim {

using namespace detail;

void Server::SetUpgradeSteps(std::vector<uint32_t> steps) {
    std::lock_guard<std::mutex> lock(mutex_);
    upgrade_steps_ = std::move(steps);
}

bool Server::HandleUpgrade(const std::shared_ptr<Session>& s, int fd, const uint8_t head[4], uint8_t next[4],
                           bool* has_next) {
    const simnet::Endpoint peer = s->peer;
    const uint16_t base = proto::UpgradeBaseOfStart(proto::CommandCodeOf(head));
    const proto::UpgradeCommands cmd = proto::UpgradeCommandsOf(base);
    const std::string session = "session=" + std::to_string(s->id);
    const char* family = base == proto::kFirmwareBase ? "firmware" : "package";

    auto recv = [&](uint8_t* p, size_t n, uint16_t command, size_t already) {
        size_t got = 0;
        if (simnet::RecvExact(fd, p, n, options_.io_timeout_ms, &got) == simnet::Io::kOk) return true;
        Violation("tcp", peer, s->id, command, "short-request got=" + std::to_string(already + got));
        return false;
    };
    // The next header; false when it is not `want` (handed back, the upload ends).
    bool abandoned = false;
    auto expect = [&](uint8_t* h, uint16_t want) {
        if (!recv(h, proto::kCmdHeaderSize, want, 0)) return false;
        if (proto::CommandCodeOf(h) == want) return true;
        std::copy(h, h + proto::kCmdHeaderSize, next);
        *has_next = true;
        abandoned = true;
        log_->Add("upgrade-abandoned " + session + " cmd=" + Hex16(proto::CommandCodeOf(h)) + " want=" + Hex16(want));
        return false;
    };
    auto reply = [&](uint16_t code) {
        uint8_t r[proto::kCmdHeaderSize];
        proto::EncodeBareCommand(code, r);
        LogTx("tcp", peer, s->id, -1, r, sizeof r);
        return simnet::SendAll(fd, r, sizeof r, options_.io_timeout_ms) == simnet::Io::kOk;
    };
    // The faults of one step: silent (no answer, the upload ends), wrong-reply
    // (CODE, default the request's own code); `refuse` holds the code.
    auto step = [&](uint16_t request, uint16_t* code) {
        for (const Fault& f : faults_.Take("upgrade", s->type, -1, request)) {
            log_->Add("fault " + f.Text() + " " + session + " cmd=" + Hex16(request));
            if (f.kind == "silent") return false;
            if (f.kind == "wrong-reply") *code = uint16_t(ParseNumber(f.value, request));
        }
        return true;
    };

    uint8_t start[proto::kUpgradePacketSize];
    std::copy(head, head + 4, start);
    if (!recv(start + 4, 4, base, 4)) return false;
    LogRx("tcp", peer, s->id, -1, start, sizeof start);
    if (proto::CommandCodeOf(start) != base || media::GetU16BE(start) != 0)
        Violation("tcp", peer, s->id, base, "reserved");
    if (s->type != proto::kLoginAdmin) {
        Violation("tcp", peer, s->id, base, "command-on-type=" + std::to_string(s->type));
        return true;
    }
    uint16_t unused = 0;
    uint32_t size = 0;
    proto::DecodeUpgradePacket(start, &unused, &size);
    log_->Add(std::string("upgrade-start ") + session + " family=" + family + " size=" + std::to_string(size));
    uint16_t code = cmd.start_reply;
    if (!step(base, &code)) return true;
    if (!reply(code)) return false;
    if (code != cmd.start_reply) return true;  // refused: the client gives up

    // A close after N bytes of the upload, and a refused block k (from 1).
    long close_after = -1, refuse_block = -1;
    for (const Fault& f : faults_.Take("upload", s->type, -1, base)) {
        log_->Add("fault " + f.Text() + " " + session);
        if (f.kind == "close-after") close_after = ParseNumber(f.value, 0);
        if (f.kind == "refuse-block") refuse_block = ParseNumber(f.value, 1);
    }

    std::vector<uint8_t> file;
    file.reserve(size);
    uint32_t sum = 0;
    uint64_t due = size;
    for (long block = 1; due > 0; ++block) {
        const size_t n = proto::NextBlockSize(due);
        std::vector<uint8_t> packet(proto::kCmdHeaderSize + n);
        if (!expect(packet.data(), cmd.block)) return abandoned;
        if (close_after >= 0 && file.size() + n > size_t(close_after)) {
            const size_t keep = size_t(close_after) - file.size();
            recv(packet.data() + 4, keep, cmd.block, 4);
            log_->Add("upgrade-closed " + session + " bytes=" + std::to_string(close_after));
            return false;
        }
        if (!recv(packet.data() + 4, n, cmd.block, 4)) return false;
        LogRx("tcp", peer, s->id, -1, packet.data(), packet.size());
        file.insert(file.end(), packet.begin() + 4, packet.end());
        sum = proto::AddToChecksum(sum, packet.data() + 4, n);
        due -= n;
        code = cmd.block_reply;
        if (block == refuse_block) code = cmd.block;
        if (!step(cmd.block, &code)) return true;
        if (!reply(code)) return false;
        if (code != cmd.block_reply) return true;
    }

    uint8_t check[proto::kUpgradePacketSize];
    if (!expect(check, cmd.checksum)) return abandoned;
    if (!recv(check + 4, 4, cmd.checksum, 4)) return false;
    LogRx("tcp", peer, s->id, -1, check, sizeof check);
    uint16_t check_code = 0;
    uint32_t their_sum = 0;
    proto::DecodeUpgradePacket(check, &check_code, &their_sum);
    if (their_sum != sum)
        Violation("tcp", peer, s->id, check_code,
                  "checksum got=" + std::to_string(their_sum) + " want=" + std::to_string(sum));

    const std::string dir = recordings_.dir().empty() ? std::string("/tmp") : recordings_.dir();
    const std::string path = dir + "/upload-" + std::to_string(s->id) + "-" + family + ".bin";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    log_->Add(std::string("upgrade-file ") + session + " family=" + family + " size=" + std::to_string(file.size()) +
              " checksum=" + std::to_string(sum) + " path=" + path);

    code = cmd.checksum_reply;
    if (!step(cmd.checksum, &code)) return true;
    if (!reply(code)) return false;
    if (code != cmd.checksum_reply) return true;

    std::vector<uint32_t> steps;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        steps = upgrade_steps_;
    }
    // By default half the size, then the size: one report for an empty file.
    if (steps.empty()) steps = size > 0 ? std::vector<uint32_t>{size / 2, size} : std::vector<uint32_t>{0};
    for (uint32_t value : steps) {
        uint16_t progress = cmd.progress;
        if (!step(cmd.progress, &progress)) return true;
        uint8_t p[proto::kUpgradePacketSize];
        proto::EncodeUpgradePacket(progress, value, p);
        LogTx("tcp", peer, s->id, -1, p, sizeof p);
        if (simnet::SendAll(fd, p, sizeof p, options_.io_timeout_ms) != simnet::Io::kOk) return false;
    }
    log_->Add("upgrade-end " + session + " family=" + family);
    return true;
}

}  // namespace sim
