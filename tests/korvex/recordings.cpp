/*
 * Turns the simulated recorder's text list of recordings into structures, and derives from each
 * what a test expects to meet elsewhere: the search record and the download's file name.
 * Separately, it walks the frames of a stream file's contents and sums them up, so that a
 * downloaded file can be compared with the recorded one.
 */
#include "tests/korvex/recordings.h"

#include <cstdio>
#include <cstdlib>

#include "media/common/framereader.h"
#include "recorder/records/streamfileheader.h"

namespace korvextest {

namespace {

proto::DVRTIME ParseTime(const std::string& s) {
  proto::DVRTIME t;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  // Fields that cannot be read stay 0, so an empty or broken text gives a time of zeros, not an
  // error.
  std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &se);
  t.year = static_cast<uint16_t>(y);
  t.month = static_cast<uint8_t>(mo);
  t.day = static_cast<uint8_t>(d);
  t.hour = static_cast<uint8_t>(h);
  t.minute = static_cast<uint8_t>(mi);
  t.second = static_cast<uint8_t>(se);
  return t;
}

}  // namespace

std::vector<Recording> Recordings(testsupport::Recsim& rec) {
  std::vector<Recording> out;
  // The recorder answers once every recording is written.
  const std::vector<std::string> lines = rec.ControlList("recordings", 25000);
  for (const std::string& line : lines) {
    // The space in front lets the first key of the line be found with a leading blank like the
    // others.
    const std::string l = " " + line;
    Recording r;
    r.tag = static_cast<uint32_t>(std::strtoul(testsupport::Field(l, "tag").c_str(), nullptr, 16));
    r.channel = std::atoi(testsupport::Field(l, "channel").c_str());
    r.type = std::atoi(testsupport::Field(l, "type").c_str());
    r.disk = std::atoi(testsupport::Field(l, "disk").c_str());
    r.size = static_cast<uint32_t>(std::strtoul(testsupport::Field(l, "size").c_str(), nullptr, 10));
    r.start = ParseTime(testsupport::Field(l, "start"));
    r.end = ParseTime(testsupport::Field(l, "end"));
    // The path is taken up to the end of the line, so it may contain spaces but must be the last
    // field.
    r.path = testsupport::WinePath(l.substr(l.find(" path=") + 6));
    out.push_back(r);
  }
  return out;
}

korvex::RECORDINFO RecordOf(const Recording& r) {
  korvex::RECORDINFO i;
  i.file_tag = r.tag;
  i.hard_disk = static_cast<uint32_t>(r.disk);
  i.channel = static_cast<uint8_t>(r.channel);
  i.audio = 1;
  i.record_type = static_cast<uint16_t>(r.type);
  i.quality = 2;
  i.start = r.start;
  i.end = r.end;
  i.file_size = r.size;
  return i;
}

std::string DownloadName(const Recording& r) {
  char s[64];
  // A type 1 recording of channel 2 started on 2024-05-06 at 07:08:09 gives
  // "20240506-070809-02010201.mp4".
  std::snprintf(s, sizeof s, "%04d%02d%02d-%02d%02d%02d-%02d%02d%02d%02d.mp4", r.start.year, r.start.month,
                r.start.day, r.start.hour, r.start.minute, r.start.second, r.channel, r.type, 2, 1);
  return s;
}

StreamFileFrames FramesOf(const std::string& file) {
  StreamFileFrames f;
  if (file.size() < korvex::kStreamFileHeaderSize) return f;
  const auto* data = reinterpret_cast<const uint8_t*>(file.data()) + korvex::kStreamFileHeaderSize;
  media::MemorySource source(data, file.size() - korvex::kStreamFileHeaderSize);
  media::FrameReader reader(source);
  std::vector<uint8_t> payload(1 << 20);
  media::FRAME_HEADER h;
  while (reader.Next(&h, nullptr, payload.data(), payload.size()) == media::FrameReader::kFrame) {
    ++f.frames;
    if (h.type == media::kFrameKey) ++f.keys;
    f.bytes += media::kFrameHeaderSize + h.length;
    // Time 0 means that the frame carries none. Frames with times 0, 100, 0, 104 give firstTime
    // 100 and lastTime 104.
    if (h.time != 0) {
      if (f.firstTime < 0) f.firstTime = h.time;
      f.lastTime = h.time;
    }
  }
  return f;
}

}  // namespace korvextest
