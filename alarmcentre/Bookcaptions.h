// The recorders' names from the host book Korvex.xml beside Sentova, for the
// recorder list's captions. A book of thousands of hosts takes a good part of
// a second to read: it is read by a thread of its own, once, and again only
// when the file's time or size changes, never on the window thread and never
// once per new row.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "base/docfile.h"

class BookCaptions {
 public:
  // `window` is posted `message` each time a reading of the book ends.
  BookCaptions(const std::string& path, HWND window, UINT message);
  ~BookCaptions();
  BookCaptions(const BookCaptions&) = delete;
  BookCaptions& operator=(const BookCaptions&) = delete;

  // Looks at the file (its time and size) again, and has it read again when
  // it changed since it was read.
  void Check();
  // The row's caption by the book as it was when last read: "Name(address)"
  // for the last host with that address and a name, else the bare address.
  // False while the file as Check last saw it is still to be read: the
  // caption is then from the book read before, if any.
  bool Caption(const std::string& address, std::string* caption);
  // True once for each broken content of the book that a reading took the
  // copy beside it for; *rescue then says what was kept and read.
  bool TakeRescue(base::DocumentRescue* rescue);

 private:
  struct Version {
    bool exists = false;
    FILETIME written{};
    uint64_t size = 0;
    bool operator==(const Version& o) const {
      return exists == o.exists && size == o.size && written.dwLowDateTime == o.written.dwLowDateTime &&
             written.dwHighDateTime == o.written.dwHighDateTime;
    }
  };
  Version Look() const;
  void Run();

  std::string path_;
  HWND window_;
  UINT message_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool read_ = false;    // a book was read (or found missing) at least once
  Version seen_;         // the file as last looked at
  Version wanted_;       // the file as last looked at, to be read
  bool asked_ = false;   // wanted_ waits for the thread
  Version loaded_;       // the file as the names were read from
  std::unordered_map<std::string, std::string> names_;   // address -> name
  bool rescued_ = false;          // rescue_ is still to be told
  base::DocumentRescue rescue_;
  std::thread thread_;
};
