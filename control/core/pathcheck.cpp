/*
 * Resolves a path from its text alone, without asking the file system. CanonicalPath screens the
 * characters, splits off a root, then walks the remaining names over a stack that ".." pops, and
 * joins root and stack again. A failed check returns at once, and the result is stored only after
 * the last one. The letter helpers handle ASCII only, so the locale has no say.
 */
#include "control/core/pathcheck.h"

#include <cstring>
#include <vector>

namespace quillon {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// A name Windows opens as a device wherever it stands, with any extension.
bool IsDeviceName(const std::string& name) {
    // Cut at the first dot, not the last: "con.tar.gz" is compared as "CON".
    std::string base = name.substr(0, name.find('.'));
    for (char& c : base) c = Upper(c);
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (base == device) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
           base[3] <= '9';
}

}  // namespace

bool CanonicalPath(const std::string& path, std::string* canonical, PathStyle style) {
    if (path.empty() || path.size() > kLongestPath) return false;
    const bool windows = style == PathStyle::kWindows;
    const char separator = windows ? '\\' : '/';
    auto is_separator = [&](char c) { return c == '/' || (windows && c == '\\'); };
    for (char c : path) {
        // Unsigned, because a plain char may be signed and bytes from 0x80 up would then fall
        // below 0x20 and be refused.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
        if (windows && std::strchr("*?\"<>|", c) != nullptr) return false;
    }

    // The root, which no ".." climbs above; a relative path's is empty.
    std::string root;
    size_t at = 0;
    if (windows && path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        // "\\server\share": both plain names, which rules out "\\.\" and "\\?\".
        at = 2;
        root = "\\\\";
        for (int part = 0; part < 2; ++part) {
            size_t end = at;
            while (end < path.size() && !is_separator(path[end])) ++end;
            const std::string name = path.substr(at, end - at);
            if (name.empty() || name == "." || name == ".." || name.find(':') != std::string::npos) return false;
            root += name;
            if (part == 0) root += separator;
            at = end < path.size() ? end + 1 : end;
        }
    } else if (windows && path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
        // "C:name" is relative to a folder the process keeps per drive.
        if (path.size() < 3 || !is_separator(path[2])) return false;
        root = path.substr(0, 2) + separator;
        at = 3;
    } else if (is_separator(path[0])) {
        root = std::string(1, separator);
        at = 1;
    }
    // The search starts past the root, so a drive's own colon is not met.
    if (windows && path.find(':', at) != std::string::npos) return false;

    std::vector<std::string> names;
    while (at < path.size()) {
        size_t end = at;
        while (end < path.size() && !is_separator(path[end])) ++end;
        const std::string name = path.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // A relative path may not climb above its start either: "a/../../b" fails at the
            // second "..".
            if (names.empty()) return false;
            names.pop_back();
            continue;
        }
        // Tested after the "." and ".." steps, which end in a dot themselves. A name that a later
        // ".." would drop is still refused here.
        if (windows && (name.back() == '.' || name.back() == ' ' || IsDeviceName(name))) return false;
        names.push_back(name);
    }

    std::string out = root;
    for (const std::string& name : names) {
        // "C:\" already ends in a separator, "\\server\share" does not, and a relative path must
        // not gain a leading one.
        if (!out.empty() && out.back() != separator) out += separator;
        out += name;
    }
    // "a/.." leaves no names and no root.
    if (out.empty()) out = ".";
    if (is_separator(path.back()) && out.back() != separator) out += separator;
    if (out.size() > kLongestPath) return false;
    *canonical = out;
    return true;
}

}  // namespace quillon
