// Korvex's local event log "LocalLog.ini" in the program's folder: alarm and
// run-time entries, each kind in a section of its own with its count
// beside it. An entry is "<time stamp>/<text>", the stamp always 19
// characters, so the log viewer finds the text from the 21st character on.
#pragma once
#include "base/win.h"

#include <string>

enum TLocalLogKind { llRuntime = 0, llAlarm = 1 };

// Most entries a kind holds; past it the oldest go and kLocalLogKept stay.
constexpr int kLocalLogMax = 1000;
constexpr int kLocalLogKept = 800;

// What a new log file holds.
extern const char kLocalLogCreationText[];

// "LocalLog.ini" in the program's folder.
std::string LocalLogPath();

// "yyyy-mm-dd hh:mm:ss".
std::string LocalLogStamp(const SYSTEMTIME& t);

enum class TLocalLogCreate { Exists, Created, Failed };
// Creates the file with its empty sections unless a file of that name exists.
TLocalLogCreate CreateLocalLogAt(const std::string& path);
// At start-up: the program folder's log; false when it can be neither found
// nor created (the program tells the operator and goes on without it).
bool CreateLocalLog();

// Appends text as the newest entry of its kind (llAlarm or llRuntime; any
// other kind writes nothing), stamped with the local time. Line breaks in
// text become blanks. false when nothing was written.
bool AppendLocalLogAt(const std::string& path, const std::string& text, int kind);
void AppendLocalLog(std::string text, int kind);
