// The record search exchange on the administrator session (0x100A / 0x1258,
// reply 0x100B). The request goes out on the GUI thread; the reply, up to
// 65535 rows, is read by a worker, so the windows stay live meanwhile, and
// comes back to the GUI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "recorder/records/search.h"

struct TSessionResult;

// How the searching dialog treats the session around its search.
struct RecordSearchRules {
  // Status reports off before the search (they stay off until the dialog
  // closes); a dialog that switches them off when it activates says false.
  bool reportsOffFirst = true;
  // A reply with another command ends the administrator session.
  bool wrongReplyEndsSession = true;
};

// What the worker read; filled on the worker, read on the GUI thread.
struct TSearchReply {
  enum Status { Complete, WrongReply, Broken } status = Broken;
  std::vector<korvex::RECORDINFO> records;
};

// How long a whole reply may take once its count is known: the recorder wait
// for the header and count, and per announced row an allowance in the same
// proportion (1 ms a row with the 8 s wait).
int SearchReplyWaitMs(int recorderWaitMs, uint16_t rows);

// One search of a dialog. The dialog's callback runs on the GUI thread once
// the reply is in, with the records in reply order, or none after a failure
// (the box is shown and the session ended as the rules say; a reply cut short
// or a silent recorder loses the session). The callback never runs after
// Abandon or the end of this object.
class TRecordSearch {
 public:
  TRecordSearch() = default;
  TRecordSearch(const TRecordSearch&) = delete;
  TRecordSearch& operator=(const TRecordSearch&) = delete;
  ~TRecordSearch();

  // False (nothing sent) while this search still runs.
  bool Start(const korvex::SearchQuery& query, const RecordSearchRules& rules,
             std::function<void(bool ok, std::vector<korvex::RECORDINFO>& records)> done);
  bool Running() const { return attempt_ != 0; }
  // The result is dropped. The worker still reads the rest of the reply, so
  // the session stays in step for the next exchange.
  void Abandon();

 private:
  friend void SearchReplyArrived(TSessionResult& r);
  uint32_t attempt_ = 0;
};

// The search numbered so is still due: its result is wanted.
bool SearchAwaited(uint32_t number);
// The main window's part of WM_SESSION_RESULT for a search.
void SearchReplyArrived(TSessionResult& r);
