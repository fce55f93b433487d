// One field map per record serves both directions: the map names each field's
// offset once and is run with a writer (encode) or a reader (decode).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"

namespace korvex::detail {

class FieldWriter {
public:
    explicit FieldWriter(uint8_t* out) : p_(out) {}
    void u8(size_t at, const uint8_t& v) { p_[at] = v; }
    void u16(size_t at, const uint16_t& v) { base::PutU16BE(p_ + at, v); }
    void u32(size_t at, const uint32_t& v) { base::PutU32BE(p_ + at, v); }
    template <class T, size_t N>
    void raw(size_t at, const T (&v)[N]) {
        static_assert(sizeof(T) == 1, "raw fields are byte arrays");
        std::memcpy(p_ + at, v, N);
    }

private:
    uint8_t* p_;
};

class FieldReader {
public:
    explicit FieldReader(const uint8_t* in) : p_(in) {}
    void u8(size_t at, uint8_t& v) { v = p_[at]; }
    void u16(size_t at, uint16_t& v) { v = base::GetU16BE(p_ + at); }
    void u32(size_t at, uint32_t& v) { v = base::GetU32BE(p_ + at); }
    template <class T, size_t N>
    void raw(size_t at, T (&v)[N]) {
        static_assert(sizeof(T) == 1, "raw fields are byte arrays");
        std::memcpy(v, p_ + at, N);
    }

private:
    const uint8_t* p_;
};

}  // namespace korvex::detail
