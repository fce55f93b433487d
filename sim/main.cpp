// recsim: a recorder on loopback for the client's tests.
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <thread>

#include "sim/eventlog.h"
#include "sim/options.h"
#include "sim/server.h"
#include "sim/streamgen_source.h"

namespace {

// Written whole under another name and renamed, so a reader never sees half.
bool WriteReadyFile(const std::string& path, const sim::Server& server) {
    // The temporary name lies in the same folder, because rename replaces a file in one step only
    // within one file system.
    std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "port=%u control=%d\n", unsigned(server.port()), server.control_port());
    // Buffered text may reach the disk only at fclose, so a full disk can show up here first.
    bool ok = std::fclose(f) == 0;
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options options;
    bool help = false;
    std::string error;
    if (!sim::ParseOptions(argc, argv, &options, &help, &error)) {
        std::fprintf(stderr, "recsim: %s\n%s", error.c_str(), sim::UsageText());
        return 2;
    }
    if (help) {
        std::fputs(sim::UsageText(), stdout);
        return 0;
    }
    // Signals are taken by one thread so that the others never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // New threads inherit this mask, so it has to be set before the server or any other thread
    // starts. sigwait below also needs the signals blocked.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the peer has closed then fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    sim::EventLog log;
    log.Echo(options.verbose);
    if (!options.log_path.empty() && !log.OpenFile(options.log_path)) {
        std::fprintf(stderr, "recsim: cannot open log %s\n", options.log_path.c_str());
        return 1;
    }
    sim::Server server(options, sim::StreamgenFactory(), &log);
    if (!server.Start(&error)) {
        std::fprintf(stderr, "recsim: %s\n", error.c_str());
        return 1;
    }
    // Detached, since sigwait may never return when the run ends in another way and a join would
    // then hang.
    std::thread([&server, signals] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.RequestQuit();
    }).detach();
    // Comes after Start, when the ports picked for a requested port 0 are known.
    if (!options.ready_file.empty() && !WriteReadyFile(options.ready_file, server)) {
        std::fprintf(stderr, "recsim: cannot write %s\n", options.ready_file.c_str());
        return 1;
    }
    std::printf("recsim ready port=%u control=%d\n", unsigned(server.port()), server.control_port());
    // Output to a pipe is block-buffered; without the flush a launcher waiting for this line would
    // not get it.
    std::fflush(stdout);
    // A false result is logged as the time limit having run out; either way the server is stopped
    // in order.
    if (!server.WaitForQuit(options.exit_after_s * 1000)) log.Add("exit-after");
    server.Stop();
    return 0;
}
