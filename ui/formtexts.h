// The texts of one form: every caption, hint, column and menu item that shows
// a text of the program's section is registered once, with its text id, and
// the form loads them all together.
#pragma once
#include <functional>
#include <string>
#include <vector>

// A form reloads its registered texts on WM_LANGUAGE_CHANGED, which the string
// library posts to its client programs when the operator picks another language.
#include "suite/messages.h"

namespace ui {

// A string-table library's two calls: open a program's section (nonzero in
// the low byte when it opened) and a text of the open section (null when
// unknown). The language library exports them as OpenStrings and GetString.
using StringTableOpen = int(__cdecl*)(const char* section);
using StringTableGet = const char*(__cdecl*)(const char* id);
// The program's forms take their texts from its section of that library.
void UseForFormTexts(const std::string& section, StringTableGet get, StringTableOpen open);

class TFormTexts {
 public:
  // Registered objects must live as long as the form (they are its own).
  template <class T>
  void Caption(T* target, const std::string& id, std::function<std::string(const std::string&)> shape = nullptr) {
    Add(id, [target](const std::string& s) { target->SetCaption(s); }, std::move(shape));
  }
  template <class T>
  void Hint(T* target, const std::string& id) {
    Add(id, [target](const std::string& s) { target->SetHint(s); }, nullptr);
  }
  // The items of a choice, one id each; the selection stays.
  template <class T>
  void Items(T* choice, std::vector<std::string> ids) {
    lists_.push_back({std::move(ids), [choice](const std::vector<std::string>& texts) {
                        const int selected = choice->ItemIndex();
                        choice->Items->Clear();
                        for (const std::string& t : texts) choice->Items->Add(t);
                        choice->SetItemIndex(selected);
                      }});
  }

  // An id the section does not know leaves the design text instead of an
  // empty one.
  bool KeepDesignText = false;
  // Runs after every load: texts put together from several ids or numbers,
  // and texts that depend on the form's state.
  std::function<void()> AfterLoad;

  // Opens the program's section; when it cannot be opened nothing changes and
  // the design texts stay.
  bool Load();
  // Sets every registered text and runs AfterLoad, without opening the section.
  void Apply();
  bool Empty() const { return texts_.empty() && lists_.empty() && !AfterLoad; }

 private:
  struct Text {
    std::string id;
    std::function<void(const std::string&)> set;
    std::function<std::string(const std::string&)> shape;
  };
  struct List {
    std::vector<std::string> ids;
    std::function<void(const std::vector<std::string>&)> set;
  };
  void Add(const std::string& id, std::function<void(const std::string&)> set,
           std::function<std::string(const std::string&)> shape);
  std::vector<Text> texts_;
  std::vector<List> lists_;
};

}  // namespace ui
