#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/common/backlinkwalk.h"
#include "tests/common/stream_builder.h"

namespace {

using testing_stream::Append;
using testing_stream::Frame;

// A sender's stream of video/audio pairs: picture i is 300 + 7 i bytes, its
// sound 160 + i (lengths that differ, or a moved pair would leave every
// back-link true); every back-link names the payload length of the frame
// sent before.
struct Sent {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> Join(const std::vector<int>& order, size_t lead = 0) const {
        std::vector<uint8_t> out(lead, 0xEE);
        for (int i : order) Append(&out, frames[size_t(i)]);
        return out;
    }
};

Sent Pairs(int pairs) {
    Sent s;
    uint32_t previous = 999;  // a frame before the copy began
    for (int i = 0; i < pairs; ++i) {
        const size_t video = 300 + 7 * size_t(i);
        s.frames.push_back(Frame(i % 5 == 0 ? media::kFrameKey : media::kFrameVideo1, video, 1000 + uint32_t(i),
                                 1, uint8_t(i), previous));
        const size_t sound = 160 + size_t(i);
        s.frames.push_back(Frame(media::kFrameAudio, sound, 1000 + uint32_t(i), 1, uint8_t(i), uint32_t(video)));
        previous = uint32_t(sound);
    }
    return s;
}

std::vector<int> InOrder(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

struct Case {
    const char* name;
    std::vector<int> order;   // indexes into 8 pairs' 16 frames
    uint64_t breaks;
    int last_break_index;     // -1: none
    uint64_t reached;
};

TEST(BackLinkWalk, FindsWhereTheStoredOrderLeavesTheSendersOrder) {
    const Sent sent = Pairs(8);
    const Case cases[] = {
        {"as sent", InOrder(16), 0, -1, 16},
        {"from the middle", {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0, -1, 10},
        // Pairs 2 and 3 change places: the stored order breaks where each
        // moved pair begins and where the sender's order resumes.
        {"two pairs swapped", {0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15}, 3, 8, 8},
        {"a pair lost", {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1, 4, 10},
        {"a frame doubled", {0, 1, 2, 3, 3, 4, 5}, 1, 4, 3},
        {"audio before its picture", {0, 1, 3, 2, 4, 5}, 3, 4, 2},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = sent.Join(c.order, 256);
        const media::BackLinkWalk w = media::WalkBackLinks(bytes.data(), bytes.size(), 256);
        EXPECT_EQ(w.frames, c.order.size()) << c.name;
        EXPECT_EQ(w.breaks, c.breaks) << c.name;
        EXPECT_EQ(w.reached, c.reached) << c.name;
        EXPECT_EQ(w.Unbroken(), c.last_break_index < 0) << c.name;
        EXPECT_EQ(w.loose, 0u) << c.name;
        if (c.last_break_index >= 0) {
            size_t at = 256;
            for (int k = 0; k < c.last_break_index; ++k) at += sent.frames[size_t(c.order[size_t(k)])].size();
            EXPECT_EQ(w.break_at, at) << c.name;
            const auto& before = sent.frames[size_t(c.order[size_t(c.last_break_index - 1)])];
            EXPECT_EQ(w.break_found, before.size() - media::kFrameHeaderSize) << c.name;
        }
    }
}

TEST(BackLinkWalk, CountsWhatHoldsNoWholeFrame) {
    const Sent sent = Pairs(3);
    std::vector<uint8_t> bytes = sent.Join(InOrder(6));
    const size_t whole = bytes.size();
    Append(&bytes, std::vector<uint8_t>(sent.frames[0].begin(), sent.frames[0].begin() + 40));  // cut off
    media::BackLinkWalk w = media::WalkBackLinks(bytes.data(), bytes.size());
    EXPECT_EQ(w.frames, 6u);
    EXPECT_TRUE(w.Unbroken());
    EXPECT_EQ(w.loose, 40u);

    // A cut-off header, damage, an empty copy, a start beyond the end.
    w = media::WalkBackLinks(bytes.data(), whole + 10);
    EXPECT_EQ(w.frames, 6u);
    EXPECT_EQ(w.loose, 10u);
    bytes[sent.frames[0].size()] = 0;  // the second frame's marker
    w = media::WalkBackLinks(bytes.data(), whole);
    EXPECT_EQ(w.frames, 1u);
    EXPECT_EQ(w.loose, whole - sent.frames[0].size());
    w = media::WalkBackLinks(bytes.data(), 0);
    EXPECT_EQ(w.frames, 0u);
    EXPECT_TRUE(w.Unbroken());
    w = media::WalkBackLinks(bytes.data(), 10, 11);
    EXPECT_EQ(w.frames, 0u);
    EXPECT_EQ(w.loose, 0u);
    w = media::WalkBackLinks(nullptr, 100);
    EXPECT_EQ(w.frames, 0u);
}

}  // namespace
