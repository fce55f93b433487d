// The AVI file on disk through the platform's own file calls: a write reports
// the bytes the system took, so a full disk or a size cap that cuts a write
// short leaves a count of what the file really holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace converter {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or empties the file. Other programs may read it meanwhile, but
    // not remove it.
    bool Create(const std::string& path);
    bool is_open() const;
    // Writes at `at`; the number of bytes the system took (less than n when
    // it refused the rest).
    size_t WriteAt(uint64_t at, const void* p, size_t n);
    // The file's length as the system keeps it; -1 when it cannot be asked.
    int64_t Length();
    bool Truncate(uint64_t size);
    // Asks the system to put what the file holds on the disk.
    bool Sync();
    bool Close();

private:
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Gives `from` the name `to`, replacing a file of that name.
bool ReplaceFileWith(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);

}  // namespace converter
