#include "tests/korvex/recordings.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tests/korvex/recorderprocess.h"

namespace korvextest {

namespace {

proto::DVRTIME ParseTime(const std::string& s) {
  proto::DVRTIME t;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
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

std::vector<Recording> Recordings(int controlPort) {
  std::vector<Recording> out;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(controlPort));
  DWORD ms = 30000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  std::vector<std::string> lines;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    send(s, "recordings\n", 11, 0);
    std::string line;
    size_t want = 1;
    char ch;
    while (lines.size() < want && recv(s, &ch, 1, 0) == 1) {
      if (ch != '\n') {
        line += ch;
        continue;
      }
      if (lines.empty()) want = 1 + static_cast<size_t>(std::atoi(line.c_str() + 3));
      lines.push_back(line);
      line.clear();
    }
  }
  closesocket(s);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string l = " " + lines[i];
    Recording r;
    r.tag = static_cast<uint32_t>(std::strtoul(Field(l, "tag").c_str(), nullptr, 16));
    r.channel = std::atoi(Field(l, "channel").c_str());
    r.type = std::atoi(Field(l, "type").c_str());
    r.disk = std::atoi(Field(l, "disk").c_str());
    r.size = static_cast<uint32_t>(std::strtoul(Field(l, "size").c_str(), nullptr, 10));
    r.start = ParseTime(Field(l, "start"));
    r.end = ParseTime(Field(l, "end"));
    r.path = Dos(l.substr(l.find(" path=") + 6));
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
  std::snprintf(s, sizeof s, "%04d%02d%02d-%02d%02d%02d-%02d%02d%02d%02d.mp4", r.start.year, r.start.month,
                r.start.day, r.start.hour, r.start.minute, r.start.second, r.channel, r.type, 2, 1);
  return s;
}

int ControlPort(Recorder& rec) { return std::atoi(Field(" " + rec.Control("port"), "control").c_str()); }

}  // namespace korvextest
