/*
 * Tests the command-line parser, the fault specifications and the event log by calling them
 * directly, with no simulator started. The option tests go through one helper that builds the
 * argument list. The fault tests first check how a written fault is parsed, then how a set hands
 * faults out and uses them up. The log test covers the matching by fields, prefixes and start
 * index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/eventlog.h"
#include "sim/faults.h"
#include "sim/options.h"

namespace {

// Puts the program name in front, where argv[0] belongs. The list is taken by value, so the insert
// leaves the caller's own list alone, and Rejected can still print c[0] as the option.
bool Parse(std::vector<const char*> args, sim::Options* o, std::string* error) {
    args.insert(args.begin(), "recsim");
    bool help = false;
    return sim::ParseOptions(int(args.size()), args.data(), o, &help, error);
}

// Covers both spellings, "--port 7000" and "--channels=16", a password without a level, which gets
// level 3, and a value that itself begins with a dash, the -1 for the control port.
TEST(Options, Values) {
    sim::Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--port", "7000", "--channels=16", "--password", "111111:1", "--password", "888888",
                       "--standard", "ntsc", "--transport", "multicast", "--group", "224.1.1.9", "--group-port",
                       "30000", "--multicast-if", "10.200.0.1", "--fault", "login.refuse=4", "--udp-chunk", "1400", "--control", "-1"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.bind.port, 7000);
    EXPECT_EQ(o.channels, 16);
    ASSERT_EQ(o.passwords.size(), 2u);
    EXPECT_EQ(o.passwords[0].password, "111111");
    EXPECT_EQ(o.passwords[0].level, 1);
    EXPECT_EQ(o.passwords[1].password, "888888");
    EXPECT_EQ(o.passwords[1].level, 3);
    EXPECT_EQ(o.standard, 1);
    EXPECT_EQ(o.transport, 2);
    EXPECT_EQ(o.group, 0xE0010109u);
    EXPECT_EQ(o.group_port, 30000);
    EXPECT_EQ(o.multicast_if, 0x0AC80001u);
    ASSERT_EQ(o.faults.size(), 1u);
    EXPECT_EQ(o.udp_chunk, 1400u);
    EXPECT_EQ(o.control_port, -1);
}

TEST(Options, Rejected) {
    // Each row must fail alone. Several sit just outside a limit: 17 channels where 16 are
    // accepted, a password of nine characters, a port above 65535, a group address that is not
    // multicast.
    const std::vector<std::vector<const char*>> cases = {
        {"--channels", "0"},       {"--channels", "17"},        {"--standard", "secam"},
        {"--transport", "sctp"},   {"--group", "10.0.0.1"},     {"--port", "70000"},
        {"--password", "123456789"}, {"--password", "1:x"},     {"--nonsense", "1"},
        {"--port"},                {"--udp-chunk", "10"},       {"--frame-rate-code", "5"},
        {"--nonsense"},            {"--exit-after", "0"},       {"--multicast-if", "0.0.0.0"},
        {"--multicast-if", "host"},
    };
    for (const auto& c : cases) {
        sim::Options o;
        std::string error;
        EXPECT_FALSE(Parse(c, &o, &error)) << c[0];
        EXPECT_FALSE(error.empty()) << c[0];
    }
    sim::Options o;
    std::string error;
    EXPECT_FALSE(Parse({"--nonsense"}, &o, &error));
    // With no value following either, the unknown name is what gets reported, not the missing
    // value.
    EXPECT_EQ(error, "unknown option --nonsense");
}

// A fault without a count has remaining 1, and "always" or "times=always" gives -1. Type and
// channel are -1 when no filter is written. Text() gives back only the name and its value, without
// filters or count.
TEST(Faults, Parse) {
    struct Case {
        const char* written;
        bool ok;
        const char* text;
        int remaining, type, channel;
    } cases[] = {
        {"login.refuse=2", true, "login.refuse=2", 1, -1, -1},
        {"login.refuse=4 type=1 times=3", true, "login.refuse=4", 3, 1, -1},
        {"login.silent always", true, "login.silent", -1, -1, -1},
        {"open.transport=7 channel=2", true, "open.transport=7", 1, -1, 2},
        {"open.standard=ntsc times=always", true, "open.standard=ntsc", -1, -1, -1},
        {"stream.close-after=10", true, "stream.close-after=10", 1, -1, -1},
        {"stream.close-after", false, "", 0, 0, 0},
        {"open.standard=secam", false, "", 0, 0, 0},
        {"open.group=0.0.0.0", true, "open.group=0.0.0.0", 1, -1, -1},
        {"open.group=239.1.2.3 always", true, "open.group=239.1.2.3", -1, -1, -1},
        {"open.group=7", false, "", 0, 0, 0},
        {"open.group", false, "", 0, 0, 0},
        {"login.refuse=x", false, "", 0, 0, 0},
        {"login.explode", false, "", 0, 0, 0},
        {"refuse", false, "", 0, 0, 0},
        {"login.refuse times=0", false, "", 0, 0, 0},
        {"login.refuse bogus=1", false, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        sim::Fault f;
        std::string error;
        EXPECT_EQ(sim::ParseFault(c.written, false, &f, &error), c.ok) << c.written << ": " << error;
        // Rows that must be refused have no expected fields to compare.
        if (!c.ok) continue;
        EXPECT_EQ(f.Text(), c.text);
        EXPECT_EQ(f.remaining, c.remaining) << c.written;
        EXPECT_EQ(f.type, c.type) << c.written;
        EXPECT_EQ(f.channel, c.channel) << c.written;
    }
}

TEST(Faults, TakeCountsAndFilters) {
    sim::FaultSet set;
    sim::Fault f;
    std::string error;
    ASSERT_TRUE(sim::ParseFault("login.refuse=2 type=1 times=2", false, &f, &error));
    set.Add(f);
    // Passed true, a fault written without a count is not used up: this one is still handed out by
    // the fourth matching call below.
    ASSERT_TRUE(sim::ParseFault("login.silent", true, &f, &error));
    set.Add(f);
    // Taking for type 0 must not use up the type 1 refusal. Its two uses go to the next two calls,
    // and the third finds only the silent fault.
    EXPECT_EQ(set.Take("login", 0, -1).size(), 1u);  // only the silent one matches type 0
    auto taken = set.Take("login", 1, -1);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(set.Take("login", 1, -1).size(), 2u);
    EXPECT_EQ(set.Take("login", 1, -1).size(), 1u);  // the refusal was used up
    EXPECT_TRUE(set.Take("open", 1, -1).empty());
    set.Clear();
    EXPECT_TRUE(set.Take("login", 1, -1).empty());
}

// A term must equal a whole field, so session=1 does not match session=12, while a trailing *
// matches by prefix. Several terms must all fit the same line, and the number after them is the
// index of the first line searched.
TEST(EventLog, MatchesWholeFields) {
    sim::EventLog log;
    log.Add("rx proto=udp session=12 name=keep-alive hex=0000106a0c");
    log.Add("rx proto=udp session=1 name=stream-open hex=01001064");
    EXPECT_EQ(log.Count({"session=1"}, 0), 1u);
    EXPECT_EQ(log.Count({"session=1*"}, 0), 2u);
    EXPECT_EQ(log.Count({"hex=0000106a*", "name=keep-alive"}, 0), 1u);
    EXPECT_EQ(log.Count({"name=keep"}, 0), 0u);
    EXPECT_EQ(log.Count({"rx"}, 1), 1u);
    std::string line;
    EXPECT_TRUE(log.Wait({"name=stream-open"}, 0, 10, &line));
    EXPECT_NE(line.find("hex=01001064"), std::string::npos);
    // Index 2 lies past both lines, so the wait runs out after 50 ms. It leaves line as it was,
    // and the next check still sees the earlier match, numbered 1 because lines count from 0.
    EXPECT_FALSE(log.Wait({"name=stream-open"}, 2, 50, &line));
    EXPECT_EQ(line.rfind("1 t=", 0), 0u);
}

}  // namespace
