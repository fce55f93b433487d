/*
 * Feeds a program's string table into the shared text source and applies a form's registered texts
 * through their stored setters, with AfterLoad last so that it can override them.
 */
#include "ui/formtexts.h"

#include "ui/textsource.h"

namespace ui {

void UseForFormTexts(const std::string& section, StringTableGet get, StringTableOpen open) {
  SetTextSection(section);
  SetTextSource([get](const std::string&, const std::string& id) {
    const char* text = get(id.c_str());
    return text ? std::string(text) : std::string();
  });
  SetSectionOpener([open](const std::string& s) { return (open(s.c_str()) & 0xFF) != 0; });
  // Open at once: a box shown before any form has loaded its texts takes its
  // title from the section too.
  open(section.c_str());
}

void TFormTexts::Add(const std::string& id, std::function<void(const std::string&)> set,
                     std::function<std::string(const std::string&)> shape) {
  texts_.push_back({id, std::move(set), std::move(shape)});
}

bool TFormTexts::Load() {
  if (!OpenTextSection()) return false;
  Apply();
  return true;
}

void TFormTexts::Apply() {
  for (const Text& t : texts_) {
    std::string s = LoadText(t.id);
    // Tested before shape runs, so a missing text is not dressed up by it.
    if (s.empty() && KeepDesignText) continue;
    t.set(t.shape ? t.shape(s) : s);
  }
  for (const List& l : lists_) {
    std::vector<std::string> texts;
    // Each id adds an entry, even when its text is empty, so item positions keep matching the ids.
    for (const std::string& id : l.ids) texts.push_back(LoadText(id));
    l.set(texts);
  }
  if (AfterLoad) AfterLoad();
}

}  // namespace ui
