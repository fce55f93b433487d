// The simulated recorder's own list of its recordings, for tests that compare
// downloaded files with the recorded ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recorder/records/search.h"
#include "tests/support/recsim.h"

namespace korvextest {

// One recorded file as the recorder lists it.
struct Recording {
  uint32_t tag = 0;
  int channel = 0, type = 0, disk = 0;
  uint32_t size = 0;
  proto::DVRTIME start, end;
  std::string path;  // Windows path of the recorder's file
};

// The list of the control command `recordings`, in the recorder's order.
std::vector<Recording> Recordings(testsupport::Recsim& rec);
// The tests run the recorder with audio 1, quality 2, full frame rate, PAL
// and D1: the record a search lists for a recording, and the name its
// download gets.
korvex::RECORDINFO RecordOf(const Recording& r);
std::string DownloadName(const Recording& r);

}  // namespace korvextest
