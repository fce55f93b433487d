/*
 * Undoes host book edits that could not be saved: callers Remember each attribute before changing
 * it, and SaveBookOrUndo puts them back.
 */
#include "client/Booksave.h"

#include "client/Shell.h"
#include "recorder/hostbook/hostbook.h"
#include "ui/dialogs.h"

TSavedAttribute Remember(const TBookNode& node, const std::string& name) {
  return {node, name, node.HasAttribute(name), node.AttributeW(name)};
}

void Restore(std::vector<TSavedAttribute>& saved) {
  for (TSavedAttribute& a : saved) {
    // An attribute that was absent is removed again, not left behind empty.
    if (a.present)
      a.node.SetAttributeW(a.name, a.value);
    else
      a.node.RemoveAttribute(a.name);
  }
}

bool SaveBookOrUndo(std::vector<TSavedAttribute>& saved) {
  if (MainHostBook()->Save()) return true;
  Restore(saved);
  ui::ShowBox(ui::BoxKind::Error, MainHostBook()->LastError());
  return false;
}
