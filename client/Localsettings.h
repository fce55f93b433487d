// Korvex's own settings, kept as attributes of the host book's root.
#pragma once
#include <string>

#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

// A numeric setting; one that is missing or not a number counts as 0, so that
// a hand-edited book still opens every dialog.
int SettingNumber(const TBookNode& root, const char* name);
// A text setting; a missing one is empty.
std::string SettingText(const TBookNode& root, const char* name);
// Stores a setting and writes the whole host book.
void StoreSetting(TBookNode root, const char* name, const std::string& value);
