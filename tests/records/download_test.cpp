/*
 * Tests the receive loop of a file download without a network. ReceiveFile pulls blocks of at most
 * 1024 bytes from a scripted source, passes them to a sink in memory and reports progress, until
 * the size is reached or a stop, a closed connection, a receive error or a refused write ends it.
 * The source also logs how often and for how much it was asked, which shows that the loop never
 * reads past the file. The remaining tests pin the helpers for percentage, block size and drive
 * root.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recorder/records/download.h"

namespace {

using korvex::DownloadResult;

// A recorder's side of the connection: the file's bytes in the chunk sizes it
// sends them, then what happens at the end of what it has.
class FakeSource : public korvex::DownloadSource {
 public:
    // What Receive returns once the bytes are used up: 0 for Close, -1 for Fail, and a full buffer
    // of 0xEE for Extra, which would show up in the sink if the loop asked for too much.
    enum End { Close, Fail, Extra };
    FakeSource(std::vector<uint8_t> bytes, std::vector<size_t> chunks, End end)
            : bytes_(std::move(bytes)), chunks_(std::move(chunks)), end_(end) {}
    int Receive(uint8_t* buf, size_t max) override {
        ++calls;
        asks.push_back(max);
        if (pos_ >= bytes_.size()) {
            if (end_ == Extra) {  // bytes beyond the file: a later reply, or junk
                for (size_t i = 0; i < max; ++i) buf[i] = 0xEE;
                return static_cast<int>(max);
            }
            return end_ == Close ? 0 : -1;
        }
        // Planned chunks are used first, then as much as the caller allows. Both limits below can
        // shorten a chunk. A planned chunk must not be 0, because the caller would take that for a
        // closed connection.
        size_t n = chunk_ < chunks_.size() ? chunks_[chunk_++] : max;
        if (n > max) n = max;
        if (n > bytes_.size() - pos_) n = bytes_.size() - pos_;
        for (size_t i = 0; i < n; ++i) buf[i] = bytes_[pos_ + i];
        pos_ += n;
        return static_cast<int>(n);
    }
    int calls = 0;
    // The sizes asked for, in call order, including calls made after the bytes ran out.
    std::vector<size_t> asks;

 private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> chunks_;
    End end_;
    size_t pos_ = 0, chunk_ = 0;
};

class VectorSink : public korvex::DownloadSink {
 public:
    // A block that would pass the limit is refused whole, so data holds just the blocks that were
    // accepted.
    bool Write(const uint8_t* p, size_t n) override {
        if (failAfter >= 0 && static_cast<long>(data.size() + n) > failAfter) return false;
        data.insert(data.end(), p, p + n);
        return true;
    }
    std::vector<uint8_t> data;
    // Total number of bytes the sink accepts; a negative value means no limit.
    long failAfter = -1;
};

// Neighbouring bytes differ and the pattern repeats after 256, so a lost, doubled or slightly
// shifted byte shows in a comparison.
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

// The expected values follow from dividing by a whole hundredth of the size: 2048 / 100 is 20, and
// 1024 / 20 gives 51, not 50. Below 100 bytes that hundredth would be 0, hence the cases with
// sizes 0, 1 and 99.
TEST(Download, PercentNeverDividesByZeroAndStaysInRange) {
    const struct {
        uint64_t received;
        uint32_t size;
        int percent;
    } cases[] = {
            {1024, 2048, 51},  {2048, 2048, 100},    {0, 2048, 0},          {0, 0, 100},
            {1, 1, 100},       {0, 1, 0},            {49, 99, 49},          {98, 99, 98},
            {50, 100, 50},     {199, 199, 100},      {198, 199, 100},  // 198 / 1 capped
            {0x80000000u, 0xFFFFFFFFu, 50},          {0xFFFFFFFFu, 0xFFFFFFFFu, 100},
            {5000, 1000, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(korvex::DownloadPercent(c.received, c.size), c.percent) << c.received << "/" << c.size;
}

TEST(Download, ChunksAreBoundedByWhatIsMissing) {
    EXPECT_EQ(korvex::NextChunkSize(0, 2048), 1024u);
    EXPECT_EQ(korvex::NextChunkSize(2000, 2048), 48u);
    EXPECT_EQ(korvex::NextChunkSize(2048, 2048), 0u);
    EXPECT_EQ(korvex::NextChunkSize(0, 10), 10u);
    EXPECT_EQ(korvex::NextChunkSize(0, 0), 0u);
    // Near the top of the 32-bit range 0x3FF bytes are missing, so the result must be 1023 and not
    // wrap.
    EXPECT_EQ(korvex::NextChunkSize(0xFFFFFC00u, 0xFFFFFFFFu), 1023u);
}

TEST(Download, WholeFileInChunksWithProgress) {
    const auto file = Bytes(2048);
    FakeSource src(file, {1024, 1024}, FakeSource::Close);
    VectorSink sink;
    std::vector<int> progress;
    uint64_t got = 0;
    EXPECT_EQ(korvex::ReceiveFile(src, sink, 2048, [] { return false; }, [&](int p) { progress.push_back(p); }, &got),
                        DownloadResult::Complete);
    EXPECT_EQ(sink.data, file);
    EXPECT_EQ(got, 2048u);
    // Progress is reported after the first block but not after the last. A caller learns of the
    // end from the result, not from a 100.
    EXPECT_EQ(progress, std::vector<int>{51});
    EXPECT_EQ(src.calls, 2);  // nothing is asked for once the size has arrived
}

TEST(Download, LastChunkStopsAtTheFilesEnd) {
    // The recorder would hand over more than the file: only the file is taken.
    const auto file = Bytes(1500);
    FakeSource src(file, {700, 700, 700}, FakeSource::Extra);
    VectorSink sink;
    EXPECT_EQ(korvex::ReceiveFile(src, sink, 1500, nullptr, nullptr, nullptr), DownloadResult::Complete);
    EXPECT_EQ(sink.data, file);
    // Each request is the smaller of 1024 and what is missing: after 700 bytes 800 remain, after
    // 1400 just 100. The third planned chunk of 700 is therefore cut to 100.
    EXPECT_EQ(src.asks, (std::vector<size_t>{1024, 800, 100}));
}

TEST(Download, SmallAndEmptyFiles) {
    // These sizes lie below 100, where a hundredth of the size rounds down to 0.
    for (uint32_t size : {0u, 1u, 37u, 99u}) {
        const auto file = Bytes(size);
        // Single bytes come first, so a file of 37 arrives as 1, 1 and 35.
        FakeSource src(file, {1, 1, 1000}, FakeSource::Extra);
        VectorSink sink;
        std::vector<int> progress;
        EXPECT_EQ(korvex::ReceiveFile(src, sink, size, nullptr, [&](int p) { progress.push_back(p); }, nullptr),
                            DownloadResult::Complete)
                << size;
        EXPECT_EQ(sink.data, file) << size;
        for (int p : progress) EXPECT_TRUE(p >= 0 && p < 100) << size;
    }
    // An empty file is complete without a single receive, so even a source that fails at once does
    // not matter.
    FakeSource none({}, {}, FakeSource::Fail);
    VectorSink sink;
    EXPECT_EQ(korvex::ReceiveFile(none, sink, 0, nullptr, nullptr, nullptr), DownloadResult::Complete);
    EXPECT_EQ(none.calls, 0);
}

TEST(Download, ConnectionEndingEarlyIsIncompleteNotDone) {
    const auto file = Bytes(5000);
    const std::vector<uint8_t> part(file.begin(), file.begin() + 3000);
    {
        // The 3000 bytes arrive as 1024, 1024 and 952; the fourth call returns 0 and must end the
        // loop.
        FakeSource src(part, {}, FakeSource::Close);
        VectorSink sink;
        uint64_t got = 0;
        EXPECT_EQ(korvex::ReceiveFile(src, sink, 5000, nullptr, nullptr, &got), DownloadResult::PeerClosed);
        EXPECT_EQ(sink.data, part);  // what arrived is kept
        EXPECT_EQ(got, 3000u);
        EXPECT_LE(src.calls, 4);     // ends at once instead of receiving nothing for ever
    }
    {
        // The same bytes followed by an error give a different result, and the part received is
        // kept here too.
        FakeSource src(part, {}, FakeSource::Fail);
        VectorSink sink;
        EXPECT_EQ(korvex::ReceiveFile(src, sink, 5000, nullptr, nullptr, nullptr), DownloadResult::ReceiveFailed);
        EXPECT_EQ(sink.data, part);
    }
    {
        FakeSource src(file, {}, FakeSource::Close);
        VectorSink sink;
        // Two blocks of 1024 just fit; the third would bring the total to 3072 and is refused.
        sink.failAfter = 2048;
        EXPECT_EQ(korvex::ReceiveFile(src, sink, 5000, nullptr, nullptr, nullptr), DownloadResult::WriteFailed);
        EXPECT_EQ(sink.data.size(), 2048u);
    }
}

TEST(Download, StopIsAskedBeforeEachReceive) {
    const auto file = Bytes(4096);
    FakeSource src(file, {}, FakeSource::Close);
    VectorSink sink;
    int asked = 0;
    // The third question is answered with a stop, after two receives of 1024 bytes. Asking after
    // the receive instead would make it three calls.
    EXPECT_EQ(korvex::ReceiveFile(src, sink, 4096, [&] { return ++asked == 3; }, nullptr, nullptr),
                        DownloadResult::Stopped);
    EXPECT_EQ(src.calls, 2);
    EXPECT_EQ(sink.data.size(), 2048u);
}

TEST(Download, FreeSpaceRootOfAPath) {
    // A drive letter gives its root in upper case, with blanks and control characters around the
    // path ignored. A path without a drive succeeds with an empty root, while a share or a digit
    // as drive fails. The literal with \x01 is split because the hex escape would otherwise take
    // in the c.
    const struct {
        const char* path;
        bool ok;
        const char* root;
    } cases[] = {
            {"C:\\Video\\Down", true, "C:\\"}, {"  d:\\x \t", true, "D:\\"}, {"z:", true, "Z:\\"},
            {"Video", true, ""},                {"\\Video", true, ""},         {"", true, ""},
            {"\\\\server\\share\\x", false, ""}, {"1:\\x", false, ""},        {"\x01" "c:\\x\r\n", true, "C:\\"},
    };
    for (const auto& c : cases) {
        std::string root = "?";
        EXPECT_EQ(korvex::FreeSpaceRoot(c.path, &root), c.ok) << c.path;
        // On failure the content of root is left open, so it is compared only on success.
        if (c.ok) {
            EXPECT_EQ(root, c.root) << c.path;
        }
    }
}

}  // namespace
