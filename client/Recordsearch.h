// The record search exchange on the administrator session (0x100A / 0x1258,
// reply 0x100B). Runs on the GUI thread.
#pragma once
#include <vector>

#include "recorder/records/search.h"

// How the searching dialog treats the session around its search.
struct RecordSearchRules {
  // Status reports off before the search (they stay off until the dialog
  // closes); a dialog that switches them off when it activates says false.
  bool reportsOffFirst = true;
  // A reply with another command ends the administrator session.
  bool wrongReplyEndsSession = true;
};

// True with the records in reply order. On a wrong reply the message box is
// shown (and the session ended as the rules say); a reply cut short or a
// silent recorder loses the session (TRemoteHost::OnLost) and lists nothing.
bool RunRecordSearch(const korvex::SearchQuery& query, std::vector<korvex::RECORDINFO>* records,
                     const RecordSearchRules& rules = {});
