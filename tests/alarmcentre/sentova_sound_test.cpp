// Sentova's alarm sound as the operator hears it: under the private null sink
// (scripts/pulse-null.sh) the wave input records what Sentova plays, so the
// test hears "Alarm.wav" start with an external alarm, loop past the file's
// length and stop when the alarm is acknowledged.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "tests/alarmcentre/sentova_fixture.h"
#include "tests/support/soundmonitor.h"
#include "tests/support/wait.h"

namespace {

using namespace sentovatest;
using testsupport::SoundMonitor;

// The file's tone: a 1 kHz square wave, half a second long.
constexpr double kAlarmHz = 1000;
constexpr size_t kFileSamples = 4000;
constexpr size_t kQuarter = 2000;

class SentovaSound : public Sentova {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Sentova::SetUp());
        std::string error;
        ASSERT_TRUE(monitor_.Start(&error)) << error;
    }
    bool Sounds() { return monitor_.WaitForTone(kAlarmHz, 0.5, kWaitMs); }
    // A whole second without the tone: a moment's pause of a busy machine's
    // sound is not taken for the end of it.
    bool Silent() {
        return WaitUntil([&] {
            return HoldsFor(1000, [&] {
                return monitor_.Count() >= kQuarter && monitor_.Last(kAlarmHz, kQuarter).share < 0.05;
            });
        }, kWaitMs);
    }
    // The tone heard throughout the next `samples` recorded: no whole second
    // without it, the fixture's measure of silence. Each quarter second counts
    // as toned when half its 20 ms slices hold the tone, each slice weighed
    // alone: on a busy machine the sound may pause a moment between two plays
    // of the file and resume out of phase.
    bool SoundsThroughout(size_t samples) {
        const size_t from = monitor_.Count();
        if (!WaitUntil([&] { return monitor_.Count() >= from + samples; }, kWaitMs)) return false;
        const std::vector<int16_t> heard = monitor_.Since(from);
        constexpr size_t kSlice = 160;
        constexpr size_t kQuartersInASecond = 4;
        std::string seen;
        size_t quiet = 0, longest = 0;
        for (size_t at = 0; at + kQuarter <= samples; at += kQuarter) {
            size_t toned = 0;
            for (size_t p = at; p + kSlice <= at + kQuarter; p += kSlice) {
                const testsupport::Tone t = testsupport::ToneIn(heard.data() + p, kSlice, SoundMonitor::kRate, kAlarmHz);
                toned += t.share >= 0.5 && t.amplitude >= 2000;
            }
            const bool sounds = toned >= kQuarter / kSlice / 2;
            seen += sounds ? '+' : '-';
            quiet = sounds ? 0 : quiet + 1;
            longest = std::max(longest, quiet);
        }
        if (longest >= kQuartersInASecond) {
            ADD_FAILURE() << "a whole second without the tone; by quarter seconds: " << seen;
            return false;
        }
        return true;
    }
    SoundMonitor monitor_;
};

TEST_F(SentovaSound, TheAlarmLoopsPastTheFilesLengthUntilAcknowledged) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_TRUE(WaitUntil([] { return TrayShows(kNormal); }, kWaitMs));
    EXPECT_TRUE(Silent()) << "nothing sounds before an alarm";

    ASSERT_NO_FATAL_FAILURE(Send("inputs n=2 mask=1"));
    ASSERT_TRUE(Sounds()) << "an input became active: " << monitor_.Last(kAlarmHz, kQuarter).share;
    // Four times the file's length, without a break.
    EXPECT_TRUE(SoundsThroughout(4 * kFileSamples));

    // A channel report shows the normal picture again but leaves the sound on.
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0"));
    ASSERT_TRUE(WaitUntil([] { return TrayShows(kNormal); }, kWaitMs));
    EXPECT_TRUE(SoundsThroughout(4 * kFileSamples)) << "the tone outlasts the animation";

    // A press on the tray icon acknowledges: the sound stops and stays off.
    PostMessageA(tray_, kTrayCallback, 0, WM_LBUTTONDOWN);
    EXPECT_TRUE(Silent()) << "a press on the icon";

    // The same mask again: no alarm, no sound.
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=2 mask=1"));
    EXPECT_TRUE(Silent()) << "no change, no sound";

    // The information window painting acknowledges as well.
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=2 mask=3"));
    ASSERT_TRUE(Sounds()) << "input 2 became active";
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    EXPECT_TRUE(Silent()) << "the window painted";
}

}  // namespace
