// backupimage: writes a USB backup image of stream files for the Kestrum
// stand-in.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/backupimage/builder.h"

// Passes the command line to the parser and the parsed options to the builder. Exits 2 with the
// usage for bad arguments, 1 without it when the build fails.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is recognised as the sole argument; beside others it goes to the parser.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(backupimage::kUsage, stdout);
        return 0;
    }
    backupimage::BuildOptions options;
    std::string error;
    if (!backupimage::ParseArguments(args, &options, &error)) {
        std::fprintf(stderr, "backupimage: %s\n%s", error.c_str(), backupimage::kUsage);
        return 2;
    }
    if (!backupimage::BuildImage(options, &error)) {
        std::fprintf(stderr, "backupimage: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
