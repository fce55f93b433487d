// Adjust page of the system configuration dialog: contrast, brightness,
// colour and saturation of every channel, edited one channel at a time.
#include <algorithm>

#include "client/F_system_config.h"
#include "client/F_system_config_fields.h"
#include "client/Adminsession.h"
#include "client/Shell.h"
#include "client/Sysconfigids.h"

namespace {

// Columns of adjust_. The edits' names do not match them: Saturation holds the contrast, Luminance
// the brightness, Chroma the colour, and MskSaturation the saturation.
enum { kContrast = 0, kBrightness = 1, kColour = 2, kSaturationValue = 3 };

}  // namespace

void TSystemConfig::BuildAdjustPage() {
  TTabSheet* p = TabSheet7;
  AddLabel(p, 16, 16, "Channel", "ID_SCT7_LC1");  // Label55
  SelectChannel_CB = AddChoice(p, 150, 16, 140, {}, sysconfigids::kAdjustChannel);
  Label41 = AddLabel(p, 16, 56, "Contrast", "ID_SCT7_LC3");
  Saturation = AddEdit(p, 150, 56, 40, 2, sysconfigids::kContrast);
  Label50 = AddLabel(p, 16, 88, "Brightness", "ID_SCT7_LC4");
  Luminance = AddEdit(p, 150, 88, 40, 2, sysconfigids::kBrightness);
  Label51 = AddLabel(p, 16, 120, "Colour", "ID_SCT7_LC5");
  Chroma = AddEdit(p, 150, 120, 40, 2, sysconfigids::kColour);
  AddLabel(p, 16, 152, "Saturation", "ID_SCT1_LC23");  // LabSaturation
  MskSaturation = AddEdit(p, 150, 152, 40, 2, sysconfigids::kSaturation);
  AddLabel(p, 16, 184, "Horizontal", "ID_SCT7_LC6")->SetEnabled(false);  // Label52
  MaskEdit4 = AddEdit(p, 150, 184, 40, 2);
  AddLabel(p, 16, 216, "Vertical", "ID_SCT7_LC7")->SetEnabled(false);  // Label53
  MaskEdit5 = AddEdit(p, 150, 216, 40, 2);
  // These two have no handler and are not read by the load and store methods of this page.
  MaskEdit4->SetEnabled(false);
  MaskEdit5->SetEnabled(false);

  SelectChannel_CB->OnChange = [this](TObject* s) { SelectChannel_CBSelect(s); };
  // Each handler ties its edit to one column of adjust_ and gives the default text for
  // NormaliseTwoDigits. The edits are not passed to Bind, since AdjustEditChange must store the
  // value before it reports the change.
  Saturation->OnChange = [this](TObject*) { AdjustEditChange(Saturation, kContrast, "50"); };
  Luminance->OnChange = [this](TObject*) { AdjustEditChange(Luminance, kBrightness, "60"); };
  Chroma->OnChange = [this](TObject*) { AdjustEditChange(Chroma, kColour, "60"); };
  MskSaturation->OnChange = [this](TObject*) { AdjustEditChange(MskSaturation, kSaturationValue, "60"); };
  MskSaturation->OnExit = [this](TObject* s) { MskSaturationExit(s); };
}

// Copies the levels of all channels into adjust_. The page edits that copy, so switching channels
// loses nothing, and g_sysconfig changes only in StoreAdjust.
void TSystemConfig::LoadAdjust() {
  for (size_t c = 0; c < korvex::kConfigChannels; ++c) {
    const korvex::CHANNELCONFIG& ch = g_sysconfig.channels[c];
    adjust_[c][kContrast] = ch.contrast;
    adjust_[c][kBrightness] = ch.brightness;
    adjust_[c][kColour] = ch.colour;
    adjust_[c][kSaturationValue] = ch.saturation;
  }
  // The recorders the host book names; never more than the record holds.
  int count = MainWindowForm() ? AdminChannelCount : 0;
  // The list can be longer than the recorder's own count: with AdminChannelCount 16 and Channels()
  // 8, entries 9 to 16 are offered but show "00". A count of 0 falls back to Channels().
  if (count <= 0) count = Channels();
  if (count > static_cast<int>(korvex::kConfigChannels)) count = static_cast<int>(korvex::kConfigChannels);
  const std::string channel = ui::LoadTextOr("ID_SCT7_LI1", "Channel ");
  SelectChannel_CB->Items->Clear();
  for (int c = 1; c <= count; ++c) SelectChannel_CB->Items->Add(channel + std::to_string(c));
  SelectChannel_CB->SetItemIndex(0);
  // Called directly, so the first fill does not depend on the list reporting its new index.
  ShowAdjustChannel();
}

// Filling the edits is no edit: channels the recorder does not have show "00"
// without that zero reaching their bytes.
void TSystemConfig::ShowAdjustChannel() {
  const int i = SelectChannel_CB->ItemIndex();
  if (i < 0 || i >= static_cast<int>(korvex::kConfigChannels)) return;
  const bool on = i < Channels();
  for (TControl* c : std::initializer_list<TControl*>{Label41, Label50, Label51, Saturation, Luminance, Chroma})
    c->SetEnabled(on);
  // loading_ would not be enough here: channels are also switched after loading, and OnEditChange
  // tests it only after AdjustEditChange has written to adjust_.
  showingAdjust_ = true;
  if (on) {
    // Levels are bytes and may exceed two digits. A level of 128 stays in adjust_ and is stored
    // unchanged as long as the operator does not edit it.
    Saturation->SetText(std::to_string(adjust_[i][kContrast]));
    Luminance->SetText(std::to_string(adjust_[i][kBrightness]));
    Chroma->SetText(std::to_string(adjust_[i][kColour]));
    MskSaturation->SetText(std::to_string(adjust_[i][kSaturationValue]));
  } else {
    for (TEdit* e : {Saturation, Luminance, Chroma, MskSaturation}) e->SetText("00");
  }
  showingAdjust_ = false;
}

void TSystemConfig::SelectChannel_CBSelect(TObject*) { ShowAdjustChannel(); }

// Takes one typed level into adjust_ for the selected channel. The text is normalised first; if
// that changes it, setting the new text runs this method again and the inner call does the
// storing. NormaliseTwoDigits must therefore return its own output unchanged, or the calls would
// not end.
void TSystemConfig::AdjustEditChange(TEdit* edit, int value, const char* defaultText) {
  if (showingAdjust_) return;
  const std::string text = korvex::NormaliseTwoDigits(edit->Text(), defaultText);
  if (text != edit->Text()) {
    edit->SetText(text);  // comes back here with the normalised text
    return;
  }
  const int i = SelectChannel_CB->ItemIndex();
  // An empty text or no selected channel leaves the earlier level as it was.
  if (text.empty() || i < 0 || i >= static_cast<int>(korvex::kConfigChannels)) return;
  adjust_[i][value] = korvex::TextToIntDef(text, 0);
  OnEditChange(edit);
}

void TSystemConfig::MskSaturationExit(TObject*) {
  const std::string t = korvex::TrimText(MskSaturation->Text());
  // Pads a single digit on leaving the box: "7" has one character and is below 10, so it becomes
  // "07". The default of 50 keeps an empty text out of this step, and the next line turns it into
  // "00".
  if (t.size() < 2 && korvex::TextToIntDef(t, 50) < 10) MskSaturation->SetText("0" + t);
  if (korvex::TrimText(MskSaturation->Text()).empty()) MskSaturation->SetText("00");
}

// Writes adjust_ back for all channels of the record, not just the one shown. It has nothing to
// refuse; the result is there for the chain in StoreAll.
bool TSystemConfig::StoreAdjust() {
  // Limits before narrowing: a bare cast would turn 300 into 44, while this gives 255.
  auto level = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  for (size_t c = 0; c < korvex::kConfigChannels; ++c) {
    korvex::CHANNELCONFIG& ch = g_sysconfig.channels[c];
    ch.contrast = level(adjust_[c][kContrast]);
    ch.brightness = level(adjust_[c][kBrightness]);
    ch.colour = level(adjust_[c][kColour]);
    ch.saturation = level(adjust_[c][kSaturationValue]);
  }
  return true;
}
