// The record search exchange on the administrator session (0x100A / 0x1258,
// reply 0x100B). Runs on the GUI thread; status reports are switched off
// first and stay off until the searching dialog closes (StartStatusReport).
#pragma once
#include <vector>

#include "recorder/records/search.h"

// True with the records in reply order. On a wrong reply the message box is
// shown and the administrator session is ended; a reply cut short is a
// failure too (the session is ended, no record is listed).
bool RunRecordSearch(const korvex::SearchQuery& query, std::vector<korvex::RECORDINFO>* records);
