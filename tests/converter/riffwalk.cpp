/*
 * Loads a whole file into memory and walks its RIFF chunks front to back, copying the headers,
 * movi chunks and index entries into one result. The little-endian and four-character readers
 * check their bounds and give a fixed value when the bytes run out. A structural problem is told
 * in the error text, and what was gathered before it stays in the result. Index entries are stored
 * as found, without comparing them to the movi chunks.
 */
#include "tests/converter/riffwalk.h"

#include <fstream>
#include <iterator>

namespace riffwalk {

// All ones stands for too few bytes, but a file can also hold that value. Low byte first: 10 27 00
// 00 (hex) gives 10000.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    if (b.size() < at + 4) return 0xFFFFFFFFu;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    if (b.size() < at + 2) return 0xFFFF;
    return uint16_t(b[at] | b[at + 1] << 8);
}

std::string Four(const std::vector<uint8_t>& b, size_t at) {
    if (b.size() < at + 4) return "";
    return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

namespace {

std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + n));
}

}  // namespace

Avi Read(const std::string& path) {
    Avi avi;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty and ends here too.
    if (b.size() < 12 || Four(b, 0) != "RIFF" || Four(b, 8) != "AVI ") {
        avi.error = "not a RIFF AVI file";
        return avi;
    }
    // The RIFF size leaves out its own 8-byte header: a 1000-byte file must say 992. A mismatch
    // does not stop the walk.
    avi.riff_size_matches = U32(b, 4) == b.size() - 8;
    size_t pos = 12;
    size_t movi_at = 0;
    while (pos + 8 <= b.size()) {
        const std::string id = Four(b, pos);
        const uint32_t size = U32(b, pos + 4);
        if (pos + 8 + size > b.size()) {
            avi.error = "chunk " + id + " runs past the end";
            return avi;
        }
        if (id == "LIST" && Four(b, pos + 8) == "hdrl") {
            size_t p = pos + 12;
            const size_t end = pos + 8 + size;
            while (p + 8 <= end) {
                const std::string sub = Four(b, p);
                const uint32_t n = U32(b, p + 4);
                if (sub == "avih") avi.avih = Slice(b, p + 8, n);
                if (sub == "LIST" && Four(b, p + 8) == "strl") {
                    // Each strl adds a stream, even one lacking strh or strf, so positions follow
                    // the file's order.
                    Stream s;
                    size_t q = p + 12;
                    while (q + 8 <= p + 8 + n) {
                        const uint32_t m = U32(b, q + 4);
                        if (Four(b, q) == "strh") s.strh = Slice(b, q + 8, m);
                        if (Four(b, q) == "strf") s.strf = Slice(b, q + 8, m);
                        q += 8 + m + (m & 1);
                    }
                    avi.streams.push_back(s);
                }
                p += 8 + n + (n & 1);
            }
        } else if (id == "LIST" && Four(b, pos + 8) == "movi") {
            movi_at = pos + 8;
            size_t p = pos + 12;
            const size_t end = pos + 8 + size;
            while (p + 8 <= end) {
                Chunk c;
                c.id = Four(b, p);
                // The first chunk gets offset 4, just past the fourcc.
                c.offset = uint32_t(p - movi_at);
                const uint32_t n = U32(b, p + 4);
                if (p + 8 + n > end) {
                    avi.error = "movi chunk runs past its list";
                    return avi;
                }
                c.data = Slice(b, p + 8, n);
                avi.chunks.push_back(std::move(c));
                // Odd data is padded to an even length: n = 5 advances 14 bytes.
                p += 8 + n + (n & 1);
            }
        } else if (id == "idx1") {
            // A remainder shorter than 16 bytes is ignored.
            for (size_t p = pos + 8; p + 16 <= pos + 8 + size; p += 16) {
                avi.index.push_back({Four(b, p), U32(b, p + 4), U32(b, p + 8), U32(b, p + 12)});
            }
        }
        pos += 8 + size + (size & 1);
    }
    // Also reached when an odd last chunk lacks its pad byte, as pos then ends one past the size.
    if (pos != b.size()) avi.error = "bytes after the last chunk";
    return avi;
}

}  // namespace riffwalk
