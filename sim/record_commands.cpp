// Record searches, downloads and remote playback of recorded files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "media/common/bytes.h"
#include "recorder/proto/commands.h"
#include "recorder/records/filerequest.h"
#include "recorder/proto/login.h"
#include "recorder/records/search.h"

#include "sim/server_internal.h"

namespace sim {

using namespace detail;

namespace {

// Fixed width keeps log lines aligned and makes both halves of a tag readable: 0x00020001 is
// channel 2 in the upper 16 bits and recording 1 in the lower, as Recordings::Write composes it.
std::string Hex32(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%08x", unsigned(v));
    return t;
}

// Rows of an answer made up in place of the recordings (fault search.rows):
// row i (from 0) has tag 0x40000000 + i, channel 1 + i mod 16, disk 1 + i mod 2,
// type i mod 3, quality i mod 5, audio 1, size 100000 + i, and spans 30 s from
// 2020-01-01 00:00:00 plus i minutes; full rate, PAL, D1.
std::vector<korvex::RECORDINFO> MadeRows(size_t n) {
    // The cap keeps the dates inside kDays. The last possible row, i = 65534, has day index 45;
    // taking off January's 31 leaves 14, so it starts on 15 February at 12:14. A count of 0 gives
    // an empty vector.
    n = std::min<size_t>(n, 65535);
    std::vector<korvex::RECORDINFO> rows(n);
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // 2020
    for (size_t i = 0; i < n; ++i) {
        korvex::RECORDINFO& r = rows[i];
        r.file_tag = uint32_t(0x40000000u + i);
        r.hard_disk = uint32_t(1 + i % 2);
        r.channel = uint8_t(1 + i % 16);
        r.audio = 1;
        r.record_type = uint16_t(i % 3);
        r.quality = uint16_t(i % 5);
        r.file_size = uint32_t(100000 + i);
        // Day index counted from 1 January. The loop below takes whole months off it: row 44640
        // has index 31, which becomes month 1 with 0 left, so 1 February.
        size_t day = i / 1440;  // 65535 minutes end in February
        int month = 0;
        while (day >= size_t(kDays[month])) day -= size_t(kDays[month++]);
        r.start.year = 2020;
        r.start.month = uint8_t(month + 1);
        r.start.day = uint8_t(day + 1);
        r.start.hour = uint8_t(i % 1440 / 60);
        r.start.minute = uint8_t(i % 60);
        r.start.second = 0;
        r.end = r.start;
        r.end.second = 30;
    }
    return rows;
}

}  // namespace

// Gives one text line per recording, with "-" for an empty card number so that the field is still
// there to be split on.
std::vector<std::string> Server::RecordingLines() const {
    std::vector<std::string> lines;
    // all() blocks until Recordings::Build has ended, so a call during start-up waits instead of
    // listing a part.
    for (const Recording& r : recordings_.all()) {
        const korvex::RECORDINFO& i = r.info;
        lines.push_back("tag=" + Hex32(i.file_tag) + " channel=" + std::to_string(i.channel) +
                        " start=" + DvrTimeText(i.start) + " end=" + DvrTimeText(i.end) +
                        " type=" + std::to_string(i.record_type) + " disk=" + std::to_string(i.hard_disk) +
                        " size=" + std::to_string(i.file_size) + " card=" + (r.card.empty() ? "-" : r.card) +
                        " path=" + r.path);
    }
    return lines;
}

// Reads the request in two steps, because the length of its tail depends on the channel count and
// the command in the fixed part. A true result means the request was read whole, even where no
// answer was sent, as for a wrong session type. False comes from a short or undecodable request, a
// failed send, or a cut made on purpose.
bool Server::HandleSearch(const std::shared_ptr<Session>& s, int fd, const uint8_t head[4]) {
    const simnet::Endpoint peer = s->peer;
    proto::CMDHEADER h;
    proto::DecodeCmdHeader(head, 4, &h);
    std::vector<uint8_t> request(head, head + 4);
    request.resize(4 + korvex::kSearchRequestSize);
    size_t got = 0;
    simnet::Io r = simnet::RecvExact(fd, request.data() + 4, korvex::kSearchRequestSize, options_.io_timeout_ms, &got);
    // got holds the bytes that did arrive, so the log shows the partial request, counted together
    // with the 4 header bytes the caller had already read.
    if (r != simnet::Io::kOk) {
        LogRx("tcp", peer, s->id, -1, request.data(), 4 + got);
        Violation("tcp", peer, s->id, h.command, "short-request got=" + std::to_string(4 + got));
        return false;
    }
    const uint8_t* body = request.data() + 4;
    korvex::SEARCHREQUEST sr;
    if (!korvex::DecodeSearchRequest(body, korvex::kSearchRequestSize, &sr)) {
        // Without a usable count the rest of the request cannot be told from the next command.
        LogRx("tcp", peer, s->id, -1, request.data(), request.size());
        Violation("tcp", peer, s->id, h.command,
                  "search-channels count=" + std::to_string(media::GetU32BE(body + 18)) +
                      " first=" + std::to_string(media::GetU32BE(body + 22)));
        return false;
    }
    // A count of 2 with channel 0 in the body and no further number is a
    // form some clients send; it carries no second number.
    const bool two_as_all = sr.channel_count == 2 && sr.first_channel == 0;
    // The tail holds the further channel numbers and, for a card search, the card field. The form
    // with count 2 and channel 0 lacks the second number, so its 4 bytes come off; waiting for
    // them would time out or swallow the start of the next command.
    size_t tail = korvex::SearchRequestTailSize(h.command, sr);
    if (two_as_all) tail -= 4;
    request.resize(request.size() + tail);
    r = simnet::RecvExact(fd, request.data() + 4 + korvex::kSearchRequestSize, tail, options_.io_timeout_ms, &got);
    if (r != simnet::Io::kOk) {
        LogRx("tcp", peer, s->id, -1, request.data(), 4 + korvex::kSearchRequestSize + got);
        Violation("tcp", peer, s->id, h.command,
                  "short-request got=" + std::to_string(4 + korvex::kSearchRequestSize + got));
        return false;
    }
    // The resize may have moved the buffer, so the pointer has to be taken again.
    body = request.data() + 4;
    LogRx("tcp", peer, s->id, -1, request.data(), request.size());
    // Reports a broken rule and goes on; a failed check alone does not end the handling of the
    // request.
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) Violation("tcp", peer, s->id, h.command, what);
    };
    check(h.reserved == 0, "reserved got=" + Hex16(h.reserved) + " want=0x0000");
    check(sr.constant == 1, "search-constant got=" + std::to_string(sr.constant));
    check(body[7] == 0 && body[15] == 0, "time-reserved");
    check(IsValidDvrTime(sr.start), "bad-time value=" + DvrTimeText(sr.start));
    check(IsValidDvrTime(sr.end), "bad-time value=" + DvrTimeText(sr.end));
    check(!two_as_all, "search-channels count=2 first=0");

    korvex::SearchQuery q;
    // This form skips DecodeSearchQuery, so the times and the card are copied by hand, and the
    // channel mask keeps its initial value because no channel is named.
    if (two_as_all) {
        q.start = sr.start;
        q.end = sr.end;
        q.by_card = h.command == proto::kCmdSearchByCard;
        if (q.by_card) {
            // Without a second number the card field follows the fixed part directly. It may be
            // full with no terminating zero, hence the bound on the length.
            const char* card = reinterpret_cast<const char*>(body + korvex::kSearchRequestSize);
            size_t len = 0;
            while (len < korvex::kCardNumberFieldSize && card[len] != 0) ++len;
            q.card_number.assign(card, len);
        }
    } else if (!korvex::DecodeSearchQuery(h.command, body, request.size() - 4, &q)) {
        // The request has been read to its end, so the next command can still be parsed and the
        // connection goes on without an answer.
        Violation("tcp", peer, s->id, h.command, "search-channels");
        return true;
    } else {
        // Channel numbers are expected in strictly rising order, so a repeated one is reported
        // too. Each number is compared with its neighbour and not with the highest so far: 5, 3, 4
        // gives one report, for 3 after 5.
        uint32_t last = sr.first_channel;
        for (uint32_t i = 1; i < sr.channel_count; ++i) {
            const uint32_t k = media::GetU32BE(body + korvex::kSearchRequestSize + 4 * (i - 1));
            check(k > last, "search-channel-order got=" + std::to_string(k) + " after=" + std::to_string(last));
            last = k;
        }
    }
    if (q.by_card) {
        // The field lies behind channel_count - 1 numbers of 4 bytes: with three channels it
        // starts 8 bytes after the fixed part.
        const uint8_t* card = body + korvex::kSearchRequestSize + (two_as_all ? 0 : 4 * (sr.channel_count - 1));
        size_t len = 0;
        while (len < korvex::kCardNumberFieldSize && card[len] != 0) ++len;
        check(len <= korvex::kCardNumberMaxChars, "card-length got=" + std::to_string(len));
        // After the first zero the rest of the field has to be zero as well. Leftover bytes are
        // reported but do not change the card number searched for.
        bool padding = true;
        for (size_t i = len; i < korvex::kCardNumberFieldSize; ++i)
            if (card[i] != 0) padding = false;
        check(padding, "card-padding");
    }
    // Tested only now, with the whole request read and its form checked, so a wrong session type
    // leaves no unread bytes on the connection.
    if (s->type != proto::kLoginAdmin) {
        Violation("tcp", peer, s->id, h.command, "command-on-type=" + std::to_string(s->type));
        return true;
    }
    char mask[8];
    std::snprintf(mask, sizeof mask, "0x%04x", unsigned(q.channel_mask));
    std::vector<korvex::RECORDINFO> found = recordings_.Search(q);
    // Requests turned down above never get here and so take no faults. The channel is given as -1
    // because a search may cover several.
    const std::vector<Fault> faults = faults_.Take("search", s->type, -1);
    for (const Fault& f : faults) {
        // Made rows are put in place in a pass of their own, before the reply is built. The pace
        // and cut computed further down then count these rows, whatever the order of the faults.
        if (f.kind != "rows") continue;
        found = MadeRows(size_t(ParseNumber(f.value, 0)));
        log_->Add("search-rows session=" + std::to_string(s->id) + " rows=" + std::to_string(found.size()) +
                  (found.empty() ? std::string()
                                 : " first=" + Hex32(found.front().file_tag) + "@" + DvrTimeText(found.front().start) +
                                       " last=" + Hex32(found.back().file_tag) + "@" + DvrTimeText(found.back().start)));
    }
    log_->Add("search session=" + std::to_string(s->id) + " by=" + (q.by_card ? "card" : "time") +
              " mask=" + mask + " start=" + DvrTimeText(q.start) + " end=" + DvrTimeText(q.end) +
              " card=" + (q.by_card ? (q.card_number.empty() ? "\"\"" : q.card_number) : "-") +
              " found=" + std::to_string(found.size()));
    std::vector<uint8_t> reply = korvex::BuildSearchReply(found);
    int step_ms = -1;        // pause before each group of rows
    size_t step_rows = 1;    // rows of a group
    long long cut = -1;      // rows sent before the connection closes mid-row
    const char* paced = "search-trickle";
    for (const Fault& f : faults) {
        log_->Add("fault " + f.Text() + " session=" + std::to_string(s->id));
        // Leaves before anything is sent or logged as sent. Faults later in the list are not
        // logged either.
        if (f.kind == "silent") return true;
        // The value is the pause in milliseconds before each row. With 0 the rows still go out one
        // by one, only without pauses, since a step of 0 differs from the initial -1.
        if (f.kind == "trickle") step_ms = int(ParseNumber(f.value, 0));
        if (f.kind == "pace") {
            // The whole answer spread over the time given, a group of rows every 10 ms.
            const long long total_ms = std::max<long long>(ParseNumber(f.value, 0), 10);
            step_ms = 10;
            // Rounded up, so that the groups fit in the time given: 1000 rows over 2000 ms make
            // (10000 + 1999) / 2000 = 5 rows every 10 ms. At least one row goes per step, so a
            // short answer ends early: 3 rows over 1000 ms take about 30 ms.
            step_rows = size_t(std::max<long long>(1, (static_cast<long long>(found.size()) * 10 + total_ms - 1) / total_ms));
            paced = "search-paced";
        }
        if (f.kind == "close-after") cut = std::max<long long>(ParseNumber(f.value, 0), 0);
        if (f.kind == "wrong-reply") {
            // A bare header under another command: the connection stays in step.
            reply.assign(4, 0);
            // Without a number in the fault, the request's own command is sent back.
            proto::EncodeBareCommand(uint16_t(ParseNumber(f.value, h.command)), reply.data());
        }
    }
    // Logs the reply before a cut shortens it; the search-cut line further down tells how many
    // whole rows were meant to go out.
    LogTx("tcp", peer, s->id, -1, reply.data(), reply.size());
    size_t at = korvex::kSearchHeaderSize + korvex::kSearchCountSize;
    // A cut needs a row to break in. With 5 rows found, close-after 2 sends two rows and half of
    // the third, while close-after 5 is dropped and the answer goes out whole. A bare wrong-reply
    // header has no rows and is not cut.
    if (cut >= 0 && reply.size() > at && size_t(cut) < found.size()) {
        // The answer breaks off in the middle of the row after the last whole one.
        reply.resize(at + size_t(cut) * korvex::kRecordInfoSize + korvex::kRecordInfoSize / 2);
    } else {
        cut = -1;
    }
    bool ok = true;
    // A reply shorter than header and count goes out in one piece even when a pace is set, because
    // sending the first `at` bytes would read past its end.
    if (step_ms < 0 || reply.size() < at) {
        ok = simnet::SendAll(fd, reply.data(), reply.size(), options_.io_timeout_ms) == simnet::Io::kOk;
    } else {
        // Header and count at once, then the rows group by group.
        ok = simnet::SendAll(fd, reply.data(), at, options_.io_timeout_ms) == simnet::Io::kOk;
        size_t rows = 0;
        while (ok && at < reply.size() && !stopping_) {
            // Sleeps in slices of at most 10 ms so that a shutdown is noticed soon. Longer pauses
            // are rounded up to whole slices: 25 ms becomes three slices, 30 ms.
            for (int slept = 0; slept < step_ms && !stopping_; slept += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, step_ms)));
            const size_t n = std::min(reply.size() - at, step_rows * korvex::kRecordInfoSize);
            ok = simnet::SendAll(fd, reply.data() + at, n, options_.io_timeout_ms) == simnet::Io::kOk;
            // Integer division leaves the half row of a cut out of the count: a last group of two
            // and a half rows adds 2.
            if (ok) rows += n / korvex::kRecordInfoSize;
            at += n;
        }
        log_->Add(std::string(paced) + " session=" + std::to_string(s->id) + " rows=" + std::to_string(rows) +
                  " of=" + std::to_string(found.size()));
    }
    if (cut < 0) return ok;
    log_->Add("search-cut session=" + std::to_string(s->id) + " rows=" + std::to_string(cut) +
              " of=" + std::to_string(found.size()) + (ok ? "" : " sent=partly"));
    // Returns false even when the bytes went out well, because the fault is meant to end the
    // connection in the middle of a row.
    return false;
}

// Expects the complete message, header included, in request: the reserved word is read at offset
// 8, so at least 12 bytes must be there. Downloads are sent inside this call, while playback is
// handed to a FileSender owned by the session.
bool Server::HandleFileRequest(const std::shared_ptr<Session>& s, int fd, uint16_t command,
                               const std::vector<uint8_t>& request) {
    const simnet::Endpoint peer = s->peer;
    korvex::FILEREQUEST fr;
    korvex::DecodeFileRequest(request.data(), request.size(), &fr);
    if (media::GetU32BE(request.data() + 8) != 0) Violation("tcp", peer, s->id, command, "file-request-reserved");
    if (s->type != proto::kLoginPlayback) {
        Violation("tcp", peer, s->id, command, "command-on-type=" + std::to_string(s->type));
        return true;
    }
    const bool download = command == proto::kCmdDownload;
    // A session holds one playback at a time. The running one is stopped before the new request is
    // judged, so it ends even if the new tag is then refused or unknown.
    if (!download && s->playback) {
        Violation("tcp", peer, s->id, command, "already-playing");
        StopPlayback(s, "reopen");
    }
    // Points into the published list, which does not change afterwards, so it can be used below
    // without a lock.
    const Recording* rec = recordings_.Find(fr.file_tag);
    const std::string who = "session=" + std::to_string(s->id) + " mode=" + (download ? "download" : "playback") +
                            " tag=" + Hex32(fr.file_tag);
    // These point into the faults vector below, which has to stay unchanged while they are used.
    // If a kind occurs twice, the last one counts.
    const Fault* refuse = nullptr;
    const Fault* silent = nullptr;
    const Fault* cut = nullptr;
    const Fault* hold = nullptr;
    // Faults are matched by channel counted from 0, so channel 3 is asked for as 2, and -1 stands
    // for an unknown tag. The recording must therefore be looked up first.
    const std::vector<Fault> faults = faults_.Take("file", s->type, rec ? rec->info.channel - 1 : -1);
    for (const Fault& f : faults) {
        log_->Add("fault " + f.Text() + " " + who);
        if (f.kind == "refuse") refuse = &f;
        if (f.kind == "silent") silent = &f;
        if (f.kind == "close-after") cut = &f;
        if (f.kind == "hold-after") hold = &f;
    }
    if (silent) return true;
    const bool accepted = rec != nullptr && refuse == nullptr;
    log_->Add("file-request " + who + " result=" + (accepted ? "accepted" : rec ? "refused" : "unknown-tag"));
    // The reply code depends on the mode only when the request is accepted. An unknown tag gets
    // kCmdDownloadRefused in both modes, and a refuse fault may put its own number there, even for
    // an unknown tag.
    uint16_t code = download ? uint16_t(proto::kCmdDownload + 1) : uint16_t(proto::kCmdPlayFileReply);
    if (!accepted) code = refuse ? uint16_t(ParseNumber(refuse->value, korvex::kCmdDownloadRefused))
                                 : korvex::kCmdDownloadRefused;
    uint8_t reply[korvex::kFileReplySize];
    korvex::EncodeFileReply(code, reply);
    LogTx("tcp", peer, s->id, -1, reply, sizeof reply);
    if (simnet::SendAll(fd, reply, sizeof reply, options_.io_timeout_ms) != simnet::Io::kOk) return false;
    // A refusal is a complete answer, so the session may go on and ask for another file.
    if (!accepted) return true;

    FileSend job;
    job.fd = fd;
    job.path = rec->path;
    // -1 marks a missing fault, since 0 is a value a fault can carry; a fault without a number
    // yields 0 as well.
    job.close_after = cut ? ParseNumber(cut->value, 0) : -1;
    job.hold_after = hold ? ParseNumber(hold->value, 0) : -1;
    job.tag = who;
    log_->Add("file-start " + who + " ch=" + std::to_string(rec->info.channel) +
              " size=" + std::to_string(rec->info.file_size));
    if (download) {
        // The client reads the file at once: a reader that stalls ends the connection.
        job.timeout_ms = options_.io_timeout_ms;
        uint64_t sent = 0;
        const std::string why = SendFileBytes(job, stopping_, &sent, log_);
        log_->Add("file-end " + who + " reason=" + (why == "stop" ? "shutdown" : why) + " bytes=" + std::to_string(sent));
        // After any other reason the client may be short of bytes it was promised, so a further
        // reply could be taken for file data; false is returned instead.
        return why == "done";
    }
    // A player reads at its own pace and may pause for as long as it likes.
    job.timeout_ms = -1;
    s->playing_tag = fr.file_tag;
    s->playback = std::make_unique<FileSender>(job, log_);
    s->playback->Start();
    return true;
}

// Does nothing when no playback runs, so it may be called repeatedly. Stop comes before the reset
// so that the sender learns the reason, and the emptied pointer lets HandleFileRequest see the
// session as free.
void Server::StopPlayback(const std::shared_ptr<Session>& s, const std::string& reason) {
    if (!s->playback) return;
    s->playback->Stop(reason);
    s->playback.reset();
}

}  // namespace sim
