/*
 * Runs a simulator inside the test process and feeds it made-up frames. StartSim turns
 * command-line words into options, starts a server that gets its StandInSource objects from a
 * factory, and connects the control client. TearDown closes that client before it stops the
 * server, and prints the log when the test has failed. The log belongs to the fixture, so it
 * carries on when a test starts a second server.
 */
#include "tests/sim/simfixture.h"

#include <sstream>

#include "media/common/bytes.h"
#include "media/common/frame.h"
#include "sim/options.h"

namespace simtest {

bool StandInSource::Next(std::vector<uint8_t>* frame, uint64_t* due_us) {
    const uint64_t rate = uint64_t(sim::VideoRate(params_.standard, params_.frame_rate));
    // Audio blocks due before the next picture go first.
    const uint64_t audio_due = audio_ * 40000, video_due = video_ * 1000000 / rate;
    // On a tie the picture goes first. At 25 a second the order is picture 0, audio 0 (0 < 40000),
    // picture 1 (40000 is not below 40000), audio 1, so a stream opens with its key picture.
    bool audio = params_.audio && audio_due < video_due;
    *due_us = audio ? audio_due : video_due;
    media::FRAME_HEADER h;
    h.channel = uint8_t(params_.channel);
    if (audio) {
        h.type = media::kFrameAudio;
        h.length = 164;
        h.time = params_.start_time + uint32_t(audio_ / 25);
        ++audio_;
    } else {
        h.type = video_ % 25 == 0 ? media::kFrameKey : media::kFrameVideo1;
        h.length = h.type == media::kFrameKey ? 6000 : 900;
        h.time = params_.start_time + uint32_t(video_ / rate);
        ++video_;
    }
    frame->assign(media::kFrameHeaderSize + h.length, 0);
    media::EncodeFrameHeader(h, frame->data());
    (*frame)[media::kFrameHeaderSize] = uint8_t(params_.channel);
    // The counter was already advanced above, so the first picture and the first audio block both
    // carry 1.
    media::PutU32BE(frame->data() + media::kFrameHeaderSize + 1, uint32_t(audio ? audio_ : video_));
    return true;
}

void SimTest::StartSim(std::vector<std::string> args) {
    std::vector<const char*> argv{"recsim"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    sim::Options options;
    bool help = false;
    std::string error;
    ASSERT_TRUE(sim::ParseOptions(int(argv.size()), argv.data(), &options, &help, &error)) << error;
    // The fixture needs the control connection, so an unset port becomes 0, and the port really in
    // use is read back from the server below.
    if (options.control_port < 0) options.control_port = 0;
    server_ = std::make_unique<sim::Server>(
        options, [](const sim::StreamParams& p) { return std::make_unique<StandInSource>(p); }, &log_);
    ASSERT_TRUE(server_->Start(&error)) << error;
    control_ = std::make_unique<Control>(uint16_t(server_->control_port()));
    ASSERT_TRUE(control_->connected());
}

void SimTest::TearDown() {
    control_.reset();
    if (server_) server_->Stop();
    if (HasFailure()) {
        for (const std::string& line : log_.Lines(0)) std::printf("  sim: %s\n", line.c_str());
    }
}

size_t SimTest::Count(const std::string& tokens) {
    std::istringstream in(tokens);
    std::vector<std::string> t;
    std::string w;
    while (in >> w) t.push_back(w);
    return log_.Count(t, 0);
}

}  // namespace simtest
