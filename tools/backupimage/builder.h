// What the image tool builds: sessions of stream files laid out sector by
// sector, with the overrides that make fault fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "outside/portable/backupimage.h"

namespace backupimage {

struct InputFile {
    std::string path;
    // Overrides of the values the name gives; -1 keeps them.
    int64_t type = -1, quality = -1, audio = -1;
    std::vector<uint32_t> bad_sectors;  // sector numbers within the file
    // Records of the file in its session, all over its one copy of sectors;
    // record k is moved (k x 40503 mod copies) seconds on, so that their
    // times come in an order of their own, and its channel is 1 + (k x 7 mod 16).
    uint32_t copies = 1;
};

struct InputSession {
    DateTime backup;
    bool backup_given = false;
    int64_t file_count = -1;  // -1: the number of files
    std::vector<InputFile> files;
    uint32_t copies = 1;  // sessions alike, one after another, over the same sectors
};

struct BuildOptions {
    uint32_t sector_size = 512;
    int64_t total_sectors = -1;  // -1: the used sectors
    std::vector<InputSession> sessions;
    std::string out;
};

extern const char kUsage[];

bool ParseArguments(const std::vector<std::string>& args, BuildOptions* options, std::string* error);

// Reads the stream files and writes the image.
bool BuildImage(const BuildOptions& options, std::string* error);

}  // namespace backupimage
