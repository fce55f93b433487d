// Creating a control: one argument record with defaults, so that every form
// builds its controls the same way.
#pragma once
#include <cstddef>
#include <string>
#include <type_traits>

#include "ui/form.h"
#include "ui/menus.h"

namespace ui {

struct Place {
  TControl* parent = nullptr;
  int left = 0, top = 0;
  int width = 0, height = 0;  // 0 keeps the control's own size
  std::string caption = {};
  const char* textId = nullptr;  // the caption's text id in the form's texts
  int id = 0;                    // a fixed control id; 0 takes an automatic one
  std::string hint = {};         // a hint (or a hint id) also turns ShowHint on
  const char* hintId = nullptr;
  // The font before the caption, so that a label sizes itself to it.
  TColor fontColor = clNone;
  int fontHeight = 0;
};

// A control owned by form, on p.parent. beforeWindow, when given, sets what
// must be known before the window is created (a combo box's style).
template <class T, class F = std::nullptr_t>
T* Make(TForm* form, const Place& p, F beforeWindow = nullptr) {
  T* c = new T(form);
  if (p.id) c->SetCtlId(p.id);
  if constexpr (!std::is_same_v<F, std::nullptr_t>) beforeWindow(c);
  // Everything is known before the parent takes the control, so that its
  // window is made once with its place, font, caption and hint; setting them
  // on a made window costs a round of window messages each, which a form of
  // many controls pays on the thread the operator is waiting on.
  c->SetBounds(p.left, p.top, p.width ? p.width : c->Width(), p.height ? p.height : c->Height());
  if (p.fontColor != clNone) c->Font()->SetColor(p.fontColor);
  if (p.fontHeight) c->Font()->SetHeight(p.fontHeight);
  if (!p.caption.empty()) c->SetCaption(p.caption);
  if (p.textId) form->Texts.Caption(c, p.textId);
  if (!p.hint.empty() || p.hintId) {
    c->SetHint(p.hint);
    c->SetShowHint(true);
  }
  if (p.hintId) form->Texts.Hint(c, p.hintId);
  c->SetParent(p.parent);
  return c;
}

// A menu item owned by form at the end of parent's items.
inline TMenuItem* MakeItem(TForm* form, TMenuItem* parent, const std::string& caption, const char* textId = nullptr) {
  auto* item = new TMenuItem(form);
  item->SetCaption(caption);
  parent->Add(item);
  if (textId) form->Texts.Caption(item, textId);
  return item;
}

}  // namespace ui
