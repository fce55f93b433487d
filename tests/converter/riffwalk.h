// Reads an AVI file back the way a player would: the main header, each
// stream's strh and strf, the movi chunks in order and the idx1 entries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace riffwalk {

struct Chunk {
    std::string id;
    uint32_t offset = 0;  // of the chunk header, from the 'movi' fourcc
    std::vector<uint8_t> data;
};

struct IndexEntry {
    std::string id;
    uint32_t flags = 0, offset = 0, size = 0;
};

struct Stream {
    std::vector<uint8_t> strh, strf;
};

struct Avi {
    std::string error;  // empty when the file is well formed
    std::vector<uint8_t> avih;
    std::vector<Stream> streams;
    std::vector<Chunk> chunks;
    std::vector<IndexEntry> index;
    bool riff_size_matches = false;
};

Avi Read(const std::string& path);

uint32_t U32(const std::vector<uint8_t>& b, size_t at);
uint16_t U16(const std::vector<uint8_t>& b, size_t at);
std::string Four(const std::vector<uint8_t>& b, size_t at);

}  // namespace riffwalk
