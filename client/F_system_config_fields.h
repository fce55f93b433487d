// Choices and number boxes of the configuration dialogs against record fields.
#pragma once
#include <string>

#include "recorder/config/config_choices.h"
#include "recorder/config/config_text.h"
#include "ui/ui.h"

// A value outside the choice's items selects nothing.
inline void ShowChoice(TComboBox* choice, unsigned value) {
  choice->SetItemIndex(korvex::ChoiceIndex(value, choice->Items->Count()));
}
// With nothing selected the field keeps the value it was loaded with.
template <class T>
void TakeChoice(TComboBox* choice, T& field) {
  field = static_cast<T>(korvex::StoredChoice(choice->ItemIndex(), choice->Items->Count(), field));
}
inline void ShowNumber(TEdit* edit, unsigned value) { edit->SetText(std::to_string(value)); }
