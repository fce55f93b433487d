// Control ids of the demo program, shared with the tests that drive it.
#pragma once

namespace demo {
constexpr char kTitle[] = "Ui Demo";
constexpr char kModalTitle[] = "Demo Dialog";
constexpr char kBoxTextId[] = "IDM_DEMO_ASK";
constexpr char kBoxTitleId[] = "IDM_TITLE_QUESTION";
// What the demo's fake text source answers for those ids.
constexpr char kBoxText[] = "Keep the recording?";
constexpr char kBoxTitle[] = "Demo question";
// The box button shows a box of each kind in turn, the question first: the
// kinds' title ids and what the demo's text source answers for them.
struct BoxKindCase {
  const char* titleId;
  const char* title;
  const char* icon;   // as guidriver::BoxIcon names it
};
constexpr BoxKindCase kBoxKinds[] = {{kBoxTitleId, kBoxTitle, "question"},
                                     {"IDM_TITLE_ERROR", "Demo error", "error"},
                                     {"IDM_TITLE_ALARM", "Demo warning", "warning"},
                                     {"IDM_TITLE_INFO", "Demo information", "information"}};

enum Id {
  kClickBtn = 100, kClicksLabel, kEdit, kPasswordEdit, kDigitsEdit, kEditLabel, kCheck, kCheckLabel,
  kRadioA, kRadioB, kRadioLabel, kCombo, kComboLabel, kTrack, kTrackLabel, kProgress, kList, kListLabel,
  kTree, kTreeLabel, kPages, kPageLabel, kPanel, kMenuLabel, kImageBtn1, kImageBtn2, kImageLabel,
  kImage, kModalBtn, kModalLabel, kBoxBtn, kBoxLabel, kIntervalCombo, kTicksLabel, kGroup,
  kSheetButton, kDialogEdit, kDialogOk, kDialogCancel, kHoldLabel,
};
}  // namespace demo
