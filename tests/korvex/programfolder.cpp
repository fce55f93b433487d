#include "tests/korvex/programfolder.h"

#include <cstdio>

#include "tests/driver/guidriver.h"
#include "tests/support/programfolder.h"

namespace korvextest {

namespace {

bool EndLeftOverKorvex() {
  if (const int left = guidriver::KillProcessesNamed("Korvex.exe"))
    std::fprintf(stderr, "ended %d Korvex left running by an earlier test\n", left);
  return true;
}

}  // namespace

// The base is made after the left-over copy is gone: its copy of Korvex.exe
// would otherwise meet a running file.
ProgramFolder::ProgramFolder() : testsupport::ProgramFolder((EndLeftOverKorvex(), "Korvex.exe"), "korvex") {}

std::string English(const char* id) { return testsupport::EnglishText("Korvex", id); }

}  // namespace korvextest
