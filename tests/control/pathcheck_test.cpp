// The one form of a path the control acts on: resolved as the system resolves
// it, whole, bounded, or refused.
#include <gtest/gtest.h>

#include <string>

#include "control/core/pathcheck.h"

using quillon::CanonicalPath;
using quillon::PathStyle;

namespace {

struct Case {
    std::string path;
    std::string canonical;  // empty: refused
};

// A path whose first 260 characters end in a stream file's name, padded with
// ".\" steps, and whose whole text climbs from there to another file.
std::string Padded(const std::string& folder, const std::string& name, const std::string& then) {
    // For the folder "C:\streams\" (11 characters) and a name of 28, steps are added until the
    // path has 233 characters, then it is cut to 232. The cut splits the last step and leaves a
    // dot at the end, which becomes a backslash so that the name starts a component of its own.
    // The name then fills characters 232 to 259, and the rest follows.
    std::string path = folder;
    while (path.size() + name.size() < 260) path += ".\\";
    path.resize(260 - name.size());
    if (path.back() != '\\') path.back() = '\\';
    return path + name + then;
}

void Check(const Case* begin, const Case* end, PathStyle style) {
    for (const Case* c = begin; c != end; ++c) {
        // A value that no case expects, so that a refusal which still wrote to the output is
        // caught.
        std::string out = "untouched";
        const bool ok = CanonicalPath(c->path, &out, style);
        if (c->canonical.empty()) {
            EXPECT_FALSE(ok) << '"' << c->path << "\" gave \"" << out << '"';
            EXPECT_EQ(out, "untouched") << c->path;
        } else {
            EXPECT_TRUE(ok) << '"' << c->path << '"';
            EXPECT_EQ(out, c->canonical) << c->path;
        }
    }
}

TEST(CanonicalPath, WindowsPathsAreResolvedWholeOrRefused) {
    const std::string padded =
        Padded("C:\\streams\\", "20260101-120000-01000001.mp4", "\\..\\..\\..\\..\\..\\..\\etc\\passwd");
    // Checks the padding itself: unless the name ends exactly at character 260, the padded case
    // below would not test what it is meant to.
    ASSERT_EQ(padded.substr(0, 260).substr(260 - 28), "20260101-120000-01000001.mp4");
    // The length limit lies between two rows: "C:\" with 256 letters makes 259 characters and is
    // accepted, with 257 it makes 260 and is refused. Steps are resolved on the text alone, so
    // "a.mp4\.." drops a.mp4 although it looks like a file. Climbing above the drive, the share or
    // the start of a relative path is refused and not clipped to the root.
    const Case cases[] = {
        {"C:\\streams\\a.mp4", "C:\\streams\\a.mp4"},
        {"C:/streams//a.mp4", "C:\\streams\\a.mp4"},
        {"C:\\streams\\.\\.\\a.mp4", "C:\\streams\\a.mp4"},
        {"C:\\streams\\old\\..\\a.mp4", "C:\\streams\\a.mp4"},
        {"C:\\streams\\a.mp4\\..\\..\\etc\\passwd", "C:\\etc\\passwd"},
        {"C:\\streams\\", "C:\\streams\\"},
        {"C:\\streams\\.\\", "C:\\streams\\"},
        {"C:\\", "C:\\"},
        {"\\streams\\a.mp4", "\\streams\\a.mp4"},
        {"a.mp4", "a.mp4"},
        {"sub\\..\\a.mp4", "a.mp4"},
        {".", "."},
        {"\\\\server\\share\\x\\..\\a.mp4", "\\\\server\\share\\a.mp4"},
        {"C:\\" + std::string(256, 'x'), "C:\\" + std::string(256, 'x')},
        // The padding trick: too long as given, whatever it resolves to.
        {padded, ""},
        {"C:\\" + std::string(257, 'x'), ""},
        {"", ""},
        {"C:\\..\\a.mp4", ""},
        {"C:\\streams\\..\\..\\a.mp4", ""},
        {"..\\a.mp4", ""},
        {"sub\\..\\..\\a.mp4", ""},
        {"\\\\server\\share\\..\\other\\a.mp4", ""},
        {"\\\\server", ""},
        {"\\\\?\\C:\\streams\\a.mp4", ""},
        {"\\\\.\\PhysicalDrive0", ""},
        {"//./PhysicalDrive0", ""},
        {"C:a.mp4", ""},
        {"C:\\streams\\a.mp4:secret", ""},
        {"C:\\streams\\a.mp4.", ""},
        {"C:\\streams\\a.mp4 ", ""},
        {"C:\\streams\\...\\a.mp4", ""},
        {"C:\\streams\\*.mp4", ""},
        {"C:\\streams\\a?.mp4", ""},
        {"C:\\streams\\CON", ""},
        {"C:\\streams\\nul.mp4", ""},
        {"C:\\streams\\com1.bmp", ""},
        {"C:\\streams\\console.mp4", "C:\\streams\\console.mp4"},
        {std::string("C:\\streams\\a\x01.mp4"), ""},
    };
    Check(std::begin(cases), std::end(cases), PathStyle::kWindows);
}

TEST(CanonicalPath, PosixPathsAreResolvedWholeOrRefused) {
    // A backslash is an ordinary character in this style, so "a\..\b.mp4" comes back unchanged as
    // one name. In the passwd row the three steps up remove a.mp4, streams and srv, which ends
    // exactly at the root; "/../etc/passwd" goes one further and is refused.
    const Case cases[] = {
        {"/srv/streams/a.mp4", "/srv/streams/a.mp4"},
        {"/srv//streams/./old/../a.mp4", "/srv/streams/a.mp4"},
        {"/srv/streams/a.mp4/../../../etc/passwd", "/etc/passwd"},
        {"/srv/streams/", "/srv/streams/"},
        {"a\\..\\b.mp4", "a\\..\\b.mp4"},
        {"/../etc/passwd", ""},
        {"../a.mp4", ""},
        {"/" + std::string(259, 'x'), ""},
        {"", ""},
    };
    Check(std::begin(cases), std::end(cases), PathStyle::kPosix);
}

}  // namespace
