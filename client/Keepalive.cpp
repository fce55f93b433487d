/*
 * Sends keep-alive requests for open streams from one detached background thread. AddKeepAlive and
 * RemoveKeepAlive edit a table with one slot per window, and Run walks it at separate intervals
 * for unicast and multicast. A single mutex guards the table and is held during sends.
 * StartKeepAlives must come first, as adding or removing does nothing before it.
 */
#include "client/Keepalive.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "client/Channelinfo.h"
#include "client/Testseams.h"
#include "recorder/proto/stream.h"

namespace {

using Clock = std::chrono::steady_clock;

class TKeepAlives {
 public:
  // Capping the count at kWindowSlots keeps indexes inside targets_. The exiting flag is held by
  // reference, so it must outlive the thread.
  TKeepAlives(int windowCount, DWORD udpPauseMs, const std::atomic<bool>& exiting)
      : count_(std::min(windowCount, kWindowSlots)), udpPause_(udpPauseMs), exiting_(exiting) {}

  void Add(int w, const TKeepAliveTarget& t) {
    if (w < 0 || w >= count_) return;
    const std::lock_guard<std::mutex> lock(lock_);
    targets_[w] = t;
  }

  // Taken under the lock the thread sends under: a send under way ends first.
  void Remove(int w) {
    if (w < 0 || w >= kWindowSlots) return;
    const std::lock_guard<std::mutex> lock(lock_);
    targets_[w].reset();
  }

  void Run() {
    // Both transports are due at once on the first pass; afterwards each pause counts from the end
    // of its last send.
    Clock::time_point udpDue = Clock::now(), multicastDue = udpDue;
    std::unique_lock<std::mutex> lock(lock_);
    while (!exiting_) {
      const Clock::time_point now = Clock::now();
      if (now >= udpDue) {
        Send(proto::kTransportUdp);
        udpDue = Clock::now() + std::chrono::milliseconds(udpPause_);
      }
      if (now >= multicastDue) {
        Send(proto::kTransportMulticast);
        multicastDue = Clock::now() + std::chrono::milliseconds(kMulticastPauseMs);
      }
      // The program's end is looked for at least every 100 ms.
      const Clock::time_point next = std::min({udpDue, multicastDue, Clock::now() + std::chrono::milliseconds(100)});
      // Waiting releases the lock, which is when Add and Remove get their turn.
      wake_.wait_until(lock, next);
    }
  }

 private:
  static constexpr DWORD kMulticastPauseMs = 300000;

  // The caller must hold lock_. Send results are ignored, so a failed keep-alive simply waits for
  // the next round.
  void Send(uint8_t transport) {
    for (int w = 0; w < count_; ++w) {
      const std::optional<TKeepAliveTarget>& t = targets_[w];
      if (!t || t->transport != transport) continue;
      uint8_t bytes[proto::kStreamRequestSize];
      proto::EncodeStreamRequest(proto::MakeKeepAlive(t->session, t->channel), bytes);
      sendto(t->socket, reinterpret_cast<const char*>(bytes), sizeof bytes, 0,
             reinterpret_cast<const sockaddr*>(&t->peer), sizeof t->peer);
    }
  }

  const int count_;
  const DWORD udpPause_;
  const std::atomic<bool>& exiting_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<TKeepAliveTarget> targets_[kWindowSlots];
};

// Never destroyed: the thread may still be in its last wait when the program ends.
TKeepAlives* g_keepAlives = nullptr;

}  // namespace

void StartKeepAlives(int windowCount, const std::atomic<bool>& exiting) {
  // A second start is ignored, so there is one thread and one table.
  if (g_keepAlives) return;
  // The tests may shorten the unicast streams' 5 s pause.
  g_keepAlives = new TKeepAlives(windowCount, SeamMilliseconds("KX_KEEPALIVE_MS", 5000), exiting);
  std::thread([k = g_keepAlives] { k->Run(); }).detach();
}

void AddKeepAlive(int w, const TKeepAliveTarget& target) {
  if (g_keepAlives) g_keepAlives->Add(w, target);
}

void RemoveKeepAlive(int w) {
  if (g_keepAlives) g_keepAlives->Remove(w);
}
