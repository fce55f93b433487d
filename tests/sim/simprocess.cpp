/*
 * Runs the recsim program as a child process and reads its output through a pipe. Start forks it
 * and waits for a first line, from which it takes both port numbers; Stop and Wait collect the
 * exit status, and the destructor kills and reaps a child that is still there. RunToEnd does the
 * whole round for a run that ends by itself. A pid_ above 0 means a child still to be reaped, so
 * it goes back to -1 once a status has been collected.
 */
#include "tests/sim/simprocess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace simtest {
namespace {

// Forks recsim with stdout and stderr on a pipe; the child dies with us.
pid_t Spawn(const std::vector<std::string>& args, int* out) {
    int fds[2];
    // The flag closes both pipe ends at execv, while the copies that dup2 makes do not inherit it
    // and stay open as stdout and stderr.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(RECSIM_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would come; a
        // changed parent pid shows that case.
        if (getppid() != parent) _exit(127);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execv(RECSIM_PATH, argv.data());
        _exit(127);
    }
    // With this write end left open, reading would not see the end of the output after the child
    // exits.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    *out = fds[0];
    return pid;
}

// Reads what the child writes until `stop` says enough or timeout_ms pass.
template <typename Stop>
bool ReadUntil(int fd, int timeout_ms, std::string* text, Stop stop) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!stop(*text)) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // A time-out and an interrupted poll both go back to the top, where the deadline decides.
        if (poll(&p, 1, left) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return stop(*text);
        text->append(buf, size_t(n));
    }
    return true;
}

int WaitExit(pid_t pid, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // Death by a signal is reported the way shells do it, so SIGTERM (15) gives 143 and -1 is
        // left to mean that no status was obtained.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 || std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

SimProcess::~SimProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

bool SimProcess::Start(const std::vector<std::string>& args, std::string* error) {
    pid_ = Spawn(args, &out_);
    if (pid_ < 0) {
        *error = "cannot start " RECSIM_PATH;
        return false;
    }
    std::string text;
    // Waiting for the newline makes sure that a port number is not parsed while half of its digits
    // are still to come.
    bool ready = ReadUntil(out_, 10000, &text, [](const std::string& t) { return t.find('\n') != std::string::npos; });
    if (!ready || std::sscanf(text.c_str(), "recsim ready port=%d control=%d", &port_, &control_port_) != 2) {
        *error = "no ready line: " + text;
        return false;
    }
    return true;
}

int SimProcess::Stop(int timeout_ms) {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = WaitExit(pid_, timeout_ms);
    // After a time-out pid_ is kept, so the destructor can still kill the child.
    if (status >= 0) pid_ = -1;
    return status;
}

int SimProcess::Wait(int timeout_ms) {
    if (pid_ <= 0) return -1;
    int status = WaitExit(pid_, timeout_ms);
    if (status >= 0) pid_ = -1;
    return status;
}

int RunToEnd(const std::vector<std::string>& args, int timeout_ms, std::string* output) {
    int out = -1;
    pid_t pid = Spawn(args, &out);
    if (pid < 0) return -1;
    // This stop function never says enough, so reading goes on to the end of the output or the
    // time-out. The result is false either way and is not looked at.
    ReadUntil(out, timeout_ms, output, [](const std::string&) { return false; });
    close(out);
    int status = WaitExit(pid, 1000);
    if (status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return status;
}

}  // namespace simtest
