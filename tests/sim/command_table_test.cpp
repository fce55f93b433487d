// The simulator's own command index: the reply rule and its exceptions, the
// agreement of the two independent readings (recorder and client), and every
// administrator request answered as the index says, over a real session.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "media/common/bytes.h"
#include "recorder/proto/commands.h"
#include "sim/command_table.h"
#include "tests/sim/simfixture.h"

namespace simtest {
namespace {

// Checks the table from both sides: a walk over its rules, then lookups of codes that must have a
// rule without a reply and of codes that must have no rule at all.
TEST(CommandTable, RepliesAreTheRequestPlusOneSaveTheIndexsExceptions) {
    // Request code to reply code, for requests whose reply is not the next number: 0x1064 is
    // answered by 0x105A, not 0x1065.
    const std::map<uint16_t, uint16_t> exceptions = {
        {0x1064, 0x105A}, {0x106E, 0x1073}, {0x1032, 0x1034}, {0x1258, 0x100B}};
    const std::vector<uint16_t> silent = {0x1065, 0x1066, 0x1067, 0x1068, 0x1069, 0x106A, 0x106F,
                                          0x1082, 0x1083, 0x112C, 0x112D, 0x1140, 0xE020, 0xE02E, 0xE090};
    size_t count = 0;
    const sim::CommandRule* rules = sim::CommandRules(&count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i) {
        const sim::CommandRule& r = rules[i];
        SCOPED_TRACE(std::to_string(r.code));
        if (i > 0) {
            // Strictly less, so a duplicate code fails here too.
            EXPECT_LT(rules[i - 1].code, r.code) << "rules out of code order";
        }
        // Compares addresses: the lookup must return the table's own entry, not an equal one
        // elsewhere.
        EXPECT_EQ(sim::FindCommandRule(r.code), &r);
        if (r.reply == 0) {
            EXPECT_EQ(r.reply_size, 0u);
            continue;
        }
        auto e = exceptions.find(r.code);
        // The sum is an int, so the cast brings it back to the 16-bit type of the codes.
        EXPECT_EQ(r.reply, e != exceptions.end() ? e->second : uint16_t(r.code + 1));
    }
    for (uint16_t code : silent) {
        ASSERT_NE(sim::FindCommandRule(code), nullptr) << std::hex << code;
        EXPECT_EQ(sim::FindCommandRule(code)->reply, 0) << std::hex << code;
    }
    for (uint16_t code : {0x0000, 0x1001, 0x105A, 0x1078, 0x10D1, 0x1103, 0x11F5, 0xE01F, 0xE02F, 0xFFFF})
        EXPECT_EQ(sim::FindCommandRule(uint16_t(code)), nullptr) << std::hex << code;
}

// Two readings of one index, made apart: where they differ, one is wrong.
TEST(CommandTable, AgreesWithTheClientsReadingForEveryCode) {
    // The counter is wider than a code on purpose; a uint16_t would wrap after 0xFFFF and the loop
    // would not end.
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const uint16_t code = uint16_t(c);
        const sim::CommandRule* r = sim::FindCommandRule(code);
        // A code without a rule counts as size 0, so the client must report 0 for it as well.
        EXPECT_EQ(r ? r->request_size : 0u, proto::FixedRequestSize(code)) << std::hex << code;
        if (r) {
            EXPECT_EQ(r->reply, proto::ExpectedReply(code)) << std::hex << code;
        }
    }
}

TEST_F(SimTest, EveryAdministratorRequestIsAnsweredAsTheIndexSays) {
    StartSim();
    proto::LOGINREPLY login;
    simnet::Fd admin = LoginSession(port(), proto::kLoginAdmin, "x", &login);
    ASSERT_TRUE(admin.valid());
    ASSERT_TRUE(proto::LoginAccepted(login));
    size_t count = 0;
    const sim::CommandRule* rules = sim::CommandRules(&count);
    int answered = 0;
    for (size_t i = 0; i < count; ++i) {
        const sim::CommandRule& r = rules[i];
        // Logins, searches and file requests have sessions of their own.
        if (r.carrier != sim::Carrier::kTcp || r.request_size == 0 || r.reply == 0 || r.code == 0x11F4 ||
            r.code == 0x1032 || r.code == 0x106E || r.code == 0x1258)
            continue;
        SCOPED_TRACE(std::to_string(r.code));
        // A zeroed request with its code in bytes 2 and 3, high byte first. The size from the rule
        // includes these four header bytes.
        std::vector<uint8_t> request(r.request_size, 0);
        media::PutU16BE(request.data() + 2, r.code);
        // A clock read behind it: its reply comes next when the request got none.
        const uint8_t probe[4] = {0, 0, 0x10, 0x0C};
        request.insert(request.end(), probe, probe + 4);
        ASSERT_EQ(simnet::SendAll(admin.get(), request.data(), request.size(), kWaitMs), simnet::Io::kOk);
        uint8_t head[4] = {};
        size_t got = 0;
        ASSERT_EQ(simnet::RecvExact(admin.get(), head, 4, kWaitMs, &got), simnet::Io::kOk);
        const uint16_t reply = media::GetU16BE(head + 2);
        std::vector<uint8_t> body;
        // 0x100D answers the probe, so seeing it first means the request itself got no reply. For
        // 0x100C it is the request's own reply, and the probe's follows as a second one.
        if (reply != 0x100D || r.code == 0x100C) {
            EXPECT_EQ(reply, r.reply);
            // reply_size counts the header already read; 0 stands for a length that the reply
            // itself tells.
            size_t rest = r.reply_size ? r.reply_size - 4 : 0;
            if (r.code == 0x1000 || r.code == 0x1004 || r.code == 0x1006) {
                // Variable replies: channels and length, or the count block.
                body.resize(4);
                ASSERT_EQ(simnet::RecvExact(admin.get(), body.data(), 4, kWaitMs, &got), simnet::Io::kOk);
                // 0x1000 carries its remaining length in the second 16-bit field. The other two
                // carry a count of 32-byte entries in the first, so a count of 3 means 96 more
                // bytes.
                rest = r.code == 0x1000 ? media::GetU16BE(body.data() + 2) : 32u * media::GetU16BE(body.data());
            }
            body.assign(rest, 0);
            if (!body.empty()) {
                ASSERT_EQ(simnet::RecvExact(admin.get(), body.data(), rest, kWaitMs, &got), simnet::Io::kOk);
            }
            // Overwrites head with the next header, so that both branches leave the probe's reply
            // header there for the check below.
            ASSERT_EQ(simnet::RecvExact(admin.get(), head, 4, kWaitMs, &got), simnet::Io::kOk);
            ++answered;
        } else {
            char want[48];
            std::snprintf(want, sizeof want, "unsupported cmd=0x%04x", r.code);
            // Exactly one line, since the loop sends a given code once.
            EXPECT_EQ(control().Count(want), 1u) << "neither answered nor logged";
        }
        // The probe's reply, whole and in step.
        EXPECT_EQ(media::GetU16BE(head + 2), 0x100D);
        body.resize(8);
        // Reads the probe's body to its end; leftover bytes would be taken for the header of the
        // next rule's reply.
        ASSERT_EQ(simnet::RecvExact(admin.get(), body.data(), 8, kWaitMs, &got), simnet::Io::kOk);
    }
    // Without a lower bound the test would pass even if the requests were merely logged as
    // unsupported.
    EXPECT_GE(answered, 8);
}

}  // namespace
}  // namespace simtest
