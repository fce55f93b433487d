/*
 * Reads take any node and fall back to 0 or an empty text; a store changes the given node but
 * saves the main host book, so the node must belong to that book.
 */
#include "client/Localsettings.h"

#include "client/Shell.h"
#include "recorder/hostbook/hostbook.h"

int SettingNumber(const TBookNode& root, const char* name) {
  int value = 0;
  if (!root || !root.HasAttribute(name)) return 0;
  if (!ui::TryStrToInt(root.Attribute(name), value)) return 0;
  return value;
}

std::string SettingText(const TBookNode& root, const char* name) {
  if (!root || !root.HasAttribute(name)) return std::string();
  return root.Attribute(name);
}

void StoreSetting(TBookNode root, const char* name, const std::string& value) {
  if (!root) return;
  root.SetAttribute(name, value);
  if (MainHostBook()) MainHostBook()->Save();
}
