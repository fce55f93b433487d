/*
 * Keeps the text source, section opener and section name for the whole process under one mutex.
 * Readers copy what they need under the lock and call the plugged-in functions after releasing it.
 */
#include "base/textsource.h"

#include <mutex>

namespace base {
namespace {
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
TextSource& Source() {
  // Built on first use, so it exists even for a caller that runs during static initialisation.
  static TextSource s;
  return s;
}
SectionOpener& Opener() {
  static SectionOpener o;
  return o;
}
std::string& Section() {
  static std::string s;
  return s;
}
}  // namespace

void SetTextSource(TextSource source) {
  std::lock_guard<std::mutex> g(Lock());
  Source() = std::move(source);
}

void SetSectionOpener(SectionOpener opener) {
  std::lock_guard<std::mutex> g(Lock());
  Opener() = std::move(opener);
}

bool OpenTextSection() {
  SectionOpener opener;
  std::string section;
  bool haveSource = false;
  {
    std::lock_guard<std::mutex> g(Lock());
    opener = Opener();
    section = Section();
    haveSource = static_cast<bool>(Source());
  }
  // Called unlocked: an opener may call TextSection, which would otherwise lock the same mutex
  // twice.
  return opener ? opener(section) : haveSource;
}

void SetTextSection(const std::string& section) {
  std::lock_guard<std::mutex> g(Lock());
  Section() = section;
}

std::string TextSection() {
  std::lock_guard<std::mutex> g(Lock());
  return Section();
}

std::string LoadText(const std::string& id) {
  TextSource src;
  std::string section;
  {
    std::lock_guard<std::mutex> g(Lock());
    src = Source();
    section = Section();
  }
  return src ? src(section, id) : std::string();
}

std::string LoadTextOr(const std::string& id, const std::string& fallback) {
  std::string t = LoadText(id);
  // A known but empty text also gives the fallback.
  return t.empty() ? fallback : t;
}

}  // namespace base
