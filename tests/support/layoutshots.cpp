/*
 * Captures a window and writes it as a bitmap into the folder an environment variable names,
 * giving false at the first step that yields nothing to save.
 */
#include "tests/support/layoutshots.h"

#include <cstdlib>

#include "tests/support/capture.h"

namespace testsupport {

bool KeepShot(HWND w, const std::string& name) {
  const char* folder = std::getenv("KX_LAYOUT_SHOTS");
  if (!folder || !*folder) return false;
  CreateDirectoryA(folder, nullptr);
  const Image img = CaptureWindow(w);
  if (img.Empty()) return false;
  std::string path = folder;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return img.SaveBmp(path + name + ".bmp");
}

}  // namespace testsupport
