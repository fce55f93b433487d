// The one way the programs write a file of data (a snapshot, a clip, a
// recording, a download, a copy, a converted file): through the platform's
// own write calls, whose results are counted (never what a buffered stream
// took in), under a name of its own until it is whole, and then renamed. A
// disk that is full, or a size cap that cuts a write short, is told apart
// from other faults, so the operator can be told so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

// Why a write stopped short.
enum class WriteFault { kNone, kDiskFull, kOther };

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or empties the file (with `new_only`, fails when one is there).
    // Other programs may read it meanwhile, but not remove it.
    bool Create(const std::string& path, bool new_only = false);
    bool is_open() const;
    // Writes at `at`; the number of bytes the system took (less than n when
    // it refused the rest; fault() says why).
    size_t WriteAt(uint64_t at, const void* p, size_t n);
    // Writes at the end of what was written so far.
    size_t Append(const void* p, size_t n);
    // The file's length as the system keeps it; -1 when it cannot be asked.
    int64_t Length();
    bool Truncate(uint64_t size);
    // Asks the system to put what the file holds on the disk.
    bool Sync();
    bool Close();
    WriteFault fault() const { return fault_; }
#if defined(_WIN32)
    // The file's handle, for a writer that takes one (an engine's).
    void* handle() const { return handle_; }
#endif

private:
    WriteFault fault_ = WriteFault::kNone;
    uint64_t end_ = 0;
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// A file written under `path` + suffix and given `path` only once it is whole
// and on the disk: under its own name a file is always whole. Dropped (or
// destroyed) before Keep, the part written goes.
class WholeFile {
public:
    static constexpr const char* kDefaultSuffix = ".writing";
    WholeFile() = default;
    ~WholeFile() { Drop(); }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // `new_only`: Keep never replaces a file of that name.
    bool Create(const std::string& path, bool new_only = false, const std::string& suffix = kDefaultSuffix);
    OutputFile& file() { return file_; }
    // Appends; false once any write fell short.
    bool Append(const void* p, size_t n);
    // Puts the file on the disk and under its name; false (and no file under
    // either name) when it cannot.
    bool Keep();
    void Drop();
    const std::string& path() const { return path_; }
    const std::string& temp_path() const { return temp_; }
    bool failed() const { return failed_; }
    WriteFault fault() const { return file_.fault(); }

private:
    OutputFile file_;
    std::string path_, temp_;
    bool new_only_ = false;
    bool failed_ = false;
};

// Writes the bytes as a whole file under `path` (with `new_only`, never over
// one that is there); false, and no file or the old one as it was, when not,
// with *fault saying whether the disk was full.
bool WriteWholeFile(const std::string& path, const void* p, size_t n, bool new_only = false,
                    WriteFault* fault = nullptr);

// Gives `from` the name `to`, replacing a file of that name.
bool ReplaceFileWith(const std::string& from, const std::string& to);
// The same, but never over a file that is there.
bool RenameNewOnly(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);

#if defined(_WIN32)
// Writes all of it to a file another part opened; the bytes the system took
// (counted from its own results). *fault says why it fell short.
size_t WriteToHandle(void* handle, const void* p, size_t n, WriteFault* fault = nullptr);
// The fault a failed write's last error stands for.
WriteFault FaultOfError(unsigned long error);
#endif

}  // namespace base
