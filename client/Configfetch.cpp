#include "client/Configfetch.h"

#include <memory>
#include <thread>
#include <utility>

#include "client/Adminsession.h"
#include "client/Sessionwork.h"
#include "client/Shell.h"
#include "recorder/config/clock_exchange.h"
#include "recorder/config/config_exchange.h"
#include "recorder/net/netwait.h"
#include "recorder/proto/cmdheader.h"

namespace {

// The fetch still due, by its number; 0 when none is.
uint32_t g_fetch = 0;
uint32_t g_lastFetch = 0;
std::function<void(TConfigFetch&)> g_done;
// The session the requests went out on, held weakly: one opened later at the
// same address is not taken for it.
std::weak_ptr<TSessionSocket> g_session;

// Each part of a reply waits the recorder wait, as the exchanges on the
// window thread do; a read that fails marks the fetch cut.
class Reader {
 public:
  Reader(SOCKET s, TConfigFetch* f) : s_(s), f_(f) {}
  bool Read(uint8_t* p, size_t n, const RecorderDeadline& deadline) {
    if (f_->cut) return false;
    if (!RecvAllBy(s_, p, static_cast<int>(n), deadline)) f_->cut = true;
    return !f_->cut;
  }
  uint16_t ReplyCode() {
    uint8_t h[proto::kCmdHeaderSize];
    return Read(h, sizeof h, RecorderDeadline()) ? proto::CommandCodeOf(h) : 0;
  }

 private:
  SOCKET s_;
  TConfigFetch* f_;
};

void ReadReplies(SOCKET s, TConfigFetch* f) {
  Reader in(s, f);
  if (in.ReplyCode() != korvex::kCmdSysConfigReply) return;
  // The body, and a long one's tail that is read only to be dropped, are one reply.
  const RecorderDeadline body;
  f->sysRead = korvex::ReadSysConfigReplyBody(
      [&](uint8_t* p, size_t n) { return in.Read(p, n, body); }, &f->channels, &f->sys);
  if (!f->sysRead) return;
  if (f->withRecord) {
    if (in.ReplyCode() != korvex::kCmdRecConfigReply) return;
    uint8_t rec[korvex::kRecConfigSize];
    f->recRead = in.Read(rec, sizeof rec, RecorderDeadline()) && korvex::DecodeRecConfig(rec, sizeof rec, &f->rec);
    if (!f->recRead) return;
  }
  if (f->withClock) {
    f->clockRead = korvex::ReadTimeReply([&](uint8_t* p, size_t n) { return in.Read(p, n, RecorderDeadline()); },
                                         &f->dateHalf, &f->timeHalf);
  }
}

void FetchWorker(std::unique_ptr<TSessionResult> r, std::shared_ptr<TSessionSocket> session,
                 std::shared_ptr<TReplyTurn> turn, HWND to) {
  turn->WaitForPrevious();
  ReadReplies(session->Get(), r->config.get());
  // The next reader may go on before the result is posted.
  turn->Finish();
  PostSessionResult(to, std::move(r));
}

bool SendBare(uint16_t code) {
  uint8_t h[proto::kCmdHeaderSize];
  proto::EncodeBareCommand(code, h);
  return RemoteHost.SendAll(h, static_cast<int>(sizeof h));
}

}  // namespace

bool FetchConfig(bool withRecord, bool withClock, std::function<void(TConfigFetch&)> done) {
  if (g_fetch || !MainWindowForm()) return false;
  if (++g_lastFetch == 0) ++g_lastFetch;
  g_fetch = g_lastFetch;
  g_done = std::move(done);
  // Until a fetch succeeds the record is no one's: a dialog must never show,
  // nor Apply write back, what an earlier fetch left.
  g_sysconfig.marker = 0;
  auto r = std::make_unique<TSessionResult>();
  r->work = TSessionWork::Config;
  r->slot = kAdminAttemptSlot;
  r->attempt = g_fetch;
  r->config = std::make_shared<TConfigFetch>();
  r->config->withRecord = withRecord;
  r->config->withClock = withClock;
  const std::shared_ptr<TSessionSocket> session = RemoteHost.Session();
  // Every request goes out before anything else can be sent on the session,
  // so that the replies the worker reads are these, in this order.
  const bool sent = session && SendBare(korvex::kCmdGetSysConfig) &&
                    (!withRecord || SendBare(korvex::kCmdGetRecConfig)) &&
                    (!withClock || SendBare(korvex::kCmdGetTime));
  if (!sent) {
    PostSessionResult(MainWindowHandle(), std::move(r));
    return true;
  }
  g_session = session;
  r->config->sent = true;
  std::thread(FetchWorker, std::move(r), session, RemoteHost.HandReplyToWorker(), MainWindowHandle()).detach();
  return true;
}

bool ConfigFetchAwaited(uint32_t number) { return number != 0 && number == g_fetch; }

void ConfigFetchArrived(TSessionResult& r) {
  if (!r.config || r.attempt != g_fetch) return;
  g_fetch = 0;
  const std::function<void(TConfigFetch&)> done = std::move(g_done);
  g_done = nullptr;
  TConfigFetch& f = *r.config;
  const std::shared_ptr<TSessionSocket> session = g_session.lock();
  g_session.reset();
  if (f.sent && (!RemoteHost.Connected() || !session || RemoteHost.Session() != session)) {
    f.sessionGone = true;
  } else if (f.cut) {
    // The rest of a reply would be read as the answer to the next command.
    RemoteHost.Lost();
  }
  if (f.sysRead && !f.sessionGone) {
    RecorderChannels = f.channels;
    g_sysconfig = f.sys;
    if (f.recRead) g_recconfig = f.rec;
  }
  if (done) done(f);
}
