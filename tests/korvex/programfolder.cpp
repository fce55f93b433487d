#include "tests/korvex/programfolder.h"

#include "tests/support/programfolder.h"

namespace korvextest {

std::string English(const char* id) { return testsupport::EnglishText("Korvex", id); }

}  // namespace korvextest
