// The sound path the audio tests rely on, under wine with the private null
// sink: what is played into the sink, by a Unix program or by wine itself,
// comes back from the default wave input as it plays, in real time.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/recsim.h"
#include "tests/support/soundmonitor.h"
#include "tests/support/tone.h"
#include "tests/support/wait.h"

namespace {

using testsupport::SoundMonitor;
constexpr int kWaitMs = 15000;

// Waits, bounded, until the monitor has recorded `seconds` of sound more.
bool Records(const SoundMonitor& m, double seconds) {
    const size_t from = m.Count();
    return testsupport::WaitUntil([&] { return m.Count() >= from + size_t(seconds * SoundMonitor::kRate); }, kWaitMs);
}

TEST(AudioPath, TheServerIsTheTestsOwn) {
    char server[512] = {};
    ASSERT_GT(GetEnvironmentVariableA("PULSE_SERVER", server, sizeof server), 0u)
        << "run under scripts/pulse-null.sh";
    EXPECT_EQ(std::string(server).rfind("unix:/tmp/kx-pulse.", 0), 0u) << server;
}

TEST(AudioPath, WaveInHearsATonePacatPlaysIntoTheSinkAsItPlays) {
    SoundMonitor monitor;
    std::string error;
    ASSERT_TRUE(monitor.Start(&error)) << error;
    const auto started = std::chrono::steady_clock::now();
    // Silence before anything plays.
    ASSERT_TRUE(Records(monitor, 0.5));
    EXPECT_LT(monitor.Last(1000, 4000).amplitude, 50);

    testsupport::TempFolder folder("kx-audio", "Z:\\tmp");
    ASSERT_TRUE(folder.Ok());
    const auto tone = testsupport::Sine(1000, 8000, 8000 * 4, SoundMonitor::kRate);
    const std::string raw(reinterpret_cast<const char*>(tone.data()), tone.size() * 2);
    ASSERT_TRUE(testsupport::WriteFile(folder.File("tone.raw"), raw));
    ASSERT_TRUE(testsupport::StartUnix("/usr/bin/pacat --playback --raw --format=s16le --rate=8000 --channels=1 " +
                          testsupport::UnixPath(folder.File("tone.raw"))));

    ASSERT_TRUE(monitor.WaitForTone(1000, 0.8, kWaitMs)) << "share " << monitor.Last(1000, 2000).share;
    const auto heard = monitor.Last(1000, 2000);
    EXPECT_GT(heard.amplitude, 4000);
    EXPECT_LT(monitor.Last(440, 2000).share, 0.05);
    // Real time: sound never comes faster than it plays (the null ALSA
    // device hands out zeros ten times too fast). All of it came after the
    // start, so the time since then bounds it; a busy machine only makes the
    // monitor late, and the time longer.
    ASSERT_TRUE(Records(monitor, 1.0));
    const size_t recorded = monitor.Count();
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LE(double(recorded), (since * 1.25 + 0.5) * SoundMonitor::kRate) << recorded << " samples in " << since << " s";
    EXPECT_GT(monitor.Last(1000, 2000).share, 0.8) << "the tone lasts while it plays";
    // It ends with the file.
    EXPECT_TRUE(monitor.WaitForNoTone(1000, 0.05, kWaitMs));
}

TEST(AudioPath, WaveInHearsAToneWineItselfPlays) {
    SoundMonitor monitor;
    std::string error;
    ASSERT_TRUE(monitor.Start(&error)) << error;

    WAVEFORMATEX f = SoundMonitor::Format();
    HWAVEOUT out = nullptr;
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, DWORD_PTR(done), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
    auto tone = testsupport::Sine(440, 8000, 8000 * 3, SoundMonitor::kRate);
    WAVEHDR h{};
    h.lpData = reinterpret_cast<char*>(tone.data());
    h.dwBufferLength = DWORD(tone.size() * 2);
    ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);

    EXPECT_TRUE(monitor.WaitForTone(440, 0.8, kWaitMs)) << "share " << monitor.Last(440, 2000).share;
    EXPECT_GT(monitor.Last(440, 2000).amplitude, 4000);
    EXPECT_LT(monitor.Last(1000, 2000).share, 0.05);
    // Three seconds of sound play for about three seconds.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return (h.dwFlags & WHDR_DONE) != 0; }, kWaitMs));
    EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.5);
    EXPECT_TRUE(monitor.WaitForNoTone(440, 0.05, kWaitMs));
    waveOutReset(out);
    waveOutUnprepareHeader(out, &h, sizeof h);
    waveOutClose(out);
    CloseHandle(done);
}

}  // namespace
