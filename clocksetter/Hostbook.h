// Horiq's reading of the host book Korvex.xml beside the program. The file
// is read again whenever it is needed and patched where Horiq changes it, so
// what other programs wrote meanwhile stays. A broken book is read from the
// whole copy beside it and is not written.
#pragma once
#include <string>
#include <vector>

#include "clocksetter/Clockpass.h"

class TBookDocument;

namespace horiq {

std::string HostBookPath();
// Every recorder of the book with its plain password; false when the file
// does not load.
bool ReadHosts(std::vector<ClockHost>* hosts, std::string* why);
// The root's TimeSetInterval; 0 when missing, not a number or unreadable.
int ReadIntervalCode();
// Writes TimeSetInterval; false (nothing written) when the file does not
// load or save; why then holds the reason.
bool WriteIntervalCode(int code, std::string* why);
// Stores the passwords of the listed hosts (matched by IP, Port and Name,
// in order; hosts gone meanwhile are skipped). False when the file does not
// load; nothing is written then.
bool WritePasswords(const std::vector<ClockHost>& listed, std::string* why);
// Tells the operator, once for each broken content, that the document was
// read from the copy beside its broken file.
void TellRescue(const TBookDocument& doc);
// The operator's box for a book that does not load or save: what failed and
// why, and what was not done because of it.
void ShowHostBookError(const std::string& why, const std::string& consequenceId);

}  // namespace horiq
