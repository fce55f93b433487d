// The one form of a path the control acts on. Every method that takes a path
// passes it through CanonicalPath and uses only what that gives, so the file
// a check looked at is the file that is then opened or made.
#pragma once
#include <string>

namespace quillon {

enum class PathStyle {
    kWindows,  // "\" and "/" separate; drive, UNC and rooted forms
    kPosix,    // "/" separates
};
#ifdef _WIN32
constexpr PathStyle kHostPathStyle = PathStyle::kWindows;
#else
constexpr PathStyle kHostPathStyle = PathStyle::kPosix;
#endif

// The longest path the control acts on, in characters: the platform's
// MAX_PATH less its NUL.
constexpr size_t kLongestPath = 259;

// The whole path with its "." and ".." steps resolved and its separators
// single, as the system resolves it before it opens anything; a trailing
// separator stays. False, with *canonical untouched, for a path that is
// empty or longer than kLongestPath (as given or resolved), climbs above its
// root or start, or holds what names something other than a plain file or
// folder: a control character or wildcard, and in the Windows style a device
// or literal prefix ("\\.\", "\\?\"), a drive-relative or stream name (":"
// anywhere but after a leading drive letter) or a name ending in a dot or
// blank, which the system would trim to another name.
bool CanonicalPath(const std::string& path, std::string* canonical, PathStyle style = kHostPathStyle);

}  // namespace quillon
