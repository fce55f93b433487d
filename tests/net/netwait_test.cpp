// The bounded waits on a recorder's sockets over loopback, and the wait's
// test seam.
#include "recorder/net/netwait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr NetSocket kNoSocket = INVALID_SOCKET;
void CloseSocket(NetSocket s) { closesocket(s); }
using AddrLen = int;

class Winsock : public ::testing::Environment {
 public:
  void SetUp() override {
    WSADATA d;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &d), 0);
  }
  void TearDown() override { WSACleanup(); }
};
const auto* const kWinsock = ::testing::AddGlobalTestEnvironment(new Winsock);
#else
constexpr NetSocket kNoSocket = -1;
void CloseSocket(NetSocket s) { close(s); }
using AddrLen = socklen_t;
#endif

class Socket {
 public:
  explicit Socket(NetSocket s = socket(AF_INET, SOCK_STREAM, 0)) : s_(s) {}
  ~Socket() { Reset(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  NetSocket Get() const { return s_; }
  void Reset(NetSocket s = kNoSocket) {
    if (s_ != kNoSocket) CloseSocket(s_);
    s_ = s;
  }

 private:
  NetSocket s_;
};

// A loopback listener on a port of the system's choosing.
class Listener {
 public:
  Listener() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(s_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(s_.Get(), 4), 0);
    AddrLen len = sizeof a;
    EXPECT_EQ(getsockname(s_.Get(), reinterpret_cast<sockaddr*>(&a), &len), 0);
    port_ = ntohs(a.sin_port);
  }
  int Port() const { return port_; }
  NetSocket Accept() { return accept(s_.Get(), nullptr, nullptr); }
  void Close() { s_.Reset(); }

 private:
  Socket s_;
  int port_ = 0;
};

// A connected pair over loopback: client side and server side.
struct Pair {
  Listener listener;
  Socket client;
  Socket server{kNoSocket};
  Pair() {
    EXPECT_TRUE(ConnectWithin(client.Get(), "127.0.0.1", listener.Port(), 5000));
    server.Reset(listener.Accept());
  }
};

TEST(RecorderWait, TextOfTheVariableGivesTheWait) {
  struct Case {
    const char* text;
    int ms;
  };
  const Case cases[] = {
      {nullptr, 8000}, {"", 8000},        {"250", 250},  {"1", 1},          {"0", 8000},
      {"-5", 8000},    {"+5", 8000},      {"abc", 8000}, {"12x", 8000},     {" 12", 8000},
      {"1.5", 8000},   {"99999999999999", 8000},          {"8000", 8000},   {"8001", 8000},
      {"3600000", 8000},
  };
  for (const Case& c : cases) EXPECT_EQ(RecorderWaitMsFrom(c.text), c.ms) << (c.text ? c.text : "(unset)");
}

// The test runs with KX_RECORDER_WAIT_MS=1234 in its environment.
TEST(RecorderWait, EveryThreadSeesTheValueOfTheEnvironment) {
  std::vector<int> seen(8, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = RecorderWaitMs(); });
  for (std::thread& t : threads) t.join();
  for (int ms : seen) EXPECT_EQ(ms, 1234);
}

TEST(NetWait, ConnectWithinReachesAListenerByAddressOrNameAndFailsOtherwise) {
  Listener open;
  Listener closed;
  const int closedPort = closed.Port();
  closed.Close();
  struct Case {
    const char* host;
    bool open;  // aimed at the listening port, else at the closed one
    bool connects;
  };
  // The unspecified address reaches this machine's listener on some systems;
  // it stands for a name that did not resolve and must never connect.
  const Case cases[] = {
      {"127.0.0.1", true, true},        {"localhost", true, true},  {"127.0.0.1", false, false},
      {"no-such-recorder.invalid", true, false}, {"0.0.0.0", true, false}, {"", true, false},
      {"127.0.0.1.5", true, false},
  };
  for (const Case& c : cases) {
    Socket s;
    EXPECT_EQ(ConnectWithin(s.Get(), c.host, c.open ? open.Port() : closedPort, 5000), c.connects) << c.host;
  }
}

TEST(NetWait, EveryByteSentArrivesWhole) {
  Pair p;
  std::vector<uint8_t> out(300000);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  bool sent = false;
  std::thread sender([&] { sent = SendAll(p.client.Get(), out.data(), static_cast<int>(out.size())); });
  std::vector<uint8_t> in(out.size());
  EXPECT_TRUE(RecvAllWithin(p.server.Get(), in.data(), static_cast<int>(in.size()), 10000));
  sender.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(in, out);
}

TEST(NetWait, AShortReplyEndsTheReceiveAtTheWaitOrAtTheClose) {
  Pair p;
  const uint8_t three[3] = {1, 2, 3};
  ASSERT_TRUE(SendAll(p.client.Get(), three, 3));
  uint8_t in[4] = {};
  EXPECT_FALSE(RecvAllWithin(p.server.Get(), in, 4, 100));
  ASSERT_TRUE(SendAll(p.client.Get(), three, 3));
  p.client.Reset();
  EXPECT_FALSE(RecvAllWithin(p.server.Get(), in, 4, 5000));
}

TEST(NetWait, ARecordByRecordReplyEndsAtOneDeadlineHoweverItTrickles) {
  // The sender never stops: each record comes well within a per-read wait,
  // so only a deadline for the whole reply ends the loop.
  Pair p;
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    const uint8_t record[4] = {0xAB, 0xCD, 0xEF, 0x01};
    while (!stop && SendAll(p.client.Get(), record, 4)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  // The deadline starts once the first record is there: a loaded machine may
  // start the sender later than any fixed wait.
  ASSERT_TRUE(ReadableWithin(p.server.Get(), 30000));
  const RecorderDeadline deadline(400);
  int records = 0;
  uint8_t in[4] = {};
  while (RecvAllBy(p.server.Get(), in, 4, deadline)) ++records;
  stop = true;
  p.server.Reset();
  sender.join();
  EXPECT_GT(records, 0);
  EXPECT_TRUE(deadline.Passed());
  EXPECT_EQ(deadline.LeftMs(), 0);
  // A passed deadline reads nothing more, even with bytes waiting.
  Pair q;
  ASSERT_TRUE(SendAll(q.client.Get(), in, 4));
  EXPECT_FALSE(RecvAllBy(q.server.Get(), in, 4, deadline));
  EXPECT_TRUE(RecvAllBy(q.server.Get(), in, 4, RecorderDeadline(5000)));
}

TEST(NetWait, ReadableWithinSaysWhetherBytesWait) {
  Pair p;
  EXPECT_FALSE(ReadableWithin(p.server.Get(), 50));
  const uint8_t one = 9;
  ASSERT_TRUE(SendAll(p.client.Get(), &one, 1));
  EXPECT_TRUE(ReadableWithin(p.server.Get(), 5000));
}

TEST(NetWait, ResolveHostTakesDigitsAsTheyAreAndLooksUpNames) {
  struct Case {
    const char* host;
    const char* dotted;
  };
  // A text that starts with a digit is never looked up, even when it is no address.
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},   {"10.1.2.3", "10.1.2.3"}, {"256.1.1.1.1", "256.1.1.1.1"},
      {"localhost", "127.0.0.1"},   {"no-such-recorder.invalid", "0.0.0.0"}, {"", "0.0.0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveHost(c.host), c.dotted) << c.host;
  EXPECT_FALSE(IsRecorderAddress(ResolveHost("no-such-recorder.invalid")));
  EXPECT_FALSE(IsRecorderAddress("256.1.1.1.1"));
  EXPECT_TRUE(IsRecorderAddress(ResolveHost("localhost")));
}

}  // namespace
