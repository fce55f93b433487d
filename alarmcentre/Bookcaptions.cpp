/*
 * Names are read on a separate thread while the window keeps asking for captions. Check compares
 * the file's time and size with the last reading and, when they differ, sets asked_; Run wakes,
 * fills a fresh map with the mutex released, swaps it in and posts the window its message. The
 * mutex guards the state the two threads share, so Caption waits at most for a swap and not for a
 * reading.
 */
#include "alarmcentre/Bookcaptions.h"

#include <utility>

#include "alarmcentre/core/recorder_caption.h"
#include "recorder/hostbook/bookdoc.h"

BookCaptions::BookCaptions(const std::string& path, HWND window, UINT message)
    : path_(path), window_(window), message_(message) {
  thread_ = std::thread([this] { Run(); });
  Check();
}

BookCaptions::~BookCaptions() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so the thread cannot miss it between testing its condition and going to
    // sleep. A reading under way still ends before join returns.
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

BookCaptions::Version BookCaptions::Look() const {
  Version v;
  WIN32_FILE_ATTRIBUTE_DATA a{};
  v.exists = GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &a) != 0 &&
             !(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  if (v.exists) {
    v.written = a.ftLastWriteTime;
    v.size = (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  }
  return v;
}

void BookCaptions::Check() {
  const Version v = Look();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_ = v;
    // A fresh loaded_ equals the version of a missing file; without read_ the first look at a
    // missing book would return here and Caption would stay false.
    if (read_ && v == loaded_) return;
    if (!v.exists) {
      // No book: bare addresses, nothing to read.
      names_.clear();
      loaded_ = wanted_ = v;
      read_ = true;
      asked_ = false;
      return;
    }
    if (asked_ && v == wanted_) return;
    wanted_ = v;
    asked_ = true;
  }
  wake_.notify_all();
}

bool BookCaptions::Caption(const std::string& address, std::string* caption) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto named = names_.find(address);
  *caption = named == names_.end() ? address : sentova::RecorderCaption(named->second, address);
  return read_ && seen_ == loaded_;
}

bool BookCaptions::TakeRescue(base::DocumentRescue* rescue) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!rescued_) return false;
  rescued_ = false;
  *rescue = std::move(rescue_);
  return true;
}

void BookCaptions::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || asked_; });
    if (quit_) return;
    // Copied before the reading, so a change made during it still differs from loaded_ at the next
    // Check.
    const Version v = wanted_;
    asked_ = false;
    lock.unlock();
    std::unordered_map<std::string, std::string> names;
    bool rescued = false;
    base::DocumentRescue rescue;
    try {
      // A book that cannot be read names nobody: the rows show bare addresses.
      TBookDocument doc;
      const bool loaded = doc.LoadFromFile(path_);
      if (hostbook::FirstTellOfRescue(doc)) {
        rescued = true;
        rescue = doc.Rescue();
      }
      if (loaded && doc.DocumentElement()) {
        for (const TBookNode& host : doc.DocumentElement().Children()) {
          // Several hosts with one address: the last one names it.
          if (host.HasAttribute("IP") && host.HasAttribute("Name"))
            names[host.Attribute("IP")] = host.Attribute("Name");
        }
      }
    } catch (...) {
      names.clear();
    }
    lock.lock();
    // A newer look at the file asked for another reading meanwhile: this
    // one is kept only until that one ends.
    names_ = std::move(names);
    if (rescued) {
      rescued_ = true;
      rescue_ = std::move(rescue);
    }
    loaded_ = v;
    read_ = true;
    // Posted, not sent: the thread holds the mutex here and must not wait for a window thread that
    // may want it.
    PostMessageA(window_, message_, 0, 0);
  }
}
