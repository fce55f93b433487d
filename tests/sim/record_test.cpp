/*
 * Runs searches, downloads and file playbacks against a simulated recorder over network sessions
 * and compares the answers with what the simulator says it holds. Its control channel lists the
 * recordings with tag, times, size, card and path, and search rows and received bytes are held
 * against that list and the files on disk. The fixture must start the simulator before a test logs
 * in or looks up a tag. Faults are set before the request they are to hit. Many tests finish by
 * counting violations in the simulator's log, which catches a badly formed request even when its
 * answer looked right.
 */
#include <gtest/gtest.h>


#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "media/common/bytes.h"
#include "recorder/records/filerequest.h"
#include "recorder/records/search.h"
#include "media/common/frame.h"
#include "media/common/longtime.h"
#include "tests/sim/simfixture.h"
#include "tests/support/recsim.h"
#include "tests/sim/xvidprobe.h"

namespace simtest {
namespace {

// One line of the control socket's "recordings".
struct Listed {
    // The high 16 bits are the channel, counted from 1, and the low 16 bits the recording's number
    // on that channel: 0x00030002 is the second recording of channel 3.
    uint32_t tag = 0;
    int channel = 0;
    proto::DVRTIME start, end;
    uint32_t size = 0;
    // Empty when the recording carries no card, which the listing writes as "-".
    std::string card;
    std::string path;
};

// Reads text such as 2020-02-15T12:14:00. Fields that sscanf does not reach stay 0, so broken text
// gives zeros and no error.
proto::DVRTIME ParseTime(const std::string& text) {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(text.c_str(), "%u-%u-%uT%u:%u:%u", &y, &mo, &d, &h, &mi, &s);
    proto::DVRTIME t;
    t.year = uint16_t(y);
    t.month = uint8_t(mo);
    t.day = uint8_t(d);
    t.hour = uint8_t(h);
    t.minute = uint8_t(mi);
    t.second = uint8_t(s);
    return t;
}

// Keeps the order of the listing, which tests rely on when they index the result. Blanks separate
// the key=value words, so a value ends at the first blank. Unknown keys are passed over and
// missing ones leave the defaults. A tag, channel or size that does not start with a number makes
// std::stoul or std::stoi throw.
std::vector<Listed> ListRecordings(Control& control) {
    std::vector<Listed> out;
    for (const std::string& line : control.Lines("recordings")) {
        std::istringstream in(line);
        std::string w;
        Listed l;
        while (in >> w) {
            const size_t eq = w.find('=');
            // For a word without '=', eq is npos and eq + 1 wraps to 0, so key and value both
            // become the whole word and substr does not throw.
            const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
            // The tag is read as hexadecimal, with or without a 0x prefix; the size and channel
            // are decimal.
            if (key == "tag") l.tag = uint32_t(std::stoul(value, nullptr, 16));
            if (key == "channel") l.channel = std::stoi(value);
            if (key == "start") l.start = ParseTime(value);
            if (key == "end") l.end = ParseTime(value);
            if (key == "size") l.size = uint32_t(std::stoul(value));
            if (key == "card") l.card = value == "-" ? "" : value;
            if (key == "path") l.path = value;
        }
        out.push_back(l);
    }
    return out;
}

std::vector<uint8_t> FileBytes(const std::string& path) { return testsupport::ReadBytes(path); }

// Leaves the time of day at the type's defaults. The tests use it for bounds far wider than the
// recordings, such as 2000-1-1 to 2099-12-31.
proto::DVRTIME Time(uint16_t year, uint8_t month, uint8_t day) {
    proto::DVRTIME t;
    t.year = year;
    t.month = month;
    t.day = day;
    return t;
}

// Sends a search and reads the whole 0x100B reply; false when it did not come.
bool Search(int fd, const std::vector<uint8_t>& request, std::vector<korvex::RECORDINFO>* records,
            int timeout_ms = kWaitMs) {
    // Cleared first so that a vector used for several searches holds just the latest answer, and
    // is empty after a failed one.
    records->clear();
    if (simnet::SendAll(fd, request.data(), request.size(), kWaitMs) != simnet::Io::kOk) return false;
    // Four bytes of header and a 16-bit row count. timeout_ms covers this first read, where a slow
    // or missing answer shows; the body below is read with kWaitMs.
    uint8_t head[6];
    if (simnet::RecvExact(fd, head, sizeof head, timeout_ms, nullptr) != simnet::Io::kOk) return false;
    // Any other header ends the search here with its 6 bytes already taken from the connection. A
    // test that expects a different reply therefore reads the header itself.
    if (!korvex::IsSearchReply(head)) return false;
    const uint16_t count = media::GetU16BE(head + 4);
    // The count fixes the length of the body. Reading exactly that much leaves the connection at
    // the start of the next reply, so searches can follow one another. A count of 0 is a success
    // with no rows, which callers keep apart from false.
    std::vector<uint8_t> body(korvex::SearchRecordsSize(count));
    if (simnet::RecvExact(fd, body.data(), body.size(), kWaitMs, nullptr) != simnet::Io::kOk) return false;
    // A 16-bit index is enough: with the largest count, 65535, the last row is 65534 and i then
    // reaches 65535, which ends the loop before it could wrap.
    for (uint16_t i = 0; i < count; ++i) {
        korvex::RECORDINFO r;
        korvex::DecodeRecordInfo(body.data() + i * korvex::kRecordInfoSize, korvex::kRecordInfoSize, &r);
        records->push_back(r);
    }
    return true;
}

// Bit n - 1 of the mask stands for channel n, so 1u << 2 asks for channel 3, and a mask of 0
// searches every channel. The search is by card when card is not null, with the times and the mask
// still sent along.
std::vector<uint8_t> Query(uint16_t mask, proto::DVRTIME start, proto::DVRTIME end, const char* card = nullptr) {
    korvex::SearchQuery q;
    q.start = start;
    q.end = end;
    q.channel_mask = mask;
    if (card) {
        q.by_card = true;
        q.card_number = card;
    }
    return korvex::BuildSearchRequest(q);
}

// True means that the request was sent, not that it was accepted; the answer is read with
// FileReply, and the file's bytes after it with Receive.
bool SendFileRequest(int fd, uint16_t command, uint32_t tag) {
    korvex::FILEREQUEST r;
    r.command = command;
    r.file_tag = tag;
    uint8_t out[korvex::kFileRequestSize];
    korvex::EncodeFileRequest(r, out);
    return simnet::SendAll(fd, out, sizeof out, kWaitMs) == simnet::Io::kOk;
}

// The 4-byte reply code, or 0 when none came within timeout_ms.
uint16_t FileReply(int fd, int timeout_ms = kWaitMs) {
    uint8_t reply[korvex::kFileReplySize];
    // 0 stands for no answer at all, so tests for a refusal or an acceptance by "not equal" also
    // check against 0 where silence would otherwise pass.
    if (simnet::RecvExact(fd, reply, sizeof reply, timeout_ms, nullptr) != simnet::Io::kOk) return 0;
    return korvex::FileReplyCode(reply);
}

// Reads up to n bytes; stops early when the connection closes (*closed) or
// nothing comes for timeout_ms.
std::vector<uint8_t> Receive(int fd, size_t n, int timeout_ms, bool* closed = nullptr) {
    std::vector<uint8_t> out(n);
    // The count of bytes that did arrive is needed even when the read fails: the result is cut to
    // it, so a short file or a closed connection gives the bytes up to that point and not a buffer
    // padded with zeros.
    size_t got = 0;
    simnet::Io r = simnet::RecvExact(fd, out.data(), n, timeout_ms, &got);
    out.resize(got);
    // Tells a connection that ended from one that merely went quiet, which the length of the
    // result cannot.
    if (closed) *closed = r == simnet::Io::kClosed;
    return out;
}

// Holds the listing taken at the start as the reference for a test. A test calls Start, then opens
// sessions, then looks recordings up by tag.
class RecordTest : public SimTest {
protected:
    // Four channels with two recordings each give the 8 that many tests count on. Extra arguments
    // go after the fixed ones. A failed ASSERT leaves this function, not the test that called it.
    void Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--channels", "4", "--recordings", "2", "--recording-seconds", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        StartSim(args);
        listed_ = ListRecordings(control());
        ASSERT_EQ(listed_.size(), 8u);
    }
    simnet::Fd Session(uint16_t type) {
        proto::LOGINREPLY reply;
        simnet::Fd fd = LoginSession(port(), type, "x", &reply);
        // The login reply is looked at only when the connection is valid. EXPECT is used because
        // an ASSERT cannot stand in a function that returns a value; the caller gets the
        // connection in either case.
        EXPECT_TRUE(fd.valid() && proto::LoginAccepted(reply));
        return fd;
    }
    // Returns a reference into listed_, good as long as that vector is not changed. An unknown tag
    // is recorded as a failure and answered with the first entry, so that a stray tag in a search
    // row does not end the run; Start must have filled the list.
    const Listed& Find(uint32_t tag) {
        for (const Listed& l : listed_)
            if (l.tag == tag) return l;
        ADD_FAILURE() << "no recording " << tag;
        return listed_[0];
    }
    std::vector<Listed> listed_;
};

TEST_F(RecordTest, RecordingsAreListedWithTheirFiles) {
    Start();
    for (const Listed& l : listed_) {
        EXPECT_GE(l.channel, 1);
        EXPECT_LE(l.channel, 4);
        // Pins the make-up of the tag that other tests build by hand, such as 0x00010002 for
        // channel 1, recording 2.
        EXPECT_EQ(l.tag >> 16, uint32_t(l.channel));
        EXPECT_GT(l.size, 0u);
        EXPECT_EQ(FileBytes(l.path).size(), l.size) << l.path;
        // Compares two truths: the first recording of a channel has no card and the second has
        // one. The card searches and the record_type check depend on this split.
        EXPECT_EQ(l.card.empty(), (l.tag & 0xFFFF) == 1);
    }
}

TEST_F(RecordTest, SearchByTimeAndChannels) {
    Start();
    simnet::Fd admin = Session(proto::kLoginAdmin);
    const proto::DVRTIME all_from = Time(2000, 1, 1), all_to = Time(2099, 12, 31);
    // The second slot of recordings: every channel recorded at the same time.
    const Listed& second = Find(0x00010002);
    // The wanted counts follow from two recordings per channel: three channels give 6. Mask 0xFFFF
    // names sixteen channels but four exist, so it gives 8, and bit 9 alone gives none. The second
    // slot has one recording on each of the four channels, so 4.
    struct Case {
        const char* what;
        uint16_t mask;
        proto::DVRTIME from, to;
        size_t want;
    } cases[] = {
        {"all channels", 0, all_from, all_to, 8},
        {"one channel", 1u << 1, all_from, all_to, 2},
        {"two channels", (1u << 0) | (1u << 2), all_from, all_to, 4},
        {"three channels", (1u << 0) | (1u << 2) | (1u << 3), all_from, all_to, 6},
        {"sixteen channels", 0xFFFF, all_from, all_to, 8},
        {"channel the recorder lacks", 1u << 9, all_from, all_to, 0},
        {"second slot only", 0, second.start, second.end, 4},
        {"before every recording", 0, Time(2001, 1, 1), Time(2001, 1, 2), 0},
    };
    for (const Case& c : cases) {
        std::vector<korvex::RECORDINFO> got;
        ASSERT_TRUE(Search(admin.get(), Query(c.mask, c.from, c.to), &got)) << c.what;
        EXPECT_EQ(got.size(), c.want) << c.what;
        for (const korvex::RECORDINFO& r : got) {
            if (c.mask) {
                // A row's channel counts from 1, so channel 3 must find bit 2 set. Mask 0 is left
                // out because it means every channel and has no bits to test.
                EXPECT_TRUE(c.mask & (1u << (r.channel - 1))) << c.what;
            }
            // The tag ties the row to its listing entry, and the other fields are then compared
            // one by one.
            const Listed& l = Find(r.file_tag);
            EXPECT_EQ(r.channel, l.channel);
            EXPECT_EQ(r.file_size, l.size);
            EXPECT_EQ(r.start, l.start);
            EXPECT_EQ(r.end, l.end);
            // Type 0 goes with the recordings without a card, type 1 with those that have one.
            EXPECT_EQ(r.record_type, (r.file_tag & 0xFFFF) == 1 ? 0 : 1);
            // True for the second slot case alone; a count of 4 by itself would not show that the
            // rows come from the right slot.
            if (c.from == second.start) {
                EXPECT_EQ(r.file_tag & 0xFFFF, 2u) << c.what;
            }
        }
    }
    // Covers the whole table, so a mask with channels the recorder lacks must not be logged as a
    // violation either.
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(RecordTest, SearchByCardNumber) {
    Start();
    simnet::Fd admin = Session(proto::kLoginAdmin);
    const proto::DVRTIME from = Time(2000, 1, 1), to = Time(2099, 12, 31);
    std::vector<korvex::RECORDINFO> got;
    ASSERT_TRUE(Search(admin.get(), Query(0, from, to, "12345"), &got));
    // The second recording of each of the four channels carries card 12345.
    EXPECT_EQ(got.size(), 4u);
    for (const korvex::RECORDINFO& r : got) EXPECT_EQ(Find(r.file_tag).card, "12345");
    // Card and channel narrow the result together: bit 2 is channel 3, which leaves the single tag
    // 0x00030002.
    ASSERT_TRUE(Search(admin.get(), Query(1u << 2, from, to, "12345"), &got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].file_tag, 0x00030002u);
    ASSERT_TRUE(Search(admin.get(), Query(0, from, to, "999"), &got));
    // An unknown card is answered with zero rows, not with silence: Search has to return true for
    // it.
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(Count("violation"), 0u);
    EXPECT_EQ(Count("search by=card card=999 found=0"), 1u);
}

TEST_F(RecordTest, TrickledSearchAnswerIsTheSameAnswerRowByRow) {
    Start();
    simnet::Fd admin = Session(proto::kLoginAdmin);
    const proto::DVRTIME from = Time(2000, 1, 1), to = Time(2099, 12, 31);
    std::vector<korvex::RECORDINFO> whole, trickled;
    ASSERT_TRUE(Search(admin.get(), Query(0, from, to), &whole));
    // Without rows, the comparison below would pass without comparing anything.
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(control().Command("fault search.trickle=20"), "ok");
    ASSERT_TRUE(Search(admin.get(), Query(0, from, to), &trickled));
    ASSERT_EQ(trickled.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(trickled[i].file_tag, whole[i].file_tag) << i;
    const std::string n = std::to_string(whole.size());
    // The log line proves that the fault took effect; equal answers alone could also come from a
    // search sent in one piece. With 8 rows the line reads rows=8 of=8.
    EXPECT_NE(control().Wait("search-trickle rows=" + n + " of=" + n), "");
    EXPECT_EQ(Count("violation"), 0u);
}

// Made-up rows: the count and the rows the log names, paced over about a
// second; then an answer that breaks off after some rows ends the connection.
TEST_F(RecordTest, MadeUpRowsComePacedOrCutShort) {
    Start();
    simnet::Fd admin = Session(proto::kLoginAdmin);
    const proto::DVRTIME from = Time(2000, 1, 1), to = Time(2099, 12, 31);
    // 65535 is the largest number the reply's 16-bit count can hold.
    ASSERT_EQ(control().Command("fault search.rows=65535"), "ok");
    ASSERT_EQ(control().Command("fault search.pace=1000"), "ok");
    std::vector<korvex::RECORDINFO> got;
    // 65535 rows are made, logged and sent at the sanitizers' pace too: the
    // wait is the answer's, not a short request's.
    ASSERT_TRUE(Search(admin.get(), Query(1, from, to), &got, 20000));
    ASSERT_EQ(got.size(), 65535u);
    // Paced by the simulator's own clock: from the search to its last row
    // the answer took its second (the log's times are whole milliseconds).
    const std::string searched = control().Wait("search found=65535");
    const std::string paced = control().Wait("search-paced rows=65535 of=65535");
    ASSERT_NE(searched, "");
    ASSERT_NE(paced, "");
    EXPECT_GE(std::stod(testsupport::Field(paced, "t")) - std::stod(testsupport::Field(searched, "t")), 0.99)
        << "the answer was not paced: " << searched << " / " << paced;
    const std::string rows = control().Wait("search-rows rows=65535");
    ASSERT_NE(rows, "");
    // The index of a row is added to the first tag and, in minutes, to the first time. The last
    // index is 65534, or 0xfffe: 45 days are 64800 minutes and the other 734 are 12:14, which
    // leads from January 1 to February 15, 12:14.
    EXPECT_NE(rows.find(" first=0x40000000@2020-01-01T00:00:00"), std::string::npos) << rows;
    EXPECT_NE(rows.find(" last=0x4000fffe@2020-02-15T12:14:00"), std::string::npos) << rows;
    EXPECT_EQ(got.front().file_tag, 0x40000000u);
    EXPECT_EQ(got.back().file_tag, 0x4000fffeu);
    // 65534 % 16 is 14, so channel 15. The search asked for channel 1 alone: made-up rows do not
    // keep to the mask.
    EXPECT_EQ(got.back().channel, 1 + 65534 % 16);
    EXPECT_EQ(got.back().start.month, 2);
    EXPECT_EQ(got.back().start.day, 15);
    EXPECT_NE(control().Wait("search-paced rows=65535 of=65535"), "");

    ASSERT_EQ(control().Command("fault search.rows=100"), "ok");
    ASSERT_EQ(control().Command("fault search.close-after=40"), "ok");
    // The head still announces 100 rows, so the read of the body fails when the connection ends
    // after 40. No row is decoded before the whole body is in, which leaves got empty.
    EXPECT_FALSE(Search(admin.get(), Query(1, from, to), &got, kWaitMs));
    EXPECT_NE(control().Wait("search-cut rows=40 of=100"), "");
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(RecordTest, SearchRequestsAreCheckedStrictly) {
    Start();
    simnet::Fd admin = Session(proto::kLoginAdmin);
    // Starts from a correct request for channels 1, 3 and 4 and overwrites single fields. The 4 in
    // the offsets is the header; the second number counts from the start of the body.
    std::vector<uint8_t> request = Query((1u << 0) | (1u << 2) | (1u << 3), Time(2000, 1, 1), Time(2099, 12, 31));
    media::PutU16BE(request.data() + 4 + 16, 2);  // the constant
    media::PutU32BE(request.data() + 4 + 26, 4);  // channels 1, 4, 3
    media::PutU32BE(request.data() + 4 + 30, 3);
    std::vector<korvex::RECORDINFO> got;
    ASSERT_TRUE(Search(admin.get(), request, &got));
    // Violations are logged but the search is still answered, with two recordings for each of the
    // three channels.
    EXPECT_EQ(got.size(), 6u);
    EXPECT_EQ(Count("violation what=search-constant got=2"), 1u);
    EXPECT_EQ(Count("violation what=search-channel-order got=3 after=4"), 1u);

    // Two channels announced with channel 0 and no further number: answered
    // as a search of every channel, and the session stays in step.
    request = Query(0, Time(2000, 1, 1), Time(2099, 12, 31));
    // Overwrites the number of channels and leaves the channel list itself as built for mask 0.
    media::PutU32BE(request.data() + 4 + 18, 2);
    ASSERT_TRUE(Search(admin.get(), request, &got));
    EXPECT_EQ(got.size(), 8u);
    EXPECT_EQ(Count("violation what=search-channels"), 1u);

    // A search is for the administrator session only.
    simnet::Fd play = Session(proto::kLoginPlayback);
    // Silence is the expected result, so the wait is cut to 300 ms in place of kWaitMs.
    EXPECT_FALSE(Search(play.get(), Query(0, Time(2000, 1, 1), Time(2099, 12, 31)), &got, 300));
    EXPECT_EQ(Count("violation what=command-on-type=2"), 1u);
}

TEST_F(RecordTest, DownloadsSendExactlyTheFilesBytes) {
    Start();
    simnet::Fd fd = Session(proto::kLoginPlayback);
    // Two files one after the other on the same connection.
    for (uint32_t tag : {0x00020001u, 0x00040002u}) {
        const Listed& l = Find(tag);
        ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdDownloadFile, tag));
        const uint16_t code = FileReply(fd.get());
        EXPECT_NE(code, 0);
        EXPECT_NE(code, korvex::kCmdDownloadRefused);
        EXPECT_EQ(Receive(fd.get(), l.size, kWaitMs), FileBytes(l.path));
    }
    // The read asks for one byte and must get none within 200 ms, as a comparison of l.size bytes
    // cannot show extra ones.
    EXPECT_TRUE(Receive(fd.get(), 1, 200).empty()) << "nothing after the file";
    EXPECT_EQ(Count("file-end mode=download reason=done"), 2u);
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(RecordTest, UnknownTagIsRefusedAndTheSessionGoesOn) {
    Start();
    simnet::Fd fd = Session(proto::kLoginPlayback);
    // The high half, 0x99, is channel 153, which a recorder with four channels does not have.
    ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdDownloadFile, 0x00990001));
    EXPECT_EQ(FileReply(fd.get()), korvex::kCmdDownloadRefused);
    ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdPlaybackFile, 0x00990001));
    const uint16_t code = FileReply(fd.get());
    // A refused playback is held to two conditions: some reply came, and it is not the one that
    // opens a file.
    EXPECT_NE(code, 0);
    EXPECT_NE(code, korvex::kCmdPlaybackFileReply);
    // Nothing may trail the refusals, or the download below would take leftover bytes for its
    // reply.
    EXPECT_TRUE(Receive(fd.get(), 1, 200).empty());
    const Listed& l = Find(0x00010001);
    ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdDownloadFile, l.tag));
    EXPECT_NE(FileReply(fd.get()), korvex::kCmdDownloadRefused);
    EXPECT_EQ(Receive(fd.get(), l.size, kWaitMs), FileBytes(l.path));
    EXPECT_EQ(Count("result=unknown-tag"), 2u);
}

TEST_F(RecordTest, PlaybackOpensTheFileAndSendsItsBytes) {
    Start();
    simnet::Fd fd = Session(proto::kLoginPlayback);
    const Listed& l = Find(0x00030002);
    ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdPlaybackFile, l.tag));
    EXPECT_EQ(FileReply(fd.get()), korvex::kCmdPlaybackFileReply);
    EXPECT_EQ(Receive(fd.get(), l.size, kWaitMs), FileBytes(l.path));
    // Waits for the log line, since the client can have the last byte before the simulator has
    // logged the end of the file.
    EXPECT_FALSE(control().Wait("file-end mode=playback tag=0x00030002 reason=done").empty());
    // A 12-byte command whose header holds code 0x106F; the remaining eight bytes are zero. The
    // log names it play-end.
    uint8_t end[12] = {0x00, 0x00, 0x10, 0x6F};
    ASSERT_EQ(simnet::SendAll(fd.get(), end, sizeof end, kWaitMs), simnet::Io::kOk);
    EXPECT_FALSE(control().Wait("rx name=play-end").empty());
    EXPECT_EQ(Count("violation"), 0u);
}

// Built on SimTest, because RecordTest::Start insists on its own 8 short recordings.
TEST_F(SimTest, EndingAPlaybackStopsTheFileWhileTheClientDoesNotRead) {
    // A file larger than the loopback connection holds, so the sender waits on the client.
    StartSim({"--channels", "1", "--recordings", "1", "--recording-seconds", "400"});
    const std::vector<Listed> listed = ListRecordings(control());
    ASSERT_EQ(listed.size(), 1u);
    proto::LOGINREPLY reply;
    simnet::Fd fd = LoginSession(port(), proto::kLoginPlayback, "x", &reply);
    ASSERT_TRUE(fd.valid());
    ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdPlaybackFile, listed[0].tag));
    EXPECT_EQ(FileReply(fd.get()), korvex::kCmdPlaybackFileReply);
    // Taking 1000 bytes proves that the file is under way. From here on the client reads nothing,
    // so the rest stays stuck on the sender's side when the end command arrives.
    EXPECT_EQ(Receive(fd.get(), 1000, kWaitMs).size(), 1000u);
    uint8_t end[12] = {0x00, 0x00, 0x10, 0x6F};
    ASSERT_EQ(simnet::SendAll(fd.get(), end, sizeof end, kWaitMs), simnet::Io::kOk);
    const std::string line = control().Wait("file-end mode=playback");
    // The reason must be play-end: done would mean that the file had gone out whole before the
    // command counted.
    EXPECT_NE(line.find("reason=play-end"), std::string::npos) << line;
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(RecordTest, FilesAreForThePlaybackSessionOnly) {
    Start();
    simnet::Fd admin = Session(proto::kLoginAdmin);
    ASSERT_TRUE(SendFileRequest(admin.get(), korvex::kCmdDownloadFile, 0x00010001));
    // An administrator session gets no reply of any kind, hence the short wait; the log counts the
    // request as a command on type 1.
    EXPECT_EQ(FileReply(admin.get(), 300), 0);
    EXPECT_EQ(Count("violation what=command-on-type=1"), 1u);
}

TEST_F(RecordTest, FileFaults) {
    Start();
    const Listed& l = Find(0x00020002);
    simnet::Fd fd = Session(proto::kLoginPlayback);

    // Set one at a time, right before the request each is meant for, all on one connection:
    // neither a refusal nor a missing reply may end the session.
    ASSERT_EQ(control().Command("fault file.refuse"), "ok");
    ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdDownloadFile, l.tag));
    EXPECT_EQ(FileReply(fd.get()), korvex::kCmdDownloadRefused);

    ASSERT_EQ(control().Command("fault file.silent"), "ok");
    ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdPlaybackFile, l.tag));
    EXPECT_EQ(FileReply(fd.get(), 300), 0);

    // Each fault held for one request: the next one is served whole.
    ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdDownloadFile, l.tag));
    EXPECT_NE(FileReply(fd.get()), korvex::kCmdDownloadRefused);
    EXPECT_EQ(Receive(fd.get(), l.size, kWaitMs), FileBytes(l.path));

    for (uint16_t command : {korvex::kCmdDownloadFile, korvex::kCmdPlaybackFile}) {
        // The fault closes the connection, so each command gets a session of its own.
        simnet::Fd cut = Session(proto::kLoginPlayback);
        ASSERT_EQ(control().Command("fault file.close-after=1000"), "ok");
        ASSERT_TRUE(SendFileRequest(cut.get(), command, l.tag));
        EXPECT_NE(FileReply(cut.get()), 0);
        bool closed = false;
        // Asks for the whole file, which must be longer than 1000 bytes: with fewer, Receive would
        // have its fill and closed would stay false.
        const std::vector<uint8_t> got = Receive(cut.get(), l.size, kWaitMs, &closed);
        EXPECT_TRUE(closed) << command;
        ASSERT_EQ(got.size(), 1000u) << command;
        const std::vector<uint8_t> file = FileBytes(l.path);
        // What did arrive must be the beginning of the file, unchanged.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin()));
    }
    EXPECT_EQ(Count("file-end mode=download reason=fault-close bytes=1000"), 1u);
    EXPECT_FALSE(control().Wait("file-end mode=playback reason=fault-close bytes=1000").empty());
}

TEST_F(RecordTest, SilentSearch) {
    // The fault is given on the command line and so is in force from the first request; times=1
    // lets it hit one search, and the same request is answered the second time.
    Start({"--fault", "search.silent times=1"});
    simnet::Fd admin = Session(proto::kLoginAdmin);
    std::vector<korvex::RECORDINFO> got;
    const std::vector<uint8_t> request = Query(0, Time(2000, 1, 1), Time(2099, 12, 31));
    EXPECT_FALSE(Search(admin.get(), request, &got, 300));
    EXPECT_TRUE(Search(admin.get(), request, &got));
    EXPECT_EQ(got.size(), 8u);
    EXPECT_EQ(Count("fault search.silent"), 1u);
}

// A wrong reply is a bare header: the next search on the same connection is
// answered whole.
TEST_F(RecordTest, WrongSearchReplyKeepsTheConnectionInStep) {
    Start({});
    simnet::Fd admin = Session(proto::kLoginAdmin);
    const std::vector<uint8_t> request = Query(0, Time(2000, 1, 1), Time(2099, 12, 31));
    struct Case {
        const char* fault;
        uint16_t code;
    };
    // Without a value the wrong reply carries the search command's own code; with one, the code
    // given.
    const Case cases[] = {{"search.wrong-reply", proto::kCmdSearch}, {"search.wrong-reply=0x1234", 0x1234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(control().Command(std::string("fault ") + c.fault), "ok");
        ASSERT_EQ(simnet::SendAll(admin.get(), request.data(), request.size(), kWaitMs), simnet::Io::kOk);
        // Read by hand, because Search waits for a 6-byte head and this reply has 4 bytes.
        uint8_t head[4];
        ASSERT_EQ(simnet::RecvExact(admin.get(), head, sizeof head, kWaitMs, nullptr), simnet::Io::kOk);
        EXPECT_EQ(media::GetU16BE(head), 0);
        EXPECT_EQ(media::GetU16BE(head + 2), c.code);
        std::vector<korvex::RECORDINFO> got;
        // Succeeds only if the wrong reply left no further bytes on the connection.
        EXPECT_TRUE(Search(admin.get(), request, &got));
        EXPECT_EQ(got.size(), 8u);
    }
    // The trailing * lets one pattern count both forms of the fault, with and without a value.
    EXPECT_EQ(Count("fault search.wrong-reply*"), 2u);
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(RecordTest, RecordingsGoWhereTheyAreAsked) {
    testsupport::TempFolder folder("recsim_recordings");
    ASSERT_TRUE(folder.Ok());
    std::string dir = folder.Path();
    // Drops the last character of the folder's path; the prefix check below adds a slash of its
    // own.
    dir.pop_back();
    StartSim({"--channels", "1", "--recordings", "3", "--recording-seconds", "2", "--recordings-dir", dir,
              "--recording-card", "777"});
    const std::vector<Listed> listed = ListRecordings(control());
    ASSERT_EQ(listed.size(), 3u);
    for (const Listed& l : listed) {
        // rfind from position 0 equals 0 exactly when the path starts with the folder.
        EXPECT_EQ(l.path.rfind(dir + "/", 0), 0u) << l.path;
        EXPECT_EQ(FileBytes(l.path).size(), l.size);
    }
    // The second recording is the one that takes the card given on the command line.
    EXPECT_EQ(listed[1].card, "777");
    server_->Stop();
    EXPECT_EQ(FileBytes(listed[0].path).size(), listed[0].size) << "a folder given stays as it is";
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

// The program's recordings hold the encoded test picture from the recording's start time on.
TEST(RecsimRecordings, DownloadOfAnEncodedRecording) {
    // Starts the simulator as a program of its own in place of the fixture's server, so its ports
    // come from sim and its exit code can be checked.
    testsupport::Recsim sim;
    std::string error;
    ASSERT_TRUE(sim.StartArgs({"--channels", "2", "--recordings", "1", "--recording-seconds", "1"}, &error)) << error;
    Control control(uint16_t(sim.control_port()));
    const std::vector<Listed> listed = ListRecordings(control);
    ASSERT_EQ(listed.size(), 2u);
    const Listed& l = listed[1];
    const std::vector<uint8_t> file = FileBytes(l.path);
    ASSERT_EQ(file.size(), l.size);

    proto::LOGINREPLY reply;
    simnet::Fd fd = LoginSession(uint16_t(sim.port()), proto::kLoginPlayback, "x", &reply);
    ASSERT_TRUE(fd.valid());
    ASSERT_TRUE(SendFileRequest(fd.get(), korvex::kCmdDownloadFile, l.tag));
    EXPECT_NE(FileReply(fd.get()), korvex::kCmdDownloadRefused);
    const std::vector<uint8_t> got = Receive(fd.get(), l.size, kWaitMs);
    ASSERT_EQ(got, file);

    media::FRAME_HEADER h;
    ASSERT_TRUE(media::DecodeFrameHeader(got.data(), got.size(), &h));
    EXPECT_EQ(h.type, media::kFrameKey);
    EXPECT_EQ(h.channel, 1);
    media::LOCAL_DATE date{l.start.year, l.start.month, l.start.day};
    media::LOCAL_TIME time{l.start.hour, l.start.minute, l.start.second};
    // The first frame carries the start time from the listing, turned into the frame's own time
    // format.
    EXPECT_EQ(h.time, media::TimeToLong(date, time));
    // Keeps the probe inside the received bytes: the length comes from the header and must fit
    // before the picture data is read.
    ASSERT_LE(media::kFrameHeaderSize + h.length, got.size());
    int w = 0, ht = 0;
    EXPECT_TRUE(ProbeKeyPicture(got.data() + media::kFrameHeaderSize, h.length, &w, &ht));
    EXPECT_EQ(w, 352);
    EXPECT_EQ(ht, 288);
    // The exit has to be complete before the file is looked for, hence quit, then the wait, then
    // the check. With no folder given the recordings go away with the run, unlike those in a
    // folder named by the caller.
    EXPECT_EQ(control.Command("quit"), "ok");
    EXPECT_EQ(sim.WaitExit(5000), 0);
    EXPECT_TRUE(FileBytes(l.path).empty()) << "the run's own folder is removed";
}

TEST(RecordingsFolder, AFolderThatCannotBeWrittenStopsTheStart) {
    sim::Options options;
    // The parent folder is missing as well, which gives the ENOENT that the message is searched
    // for below.
    options.recordings_dir = "/nonexistent/recsim-recordings";
    options.control_port = -1;
    sim::EventLog log;
    sim::Server server(options, [](const sim::StreamParams& p) { return std::make_unique<StandInSource>(p); }, &log);
    std::string error;
    // Start has to report failure by its return value and put both the path and the system's
    // reason into error.
    EXPECT_FALSE(server.Start(&error));
    EXPECT_NE(error.find("/nonexistent/recsim-recordings"), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << "the reason is told: " << error;
}

}  // namespace
}  // namespace simtest
