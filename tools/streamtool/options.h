// Command line of the stream tool.
#pragma once
#include <string>
#include <vector>

#include "tools/streamgen/channelstream.h"

namespace streamtool {

struct Options {
    streamgen::StreamConfig stream;
    std::string out;  // "-" writes to standard output
    // A downloaded file's 256-byte header in front of the frames, with this
    // card number (at most 20 bytes).
    bool download_header = false;
    std::string card_number;
    // The sound frames alone: a recording without pictures.
    bool no_video = false;
    bool help = false;
};

extern const char kUsage[];

// Parses the arguments (without the program name). False with *error set
// when they are bad.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

}  // namespace streamtool
