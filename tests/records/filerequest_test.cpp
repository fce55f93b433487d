/*
 * Checks the 12-byte file request against exact bytes in both directions, then how the replies to
 * a download and to a playback request are told apart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "recorder/records/filerequest.h"

namespace {

// Command and tag are big-endian at bytes 2 and 4, and the last four bytes are zero. The tag
// 0x80000001 shows that the top bit survives the round trip.
TEST(FileRequest, ExactBytesAndReplies) {
    const struct {
        uint16_t command;
        uint32_t tag;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {korvex::kCmdDownloadFile, 0x12345678, {0, 0, 0x10, 0x32, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0}},
        {korvex::kCmdPlaybackFile, 0x80000001, {0, 0, 0x10, 0x6E, 0x80, 0x00, 0x00, 0x01, 0, 0, 0, 0}},
        {korvex::kCmdPlaybackFileClose, 255, {0, 0, 0x10, 0x6F, 0, 0, 0, 0xFF, 0, 0, 0, 0}},
    };
    for (const auto& tc : cases) {
        uint8_t raw[korvex::kFileRequestSize];
        korvex::EncodeFileRequest({tc.command, tc.tag}, raw);
        EXPECT_EQ(std::vector<uint8_t>(raw, raw + sizeof raw), tc.bytes);
        korvex::FILEREQUEST back;
        ASSERT_TRUE(korvex::DecodeFileRequest(raw, sizeof raw, &back));
        EXPECT_EQ(back.command, tc.command);
        EXPECT_EQ(back.file_tag, tc.tag);
        // One byte short is refused, not decoded in part.
        EXPECT_FALSE(korvex::DecodeFileRequest(raw, sizeof raw - 1, &back));
    }

    // A download is judged by its refusal code, a playback by its acceptance code, so 0x1033 is
    // neither refused nor accepted.
    uint8_t reply[korvex::kFileReplySize];
    korvex::EncodeFileReply(korvex::kCmdDownloadRefused, reply);
    EXPECT_TRUE(korvex::IsDownloadRefused(reply));
    korvex::EncodeFileReply(0x1033, reply);  // any other reply: the file follows
    EXPECT_FALSE(korvex::IsDownloadRefused(reply));
    EXPECT_FALSE(korvex::IsPlaybackFileAccepted(reply));
    korvex::EncodeFileReply(korvex::kCmdPlaybackFileReply, reply);
    EXPECT_TRUE(korvex::IsPlaybackFileAccepted(reply));
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + 4), (std::vector<uint8_t>{0, 0, 0x10, 0x73}));
}

}  // namespace
