/*
 * Answers text lookups from the string files and runs the language choice behind the DLL's
 * exports. OpenStrings re-reads the setting, picks the current and fallback files and stores the
 * section; GetString then only searches those two tables, so it depends on an earlier OpenStrings.
 * All of this is one state for the whole process, guarded by StateLock. Loaded files and unknown
 * ids are kept for good, because callers hold pointers into them.
 */
#include "outside/language/language.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "outside/language/clients.h"
#include "outside/language/library.h"

namespace language {
namespace {

HINSTANCE g_instance = nullptr;

std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
}

struct State {
    // Every version of every string file loaded so far; never shrinks.
    std::vector<std::unique_ptr<LanguageFile>> loaded;
    // Both point into `loaded`, whose unique_ptrs keep each file in place when the vector grows.
    // `fallback` is null when it would equal `current`.
    const LanguageFile* current = nullptr;
    const LanguageFile* fallback = nullptr;
    std::string section;
    // Ids the tables lack, handed out as their own text.
    std::set<std::string> unknown;
};

State& S() {
    static State state;
    return state;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

const char* Lookup(const LanguageFile* file, const std::string& section, const char* id) {
    if (!file) return nullptr;
    const std::string* text = file->ansi.Find(section, id);
    return text ? text->c_str() : nullptr;
}

}  // namespace

StateLock::StateLock() { Mutex().lock(); }
StateLock::~StateLock() { Mutex().unlock(); }

HINSTANCE LibraryInstance() { return g_instance; }

// Checks the file's time on the disk at each call. An unchanged file is found in `loaded`; a
// rewritten one is added as a further entry beside the old. A deleted file gives null even if an
// older load is still kept.
const LanguageFile* LanguageByStem(const std::wstring& stem) {
    FILETIME written;
    if (!FileWriteTime(LanguagesFolder() + stem + L".lng", &written)) return nullptr;
    for (const auto& f : S().loaded)
        if (_wcsicmp(f->stem.c_str(), stem.c_str()) == 0 && SameTime(f->written, written)) return f.get();
    std::unique_ptr<LanguageFile> file = LoadLanguageFile(stem);
    if (!file) return nullptr;
    S().loaded.push_back(std::move(file));
    return S().loaded.back().get();
}

const LanguageFile* CurrentLanguage() {
    State& s = S();
    s.fallback = LanguageByStem(kDefaultLanguage);
    s.current = LanguageByStem(ReadCurrentLanguage());
    // With no file for the chosen language the default becomes current, and the next line then
    // clears the fallback, as a second search of the same table would find nothing new.
    if (!s.current) s.current = s.fallback;
    if (s.fallback == s.current) s.fallback = nullptr;
    return s.current;
}

}  // namespace language

using namespace language;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

LANGUAGE_API BOOL __cdecl OpenStrings(const char* section) {
    StateLock lock;
    RegisterClientProcess();
    State& s = S();
    CurrentLanguage();
    // Stored even when FALSE is returned; GetString then hands back the ids.
    s.section = section ? section : "";
    if (s.section.empty()) return FALSE;
    bool held = (s.current && s.current->ansi.HasSection(s.section)) ||
                (s.fallback && s.fallback->ansi.HasSection(s.section));
    return held ? TRUE : FALSE;
}

LANGUAGE_API const char* __cdecl GetString(const char* id) {
    if (!id) return "";
    StateLock lock;
    State& s = S();
    if (const char* text = Lookup(s.current, s.section, id)) return text;
    if (const char* text = Lookup(s.fallback, s.section, id)) return text;
    // The set keeps a copy at a fixed address, so the result outlives the caller's `id` buffer and
    // later inserts.
    return s.unknown.insert(id).first->c_str();
}

LANGUAGE_API int __cdecl OpenSettingDialog(HWND owner, const char* /*section*/) {
    std::vector<DialogChoice> choices;
    std::wstring current;
    const LanguageFile* texts = nullptr;
    {
        StateLock lock;
        RegisterClientProcess();
        texts = CurrentLanguage();
        current = texts ? texts->stem : std::wstring();
        for (const std::wstring& stem : ListLanguages()) {
            const LanguageFile* file = LanguageByStem(stem);
            if (file) choices.push_back(DialogChoice{file->stem, file->name});
        }
    }
    // Loaded files are never freed, so `texts` stays usable without the lock
    // while the dialog runs its message loop.
    std::wstring chosen = RunLanguageDialog(owner, choices, current, texts);
    if (chosen.empty() || _wcsicmp(chosen.c_str(), current.c_str()) == 0) return 0;
    bool diskFull = false;
    if (!WriteCurrentLanguage(chosen, &diskFull)) {
        const wchar_t* told = diskFull ? L"The language setting could not be saved beside language.dll: the disk is full."
                                       : L"The language setting could not be saved beside language.dll.";
        if (texts) told = diskFull ? texts->diskFull.c_str() : texts->notSaved.c_str();
        MessageBoxW(owner, told, texts ? texts->title.c_str() : L"Language",
                    MB_OK | MB_ICONERROR);
        return 0;
    }
    // The setting is already on the disk, so a program that reacts with OpenStrings picks up the
    // new language.
    NotifyLanguageChanged(owner);
    return 1;
}
