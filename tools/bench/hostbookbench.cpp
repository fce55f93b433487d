// How long loading and saving a large host book takes, listing its hosts,
// and how long the live-view counter of the book's last channel, counted up
// and down as connects and disconnects count it, holds the caller (its
// lookup, and handing the book to the saver), and how soon the saver has the
// last count in the file, and what a read of the book broken beside its
// whole copy costs. Prints one line per figure and book size.
// Usage: hostbookbench [HOSTS ...] (default 2000 20000).
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "recorder/hostbook/bookdoc.h"
#include "recorder/hostbook/hostbook.h"
#include "tools/bench/figure.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string BookFile(int hosts) {
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  const std::string path = std::string(folder) + "kx-hostbookbench-" + std::to_string(GetCurrentProcessId()) + ".xml";
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HostBook Name=\"Site\" DisconnectTime=\"0\">\r\n";
  for (int i = 0; i < hosts; ++i) {
    out << "  <Host Name=\"Host" << i << "\" IP=\"10.0." << i / 250 << "." << i % 250 + 1
        << "\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"1\" map=\"True\" CoordinateX=\"0\" CoordinateY=\"0\">\r\n"
        << "    <channel Name=\"Door\" ChannelState=\"1\" CirclePlay=\"0\" MonitorState=\"0\" AlarmRecord=\"0\" "
           "AlarmRecordTime=\"30\" CoordinateX=\"0\" CoordinateY=\"0\"/>\r\n  </Host>\r\n";
  }
  out << "</HostBook>\r\n";
  return path;
}

// The process's working set (the memory it has touched and holds) and its peak.
struct Touched {
  double now = 0, peak = 0;
};
Touched TouchedNow() {
  PROCESS_MEMORY_COUNTERS mem{};
  mem.cb = sizeof mem;
  GetProcessMemoryInfo(GetCurrentProcess(), &mem, sizeof mem);
  return {mem.WorkingSetSize / 1048576.0, mem.PeakWorkingSetSize / 1048576.0};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {2000, 20000};
  for (int hosts : sizes) {
    const std::string path = BookFile(hosts);
    WIN32_FILE_ATTRIBUTE_DATA file{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &file);
    TBookDocument doc;
    const Touched before = TouchedNow();
    auto t0 = Clock::now();
    if (!doc.LoadFromFile(path)) {
      std::printf("hosts=%d load failed: %s\n", hosts, doc.LastError().c_str());
      return 1;
    }
    const double loadMs = MsSince(t0);
    const Touched loaded = TouchedNow();
    // Memory a freed smaller book left to the heap is taken again first: the
    // figures of the second book are the growth beyond the first's.
    std::printf("  %d hosts, file %.1f MB; memory touched by the load: %.1f MB held after it, peak %.1f MB above "
                "the peak before (no target)\n",
                hosts, file.nFileSizeLow / 1048576.0, loaded.now - before.now,
                loaded.peak > before.peak ? loaded.peak - before.peak : 0.0);
    const TBookNode root = doc.DocumentElement();
    t0 = Clock::now();
    size_t listed = 0;
    for (const TBookNode& host : root.Children()) listed += host.Attribute("Name").empty() ? 0 : 1;
    const double walkMs = MsSince(t0);
    // The last host's counter, up and down, as a connect and a disconnect make it.
    constexpr int kCounts = 20;
    THostBook book(doc);
    const std::string last = "Host" + std::to_string(hosts - 1);
    t0 = Clock::now();
    int counted = 0;
    for (int i = 0; i < kCounts; ++i) counted += book.AddMonitorState(last, "Door", "0", 0, i % 2 ? -1 : +1) ? 1 : 0;
    const double countMs = MsSince(t0) / kCounts;
    t0 = Clock::now();
    book.Flush();
    const double flushMs = MsSince(t0);
    t0 = Clock::now();
    for (int i = 0; i < kCounts; ++i) doc.SaveToFile();
    const double saveMs = MsSince(t0) / kCounts;
    // The same while another program keeps reading the book (as the alarm
    // centre or a test polling the counters does).
    std::atomic<bool> reading{true};
    std::thread reader([&] {
      std::vector<char> buf(65536);
      while (reading) {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE) continue;
        DWORD got = 0;
        while (ReadFile(f, buf.data(), DWORD(buf.size()), &got, nullptr) && got > 0) {
        }
        CloseHandle(f);
      }
    });
    t0 = Clock::now();
    int countedRead = 0;
    for (int i = 0; i < kCounts; ++i) countedRead += book.AddMonitorState(last, "Door", "0", 0, i % 2 ? -1 : +1) ? 1 : 0;
    const double countReadMs = MsSince(t0) / kCounts;
    book.Flush();
    reading = false;
    reader.join();
    // The load's target (under 1 s at 20,000 hosts) is Korvex's start with
    // the book, which scripts/bench-hostbook.sh times; here the document
    // alone. A save stays under 300 ms at 20,000 hosts.
    const std::string at = "  " + std::to_string(hosts) + " hosts, ";
    std::printf("%sload of the document alone: %.0f ms (no target; Korvex's start with it is timed apart)\n",
                at.c_str(), loadMs);
    if (hosts == 20000) {
        benchmark::Figure((at.substr(2) + "save").c_str(), saveMs, "ms", benchmark::Bound::kUnder, 300, 0);
    } else {
        std::printf("%ssave: %.0f ms (target only at 20000)\n", at.c_str(), saveMs);
    }
    std::printf("%sthe counter update alone per connect or disconnect: %.1f ms, %d/%d counted (no target; the window "
                "Korvex holds per connect is timed apart)\n", at.c_str(), countMs, counted, kCounts);
    std::printf("%sthe same while another program reads the book: %.1f ms, %d/%d counted\n", at.c_str(), countReadMs,
                countedRead, kCounts);
    std::printf("%slast count in the file %.0f ms after it\n", at.c_str(), flushMs);
    std::printf("  %d hosts, host list walk: %.0f ms (%zu listed)\n", hosts, walkMs, listed);
    std::fflush(stdout);
    // The book broken by hand beside the whole copy a save left: what each
    // read costs the reader (the alarm centre reads it for each new recorder),
    // the first, which keeps the broken bytes, and those after it.
    std::string whole;
    {
      std::ifstream in(path, std::ios::binary);
      whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string broken = whole;
    broken.insert(broken.find("</HostBook>"), "  <Host Name=\"hand IP=\"10.9.9.9\"/>\r\n");
    std::ofstream(path + ".old", std::ios::binary) << whole;
    std::ofstream(path, std::ios::binary) << broken;
    double firstMs = 0, laterMs = 0;
    constexpr int kReads = 10;
    std::string kept;
    for (int i = 0; i <= kReads; ++i) {
      TBookDocument again;
      t0 = Clock::now();
      const bool read = again.LoadFromFile(path) && again.Rescued();
      (i ? laterMs : firstMs) += MsSince(t0);
      if (!read) std::printf("%sthe broken book was not read from its copy: %s\n", at.c_str(), again.LastError().c_str());
      kept = again.Rescue().keptAs;
    }
    std::printf("%sbroken book read from its copy: first read %.0f ms, each read after it %.0f ms (no target)\n",
                at.c_str(), firstMs, laterMs / kReads);
    if (!kept.empty()) DeleteFileA(kept.c_str());
    DeleteFileA((path + ".old").c_str());
    DeleteFileA(path.c_str());
  }
  return benchmark::Missed() ? 3 : 0;
}
