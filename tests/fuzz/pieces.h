// What the fuzz targets share: a check that ends the run, and a stream that
// hands out its bytes in pieces whose sizes come from the input.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzz {

inline void Check(bool ok) {
    if (!ok) std::abort();
}

class Pieces {
public:
    // sizes are used in turn; without any, every read takes what it asks for.
    Pieces(const std::vector<uint8_t>& data, std::vector<uint16_t> sizes) : data_(data), sizes_(std::move(sizes)) {}
    // The size of the next piece.
    size_t NextSize() { return sizes_.empty() ? SIZE_MAX : sizes_[next_++ % sizes_.size()]; }
    // Up to n bytes, at most piece of them, fewer at the end of the data.
    size_t Take(uint8_t* dst, size_t n, size_t piece) {
        const size_t left = pos_ < data_.size() ? data_.size() - pos_ : 0;
        const size_t take = std::min(std::min(n, piece), left);
        if (take > 0) std::memcpy(dst, data_.data() + pos_, take);
        pos_ += take;
        return take;
    }
    size_t Read(uint8_t* dst, size_t n) { return Take(dst, n, NextSize()); }
    // A position past the end reads as the end.
    void Seek(size_t p) { pos_ = p; }
    bool done() const { return pos_ >= data_.size(); }

private:
    const std::vector<uint8_t>& data_;
    std::vector<uint16_t> sizes_;
    size_t next_ = 0;
    size_t pos_ = 0;
};

}  // namespace fuzz
