// The library's state: the loaded string files and the open section.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "outside/language/langfiles.h"

namespace language {

// Guards every piece of state below; the exports may be called from any thread.
class StateLock {
public:
    StateLock();
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
};

// The string file of a language, loaded once per version of the file and
// kept until the library is unloaded, so texts handed out never move. Null
// when the file is missing. Call with the lock held.
const LanguageFile* LanguageByStem(const std::wstring& stem);

// The current language (language.ini) and the default one to fall back on.
// Call with the lock held.
const LanguageFile* CurrentLanguage();

HINSTANCE LibraryInstance();

// The setting dialog: shows the languages and returns the chosen stem, or an
// empty text when the user cancelled.
struct DialogChoice {
    std::wstring stem;
    std::wstring name;
};
std::wstring RunLanguageDialog(HWND owner, const std::vector<DialogChoice>& choices, const std::wstring& current,
                               const LanguageFile* texts);

}  // namespace language
