// Command line of the stream tool.
#pragma once
#include <string>
#include <vector>

#include "tools/streamgen/channelstream.h"

namespace streamtool {

struct Options {
    streamgen::StreamConfig stream;
    std::string out;  // "-" writes to standard output
    bool help = false;
};

extern const char kUsage[];

// Parses the arguments (without the program name). False with *error set
// when they are bad.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

}  // namespace streamtool
