// The frame demo's ids and commands, shared with the tests that drive it.
#pragma once

namespace framedemo {
constexpr char kTitle[] = "Frame Demo";
enum Id { kToolBar = 200, kTree, kSplitter, kList, kStatus };
enum Command { kOpen = 32771, kClose = 32772, kClear = 32776, kAbout = 57664 };
constexpr int kTreeWidth = 200;
constexpr int kMinSize = 40;
}  // namespace framedemo
