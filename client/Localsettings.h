// Korvex's own settings, kept as attributes of the host book's root.
#pragma once
#include <string>

#include "ui/ui.h"

// A numeric setting; one that is missing or not a number counts as 0, so that
// a hand-edited book still opens every dialog.
int SettingNumber(const TXMLNode& root, const char* name);
// A text setting; a missing one is empty.
std::string SettingText(const TXMLNode& root, const char* name);
// Stores a setting and writes the whole host book.
void StoreSetting(TXMLNode root, const char* name, const std::string& value);
