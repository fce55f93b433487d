// The local event log as the log viewer shows it: the count of a kind and
// its lines, newest first, each cut into number, time stamp and text.
// Portable: the caller hands in the values read from LocalLog.ini.
#pragma once
#include <functional>
#include <string>
#include <vector>

// The most lines a kind of the log holds (the writer trims past it).
constexpr int kLocalLogRowsMax = 1000;

// The count from the "Total" value as read (blanks around it allowed): 0
// when it is missing or not a decimal number, and held to 0..1000, so an
// edited file cannot make the viewer read and list more than the log keeps.
int LocalLogCount(const std::string& totalText);

struct TLocalLogRow {
  std::string Number;   // 1 is the newest line
  std::string Time;     // the first 19 characters of the value
  std::string Text;     // from the 21st character on
};

// Row i (from 1) is the value of key "log" + (count - i); value gives "" for
// a key the file lacks. The stamp is cut by position, not at the "/".
std::vector<TLocalLogRow> LocalLogRows(int count, const std::function<std::string(const std::string& key)>& value);
