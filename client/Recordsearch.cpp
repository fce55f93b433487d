#include "client/Recordsearch.h"

#include "client/Adminsession.h"
#include "client/Main.h"

using namespace korvex;

bool RunRecordSearch(const SearchQuery& query, std::vector<RECORDINFO>* records, const RecordSearchRules& rules) {
  records->clear();
  if (rules.reportsOffFirst) MainForm->StopStatusReport();
  TRemoteHost& host = MainForm->RemoteHost;
  const std::vector<uint8_t> request = BuildSearchRequest(query);
  host.SendAll(request.data(), static_cast<int>(request.size()));

  // Up to 65535 rows, read one by one: the whole answer has one deadline.
  const RecorderDeadline deadline;
  uint8_t header[kSearchHeaderSize] = {};
  const bool answered = host.RecvAll(header, sizeof header, deadline);
  if (!answered || !IsSearchReply(header)) {
    ShowAdminFailure("IDM_M48");
    if (!answered || rules.wrongReplyEndsSession) AdminLogout();
    return false;
  }
  uint8_t count[kSearchCountSize] = {};
  bool complete = host.RecvAll(count, sizeof count, deadline);
  const uint16_t n = static_cast<uint16_t>(count[0] << 8 | count[1]);
  for (uint16_t i = 0; complete && i < n; ++i) {
    uint8_t raw[kRecordInfoSize];
    RECORDINFO r;
    complete = host.RecvAll(raw, sizeof raw, deadline) && DecodeRecordInfo(raw, sizeof raw, &r);
    if (complete) records->push_back(r);
  }
  if (!complete) {
    // A reply cut short leaves the session out of step: nothing of it is listed.
    records->clear();
    ShowAdminFailure("IDM_M48");
    AdminLogout();
    return false;
  }
  return true;
}
