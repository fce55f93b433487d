// The recsim program run as a child process, as the GUI tests run it.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace simtest {

class SimProcess {
public:
    ~SimProcess();
    // Starts recsim with the words given and waits for its ready line;
    // false with the reason in *error.
    bool Start(const std::vector<std::string>& args, std::string* error);
    // SIGTERM and wait up to timeout_ms; the exit status or -1.
    int Stop(int timeout_ms = 5000);
    // Waits up to timeout_ms for the process to end by itself; its exit status or -1.
    int Wait(int timeout_ms);
    int port() const { return port_; }
    int control_port() const { return control_port_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = -1;
    int control_port_ = -1;
};

// Runs recsim to its end with the words given (for --help and bad options);
// the exit status and what it wrote, or -1 after timeout_ms.
int RunToEnd(const std::vector<std::string>& args, int timeout_ms, std::string* output);

}  // namespace simtest
