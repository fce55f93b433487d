// Saving a change of the host book at once: when the save fails the change
// is taken back in the document, so that no later save writes it silently.
#pragma once
#include <string>
#include <vector>

#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

// An attribute as it was before a change, to put back when the save fails.
struct TSavedAttribute {
  TBookNode node;
  std::string name;
  bool present;
  std::wstring value;
};

TSavedAttribute Remember(const TBookNode& node, const std::string& name);
void Restore(std::vector<TSavedAttribute>& saved);
// Saves the book; on failure puts `saved` back and shows the save's error.
bool SaveBookOrUndo(std::vector<TSavedAttribute>& saved);
