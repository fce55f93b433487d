/*
 * Turns the argument list into an Options value in one pass, followed by checks that need all
 * arguments at once. Everything is collected in a local copy that reaches the caller only on
 * success, so a failed parse changes nothing but *error. Options may come in any order; a repeated
 * one overrides the earlier value. The frame rate and frame count are settled last, because they
 * depend on the chosen size.
 */
#include "tools/streamtool/options.h"

#include <cerrno>
#include <cstdlib>

#include "media/common/longtime.h"

namespace streamtool {

const char kUsage[] =
    "usage: streamtool [--seconds N] [--frames N] [--size SIZE] [--fps N]\n"
    "                  [--key-interval N] [--channel N] [--start YYYY-MM-DDTHH:MM:SS]\n"
    "                  [--no-audio] [--index] [--file-header HOST:CHANNEL]\n"
    "                  [--download-header CARD] [--no-video] OUT\n"
    "Writes a stream of test-picture video (and a 1 kHz tone) to OUT ('-': standard output).\n"
    "SIZE: cif (352x288) or 2cif (704x288), the PAL pictures of resolution 0 and 1;\n"
    "ntsc-cif (352x240) or ntsc-2cif (704x240) for NTSC; d1 (704x576) or ntsc-d1 (704x480).\n"
    "Defaults: 10 seconds, cif, 25 frames/s (30 for NTSC sizes), a key frame every 25 frames,\n"
    "channel 0, start 2026-01-01T12:00:00.\n"
    "--download-header writes a downloaded file's 256-byte header with card number CARD first.\n"
    "--no-video leaves the pictures out: the sound frames alone.\n";

namespace {

// A named picture size; fps is the rate used when --fps is not given.
struct Size {
    const char* name;
    int width;
    int height;
    int fps;
};
const Size kSizes[] = {
    {"cif", 352, 288, 25},        // resolution 0
    {"2cif", 704, 288, 25},       // resolution 1
    {"ntsc-cif", 352, 240, 30},
    {"ntsc-2cif", 704, 240, 30},
    // Full-frame sizes no resolution code names: streams of a foreign size.
    {"d1", 704, 576, 25},
    {"ntsc-d1", 704, 480, 30},
};

// Accepts a plain decimal number within lo..hi and leaves *value alone otherwise. strtol itself
// would skip leading blanks and take a sign, so these are refused first.
bool ParseNumber(const std::string& text, long lo, long hi, long* value) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // errno catches numbers too big for a long, and *end catches trailing text: "25x" stops at the
    // x.
    if (errno || *end || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

// The plain divide-by-four leap rule holds because the caller admits only 2000..2099, and 2000 was
// a leap year. February gets 29 days in 2024 (24 % 4 = 0) and 28 in 2026 (26 % 4 = 2).
bool DaysInMonth(int year, int month, int* days) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return false;
    *days = kDays[month - 1] + (month == 2 && (year - 2000) % 4 == 0 ? 1 : 0);
    return true;
}

// YYYY-MM-DDTHH:MM:SS, years 2000..2099.
bool ParseStart(const std::string& text, uint32_t* value) {
    // A d stands for any digit; every other character must match exactly. The length is compared
    // first, so the loop below stays inside both strings.
    static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != sizeof kShape - 1)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i])
            return false;
    }
    // The shape check has left only digits at these places, so atoi meets no sign, blank or
    // overflow.
    auto num = [&](size_t at, size_t n) { return std::atoi(text.substr(at, n).c_str()); };
    int year = num(0, 4), month = num(5, 2), day = num(8, 2);
    int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
    int days = 0;
    // The order matters: DaysInMonth must have filled in days before day is compared with it. A
    // leap second (60) and hour 24 are refused.
    if (year < 2000 || year > 2099 || !DaysInMonth(year, month, &days) || day < 1 ||
        day > days || hour > 23 || minute > 59 || second > 59)
        return false;
    // The range checks above make these narrowing casts lossless.
    media::LOCAL_DATE d{uint16_t(year), uint8_t(month), uint8_t(day)};
    media::LOCAL_TIME t{uint8_t(hour), uint8_t(minute), uint8_t(second)};
    *value = media::TimeToLong(d, t);
    return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
    Options o;
    o.stream.width = 352;
    o.stream.height = 288;
    o.stream.key_interval = 25;
    o.stream.channel = 0;
    o.stream.audio = true;
    // The constant is valid, so the result needs no check.
    ParseStart("2026-01-01T12:00:00", &o.stream.start_time);
    // -1 means not given; the options themselves accept only values from 1 up.
    long seconds = -1, frames = -1, fps = -1;
    int default_fps = 25;

    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool has_value = false;
        if (arg.rfind("--", 0) == 0) {
            // Splits --name=value at the first '=', so the value may contain more of them. An
            // output name such as a=b has no leading dashes and stays whole.
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                has_value = true;
            }
        }
        // Fetches an option's value from after the '=' or else from the next argument, stepping i
        // past it. "--size=" yields an empty value and does not reach for the next argument. The
        // next argument is taken even if it looks like an option, so "--fps --index" fails as a
        // bad number.
        auto take = [&](std::string* v) {
            if (has_value) {
                *v = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            *v = args[++i];
            return true;
        };
        auto number = [&](long lo, long hi, long* v) {
            std::string text;
            if (!take(&text))
                return false;
            if (!ParseNumber(text, lo, hi, v)) {
                *error = arg + " takes a number " + std::to_string(lo) + ".." +
                         std::to_string(hi) + ", not '" + text + "'";
                return false;
            }
            return true;
        };
        // Refuses a value on a switch, so "--index=0" is an error and does not quietly turn the
        // index on.
        auto flag = [&]() {
            if (has_value) {
                *error = arg + " takes no value";
                return false;
            }
            return true;
        };

        long v = 0;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so a bad argument after --help still fails.
            o.help = true;
        } else if (arg == "--seconds") {
            if (!number(1, 1000000, &seconds))
                return false;
        } else if (arg == "--frames") {
            if (!number(1, 100000000, &frames))
                return false;
        } else if (arg == "--fps") {
            if (!number(1, 60, &fps))
                return false;
        } else if (arg == "--key-interval") {
            if (!number(1, 100000, &v))
                return false;
            o.stream.key_interval = int(v);
        } else if (arg == "--channel") {
            if (!number(0, 15, &v))
                return false;
            o.stream.channel = uint8_t(v);
        } else if (arg == "--size") {
            std::string text;
            if (!take(&text))
                return false;
            const Size* found = nullptr;
            for (const Size& s : kSizes)
                if (text == s.name)
                    found = &s;
            if (!found) {
                *error = "--size takes cif, 2cif, ntsc-cif, ntsc-2cif, d1 or ntsc-d1, not '" + text + "'";
                return false;
            }
            o.stream.width = found->width;
            o.stream.height = found->height;
            // Only the default changes, so an explicit --fps wins whether it stands before or
            // after --size.
            default_fps = found->fps;
        } else if (arg == "--start") {
            std::string text;
            if (!take(&text))
                return false;
            if (!ParseStart(text, &o.stream.start_time)) {
                *error = "--start takes a valid YYYY-MM-DDTHH:MM:SS (2000..2099), not '" +
                         text + "'";
                return false;
            }
        } else if (arg == "--no-video") {
            if (!flag())
                return false;
            o.no_video = true;
        } else if (arg == "--no-audio") {
            if (!flag())
                return false;
            o.stream.audio = false;
        } else if (arg == "--index") {
            if (!flag())
                return false;
            o.stream.index = true;
        } else if (arg == "--file-header") {
            std::string text;
            if (!take(&text))
                return false;
            // The last colon separates the names: "a:b:Cam" gives host "a:b" and channel "Cam".
            // Either part may be empty.
            size_t colon = text.rfind(':');
            if (colon == std::string::npos) {
                *error = "--file-header takes HOST:CHANNEL, not '" + text + "'";
                return false;
            }
            o.stream.file_header = true;
            o.stream.host_name = text.substr(0, colon);
            o.stream.channel_name = text.substr(colon + 1);
            if (o.stream.host_name.size() > 63 || o.stream.channel_name.size() > 63) {
                *error = "--file-header names are at most 63 bytes each";
                return false;
            }
        } else if (arg == "--download-header") {
            if (!take(&o.card_number))
                return false;
            if (o.card_number.size() > 20) {
                *error = "--download-header takes a card number of at most 20 bytes";
                return false;
            }
            o.download_header = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (o.out.empty()) {
            // A lone "-" also gets here, since the unknown-option test needs a second character. A
            // file whose name starts with a dash can be given as "./-name".
            o.out = arg;
        } else {
            *error = "more than one output given ('" + o.out + "', '" + arg + "')";
            return false;
        }
    }

    // Help needs no output name, so it leaves before the checks below.
    if (o.help) {
        *options = o;
        return true;
    }
    if (o.out.empty()) {
        *error = "no output file given";
        return false;
    }
    if (seconds >= 0 && frames >= 0) {
        *error = "give --seconds or --frames, not both";
        return false;
    }
    if (o.no_video && !o.stream.audio) {
        *error = "--no-video with --no-audio leaves no frames";
        return false;
    }
    o.stream.fps = fps > 0 ? int(fps) : default_fps;
    // The count is never 0 here, which the stream would take as endless. Without either option it
    // is 10 * 25 = 250 frames for cif and 10 * 30 = 300 for ntsc-cif.
    if (frames >= 0)
        o.stream.frames = uint64_t(frames);
    else
        o.stream.frames = uint64_t(seconds >= 0 ? seconds : 10) * uint64_t(o.stream.fps);
    *options = o;
    return true;
}

}  // namespace streamtool
