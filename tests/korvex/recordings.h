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

// What a stream file (header, then frames) holds behind its header, frame by
// frame, up to the first frame that is not whole.
struct StreamFileFrames {
  int frames = 0, keys = 0;
  uint64_t bytes = 0;  // of the whole frames, headers included
  long long firstTime = -1, lastTime = -1;  // seconds since 2000 of the frames that carry one
};
StreamFileFrames FramesOf(const std::string& file);

}  // namespace korvextest
