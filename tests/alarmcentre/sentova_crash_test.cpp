// Sentova killed outright (kill -9 of its wine process) while a flood of
// run-log reports comes in: of the reports it had taken from its socket, all
// but the last few are in the log. What it had taken is what the test sent
// less what its socket still held, read from the system's socket table while
// the process was stopped just before the kill.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "recorder/proto/alarm_report.h"
#include "tests/alarmcentre/sentova_fixture.h"
#include "tests/support/recsim.h"

namespace {

using namespace sentovatest;

// The most reports read and not yet written that a kill may lose.
constexpr uint64_t kMostUnlogged = 16;

// The Unix process id of the wine process whose command line names `exe`;
// 0 when there is none or more than one.
int UnixPidOf(const std::string& exe) {
    WIN32_FIND_DATAA f;
    HANDLE find = FindFirstFileA(testsupport::WinePath("/proc/*").c_str(), &f);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int found = 0, count = 0;
    do {
        const std::string name = f.cFileName;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmd = ReadUnixFile("/proc/" + name + "/cmdline");
        for (char& c : cmd)
            if (c == '\0') c = ' ';
        if (cmd.find(exe) == std::string::npos) continue;
        found = std::stoi(name);
        ++count;
    } while (FindNextFileA(find, &f));
    FindClose(find);
    return count == 1 ? found : 0;
}

// Every thread of the Unix process stopped by a signal.
bool AllThreadsStopped(int pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    WIN32_FIND_DATAA f;
    HANDLE find = FindFirstFileA(testsupport::WinePath(tasks + "*").c_str(), &f);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool all = true;
    int threads = 0;
    do {
        const std::string name = f.cFileName;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadUnixFile(tasks + name + "/stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 >= stat.size()) continue;   // ended meanwhile
        ++threads;
        const char state = stat[paren + 2];
        all = all && (state == 'T' || state == 't');
    } while (FindNextFileA(find, &f));
    FindClose(find);
    return all && threads > 0;
}

// A signal to a Unix process, by the system's own kill program.
bool Signal(int pid, const char* signal) {
    return testsupport::StartUnix(std::string("/bin/kill -s ") + signal + " " + std::to_string(pid));
}

// The UDP socket bound to `port`, if any.
bool SocketOn(int port, UdpSocket* found) {
    for (const UdpSocket& s : UdpSockets())
        if (s.port == port) {
            *found = s;
            return true;
        }
    return false;
}

// The n-th report of the flood: its text is the line the log ends with.
std::string FloodText(uint64_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "flood %07llu", static_cast<unsigned long long>(n));
    return text;
}

std::vector<uint8_t> FloodReport(uint64_t n) {
    proto::ALARM_REPORT r;
    r.type = 0x107A;
    r.runlog.year = 2026;
    r.runlog.month = 3;
    r.runlog.day = 4;
    r.runlog.hour = 5;
    r.runlog.minute = 6;
    r.runlog.second = 7;
    r.runlog.text = FloodText(n);
    r.runlog.terminated = true;
    uint8_t out[proto::kAlarmReportMax];
    const size_t size = proto::EncodeAlarmReport(r, out);
    return std::vector<uint8_t>(out, out + size);
}

// Sends the flood from 127.0.0.1 at `perSecond` until stopped; counts
// exactly what went out.
class Flood {
public:
    Flood(int port, int perSecond) : socket_(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to_.sin_port = htons(uint16_t(port));
        thread_ = std::thread([this, perSecond] {
            const DWORD start = GetTickCount();
            while (!stop_) {
                const uint64_t due = uint64_t(GetTickCount() - start) * uint64_t(perSecond) / 1000 + 1;
                while (sent_ < due && !stop_) {
                    const std::vector<uint8_t> d = FloodReport(sent_);
                    if (sendto(socket_, reinterpret_cast<const char*>(d.data()), int(d.size()), 0,
                               reinterpret_cast<const sockaddr*>(&to_), sizeof to_) != int(d.size()))
                        failed_ = true;
                    else
                        ++sent_;
                }
                Sleep(1);
            }
        });
    }
    ~Flood() {
        Stop();
        closesocket(socket_);
    }
    // What went out, once it stopped.
    uint64_t Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return sent_;
    }
    uint64_t Sent() const { return sent_; }
    bool Failed() const { return failed_; }

private:
    SOCKET socket_;
    sockaddr_in to_{};
    std::thread thread_;
    std::atomic<bool> stop_{false}, failed_{false};
    std::atomic<uint64_t> sent_{0};
};

// The receive queue's bytes for one flood report: the same datagram, queued
// unread at a socket of the test's own.
uint64_t QueuedBytesPerReport() {
    constexpr int kProbe = 64;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    int buffer = 4 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    SOCKET from = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    for (int i = 0; i < kProbe; ++i) {
        const std::vector<uint8_t> d = FloodReport(uint64_t(i));
        sendto(from, reinterpret_cast<const char*>(d.data()), int(d.size()), 0, reinterpret_cast<sockaddr*>(&a),
               sizeof a);
    }
    UdpSocket q;
    testsupport::WaitUntil([&] { return SocketOn(ntohs(a.sin_port), &q) && q.queued > 0; }, kWaitMs);
    closesocket(from);
    closesocket(s);
    return q.queued % kProbe == 0 ? q.queued / kProbe : 0;
}

TEST_F(Sentova, AKillDuringAFloodLosesAtMostTheLastFewReportsItRead) {
    const uint64_t perReport = QueuedBytesPerReport();
    ASSERT_GT(perReport, 0u) << "the socket table does not count queued datagrams alike";
    const std::string log = dir_ + "Sentova\\RunTimeInfo@127.0.0.1.log";
    // Killed after this many lines reached the log; the flood's rate.
    const struct {
        size_t logged;
        int perSecond;
    } cases[] = {{1, 1000}, {150, 1000}, {400, 1000}, {700, 1000}, {1000, 1000}, {1300, 1000},
                 {1, 3000}, {600, 3000}, {1500, 3000}, {3000, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.perSecond) + " a second, killed after " + std::to_string(c.logged) + " lines");
        DeleteFileA(log.c_str());
        ASSERT_NO_FATAL_FAILURE(StartReceiving());
        const int pid = UnixPidOf(dir_ + "Sentova.exe");
        ASSERT_GT(pid, 0) << "no one wine process of " << dir_ << "Sentova.exe";
        Flood flood(port_, c.perSecond);
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            const std::string bytes = Log("RunTimeInfo@127.0.0.1.log");
            return size_t(std::count(bytes.begin(), bytes.end(), '\n')) >= c.logged;
        }, 60000));
        // Stopped first, so that its socket's queue holds still: what it took
        // is what the flood sent less what waits there.
        ASSERT_TRUE(Signal(pid, "STOP"));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return AllThreadsStopped(pid); }, kWaitMs));
        const uint64_t sent = flood.Stop();
        ASSERT_FALSE(flood.Failed());
        UdpSocket q;
        ASSERT_TRUE(SocketOn(port_, &q)) << "its socket is gone";
        ASSERT_EQ(q.queued % perReport, 0u) << q.queued << " bytes queued, " << perReport << " a report";
        const uint64_t queued = q.queued / perReport;
        ASSERT_TRUE(Signal(pid, "KILL"));
        ASSERT_TRUE(proc_.WaitExit(kWaitMs, nullptr)) << "still there after kill -9";
        ASSERT_LE(queued + q.drops, sent);
        const uint64_t taken = sent - queued - q.drops;

        // Whole lines, in the order sent, from the first on.
        const std::string bytes = Log("RunTimeInfo@127.0.0.1.log");
        uint64_t lines = 0;
        size_t at = 0;
        for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2, ++lines)
            ASSERT_EQ(bytes.substr(at, end - at).substr(19), "\t2026-03-04 05:06:07\t" + FloodText(lines));
        EXPECT_EQ(at, bytes.size()) << "a cut line at the end";
        std::printf("sent %llu, queued %llu, dropped %llu, taken %llu, logged %llu\n",
                    static_cast<unsigned long long>(sent), static_cast<unsigned long long>(queued),
                    static_cast<unsigned long long>(q.drops), static_cast<unsigned long long>(taken),
                    static_cast<unsigned long long>(lines));
        ASSERT_LE(lines, taken) << "logged more than it took from the socket";
        EXPECT_LE(taken - lines, kMostUnlogged) << "taken from the socket and never logged";
    }
}

}  // namespace
