// A simulator running inside the test process with stand-in frames, reached
// over real loopback sockets like any client would.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/eventlog.h"
#include "sim/framesource.h"
#include "sim/server.h"
#include "tests/sim/simclient.h"

namespace simtest {

// Frames shaped like a recorder's: a key picture every 25 pictures, other
// pictures smaller, one 164-byte audio block per 40 ms; payloads carry the
// channel and a counter.
class StandInSource : public sim::FrameSource {
public:
    explicit StandInSource(const sim::StreamParams& p) : params_(p) {}
    bool Next(std::vector<uint8_t>* frame, uint64_t* due_us) override;

private:
    sim::StreamParams params_;
    uint64_t video_ = 0;
    uint64_t audio_ = 0;
};

class SimTest : public ::testing::Test {
protected:
    void TearDown() override;
    // Starts the simulator with command-line words (control port always on).
    void StartSim(std::vector<std::string> args = {});
    uint16_t port() const { return server_->port(); }
    Control& control() { return *control_; }
    sim::EventLog& log() { return log_; }
    // Log lines that hold every token (whole fields, '*' as prefix).
    size_t Count(const std::string& tokens);

    sim::EventLog log_;
    std::unique_ptr<sim::Server> server_;
    std::unique_ptr<Control> control_;
};

}  // namespace simtest
