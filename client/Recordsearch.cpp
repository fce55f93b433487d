#include "client/Recordsearch.h"

#include <algorithm>
#include <map>
#include <thread>

#include "client/Adminsession.h"
#include "client/Sessionwork.h"
#include "client/Shell.h"

using namespace korvex;

namespace {

// A search whose reply is still due, by its number.
struct PendingSearch {
  TRecordSearch* owner = nullptr;
  RecordSearchRules rules;
  // The session the request went out on, held weakly: a session that ended
  // and one opened after it at the same address are not taken for one.
  bool sent = false;
  std::weak_ptr<TSessionSocket> session;
  std::function<void(bool, std::vector<RECORDINFO>&)> done;
};
std::map<uint32_t, PendingSearch> g_searches;
uint32_t g_lastSearch = 0;

// Reads one whole reply from the socket: large reads into one buffer under one
// deadline for the reply, scaled to the rows it announces.
void ReadSearchReply(SOCKET s, TSearchReply* reply) {
  const int wait = RecorderWaitMs();
  const RecorderDeadline first(wait);
  uint8_t head[kSearchHeaderSize + kSearchCountSize];
  if (!RecvAllBy(s, head, static_cast<int>(kSearchHeaderSize), first)) return;
  if (!IsSearchReply(head)) {
    reply->status = TSearchReply::WrongReply;
    return;
  }
  if (!RecvAllBy(s, head + kSearchHeaderSize, static_cast<int>(kSearchCountSize), first)) return;
  // A 16-bit count: at most 65535 rows of 37 bytes, about 2.4 MB.
  const uint16_t rows = static_cast<uint16_t>(head[kSearchHeaderSize] << 8 | head[kSearchHeaderSize + 1]);
  std::vector<uint8_t> body(SearchRecordsSize(rows));
  const int spent = wait - first.LeftMs();
  const RecorderDeadline whole(std::max(0, SearchReplyWaitMs(wait, rows) - spent));
  if (!body.empty() && !RecvAllBy(s, body.data(), static_cast<int>(body.size()), whole)) return;
  reply->records.resize(rows);
  for (size_t i = 0; i < rows; ++i)
    DecodeRecordInfo(body.data() + i * kRecordInfoSize, kRecordInfoSize, &reply->records[i]);
  reply->status = TSearchReply::Complete;
}

void SearchWorker(std::unique_ptr<TSessionResult> r, std::shared_ptr<TSessionSocket> session,
                  std::shared_ptr<TReplyTurn> turn, HWND to) {
  auto reply = std::make_shared<TSearchReply>();
  turn->WaitForPrevious();
  ReadSearchReply(session->Get(), reply.get());
  // The next reader may go on before the result is posted.
  turn->Finish();
  r->search = std::move(reply);
  PostSessionResult(to, std::move(r));
}

std::unique_ptr<TSessionResult> SearchResult(uint32_t number) {
  auto r = std::make_unique<TSessionResult>();
  r->work = TSessionWork::Search;
  r->slot = kAdminAttemptSlot;
  r->attempt = number;
  return r;
}

}  // namespace

int SearchReplyWaitMs(int recorderWaitMs, uint16_t rows) {
  return recorderWaitMs + static_cast<int>(static_cast<int64_t>(rows) * recorderWaitMs / 8000);
}

TRecordSearch::~TRecordSearch() { Abandon(); }

void TRecordSearch::Abandon() {
  if (attempt_) g_searches.erase(attempt_);
  attempt_ = 0;
}

bool TRecordSearch::Start(const SearchQuery& query, const RecordSearchRules& rules,
                          std::function<void(bool, std::vector<RECORDINFO>&)> done) {
  if (attempt_ || !MainWindowForm()) return false;
  if (++g_lastSearch == 0) ++g_lastSearch;
  attempt_ = g_lastSearch;
  PendingSearch& p = g_searches[attempt_];
  p.owner = this;
  p.rules = rules;
  p.done = std::move(done);

  if (rules.reportsOffFirst) StopStatusReport();
  TRemoteHost& host = RemoteHost;
  const std::vector<uint8_t> request = BuildSearchRequest(query);
  const std::shared_ptr<TSessionSocket> session = host.Session();
  if (!session || !host.SendAll(request.data(), static_cast<int>(request.size()))) {
    // Nothing to read: the failure is told when the result comes back, as
    // for any other search.
    std::unique_ptr<TSessionResult> r = SearchResult(attempt_);
    r->search = std::make_shared<TSearchReply>();
    PostSessionResult(MainWindowHandle(), std::move(r));
    return true;
  }
  p.sent = true;
  p.session = session;
  std::thread(SearchWorker, SearchResult(attempt_), session, host.HandReplyToWorker(), MainWindowHandle()).detach();
  return true;
}

bool SearchAwaited(uint32_t number) { return number != 0 && g_searches.count(number) != 0; }

void SearchReplyArrived(TSessionResult& r) {
  auto it = g_searches.find(r.attempt);
  if (!r.search || !MainWindowForm()) return;
  const uint32_t number = r.attempt;
  const PendingSearch p = it->second;
  TRemoteHost& host = RemoteHost;
  TSearchReply& reply = *r.search;
  bool ok = false;
  if (!p.sent) {
    // The session was closed before the request: the wrong-reply path.
    ShowAdminFailure("IDM_M48");
    AdminLogout();
  } else if (!host.Connected() || host.Session() != p.session.lock()) {
    // The session ended while the reply came; whatever ended it told so.
  } else if (reply.status == TSearchReply::Complete) {
    ok = true;
  } else if (reply.status == TSearchReply::WrongReply) {
    ShowAdminFailure("IDM_M48");
    if (p.rules.wrongReplyEndsSession) AdminLogout();
  } else {
    // Cut short or silent: the rest of the reply would be read as the answer
    // to the next command.
    host.Lost();
    ShowAdminFailure("IDM_M48");
    AdminLogout();
  }
  if (!ok) reply.records.clear();
  // The box above let other messages in: the dialog may have gone meanwhile.
  it = g_searches.find(number);
  if (it == g_searches.end()) return;
  it->second.owner->attempt_ = 0;
  const std::function<void(bool, std::vector<RECORDINFO>&)> done = std::move(it->second.done);
  g_searches.erase(it);
  if (done) done(ok, reply.records);
}
