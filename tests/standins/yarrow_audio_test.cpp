// Yarrow's sound output against a wave device of the test's own: a device
// that would not open is asked again with the next block, and a full queue
// waits for the device to finish a buffer instead of dropping the block.
#include <gtest/gtest.h>

#include <vector>

#include "outside/yarrow/audioout.h"

namespace {

// The device's state, one at a time (the calls are plain functions).
struct FakeDevice {
    int open_failures = 0;  // the next opens that fail
    int opens = 0;
    std::vector<WAVEHDR*> queued;  // written, not yet done
    int writes = 0;
    int waits = 0;
    DWORD waited_ms = 0;
    bool finishes_on_wait = true;  // a wait sees the oldest buffer done
};
FakeDevice g_dev;

HWAVEOUT const kHandle = reinterpret_cast<HWAVEOUT>(0x1234);

MMRESULT WINAPI Open(LPHWAVEOUT out, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD) {
    ++g_dev.opens;
    if (g_dev.open_failures > 0) {
        --g_dev.open_failures;
        return MMSYSERR_NODRIVER;
    }
    *out = kHandle;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI Prepare(HWAVEOUT, LPWAVEHDR h, UINT) {
    h->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI Unprepare(HWAVEOUT, LPWAVEHDR h, UINT) {
    h->dwFlags &= ~DWORD(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI Write(HWAVEOUT, LPWAVEHDR h, UINT) {
    ++g_dev.writes;
    h->dwFlags &= ~DWORD(WHDR_DONE);
    g_dev.queued.push_back(h);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI Reset(HWAVEOUT) {
    for (WAVEHDR* h : g_dev.queued) h->dwFlags |= WHDR_DONE;
    g_dev.queued.clear();
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI CloseDevice(HWAVEOUT) { return MMSYSERR_NOERROR; }
DWORD WINAPI Wait(HANDLE, DWORD ms) {
    ++g_dev.waits;
    g_dev.waited_ms += ms;
    if (!g_dev.finishes_on_wait || g_dev.queued.empty()) return WAIT_TIMEOUT;
    g_dev.queued.front()->dwFlags |= WHDR_DONE;
    g_dev.queued.erase(g_dev.queued.begin());
    return WAIT_OBJECT_0;
}

const yarrow::WaveApi kFake = {Open, Prepare, Unprepare, Write, Reset, CloseDevice, Wait};

class YarrowAudio : public ::testing::Test {
protected:
    void SetUp() override { g_dev = FakeDevice(); }
    std::vector<int16_t> block_ = std::vector<int16_t>(320, 1000);
};

TEST_F(YarrowAudio, DeviceThatFailedToOpenIsTriedAgainAtTheNextBlock) {
    g_dev.open_failures = 2;
    yarrow::AudioOut out(kFake);
    EXPECT_FALSE(out.Play(block_.data(), block_.size()));
    EXPECT_FALSE(out.Play(block_.data(), block_.size()));
    EXPECT_TRUE(out.Play(block_.data(), block_.size()));
    EXPECT_TRUE(out.Play(block_.data(), block_.size()));
    EXPECT_EQ(g_dev.opens, 3);
    EXPECT_EQ(g_dev.writes, 2);
}

TEST_F(YarrowAudio, FullQueueWaitsForTheDeviceInsteadOfDroppingTheBlock) {
    yarrow::AudioOut out(kFake);
    for (int i = 0; i < yarrow::AudioOut::kBuffers; ++i) ASSERT_TRUE(out.Play(block_.data(), block_.size())) << i;
    EXPECT_EQ(g_dev.waits, 0) << "no wait while buffers are free";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(out.Play(block_.data(), block_.size())) << i;
    EXPECT_EQ(g_dev.writes, yarrow::AudioOut::kBuffers + 3) << "every block reached the device";
    EXPECT_EQ(g_dev.waits, 3);
    EXPECT_LE(g_dev.waited_ms, 3 * yarrow::AudioOut::kQueueWaitMs);
}

TEST_F(YarrowAudio, QueueThatStaysFullGivesTheBlockUpAfterABoundedWait) {
    g_dev.finishes_on_wait = false;
    yarrow::AudioOut out(kFake);
    for (int i = 0; i < yarrow::AudioOut::kBuffers; ++i) ASSERT_TRUE(out.Play(block_.data(), block_.size()));
    EXPECT_FALSE(out.Play(block_.data(), block_.size()));
    EXPECT_EQ(g_dev.waits, 1);
    EXPECT_LE(g_dev.waited_ms, yarrow::AudioOut::kQueueWaitMs);
    EXPECT_EQ(g_dev.writes, yarrow::AudioOut::kBuffers);
}

}  // namespace
