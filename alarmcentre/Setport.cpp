/*
 * Loads, checks and saves three settings, which the XML file holds as the root's first three
 * children, found by position and not by name. The constructor calls FormShow itself, so the file
 * is created if absent, read, and passed to FmMain, and receiving may start, before the dialog is
 * ever shown. OKClick checks the edits, writes the file and then updates FmMain. FmSettings is
 * cleared on closing and on destruction, so it does not outlive the form.
 */
#include "alarmcentre/Setport.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "alarmcentre/Alarm.h"
#include "alarmcentre/core/settings.h"
#include "base/outfile.h"
#include "recorder/hostbook/bookdoc.h"
#include "ui/dialogs.h"
#include "ui/textsource.h"

TFmSettings* FmSettings = nullptr;

namespace {
// Empty text stands for a missing root, index or child.
std::string ChildText(const TBookNode& root, int i) {
  return root && i < root.ChildCount() && root.Child(i) ? root.Child(i).Text() : std::string();
}

void Inform(const std::string& text) { ui::ShowBox(ui::BoxKind::Information, text); }
}  // namespace

void TellPortOutOfRange() {
  ui::OpenTextSection();
  Inform(ui::LoadText("IDM_M40"));
}

TFmSettings::TFmSettings(TComponent* owner) : TForm(owner, "TFmSettings") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(275, 143);
  Texts.Caption(this, "ID_SETPORT_CAPTION");
  GroupBox1 = ui::Make<TGroupBox>(this, {this, 8, 8, 263, 87, "\xB2\xCE\xCA\xFD\xC9\xE8\xD6\xC3 ", "ID_SP_GBOX_CAPTION"});
  Label1 = ui::Make<TLabel>(this, {GroupBox1, 8, 18, 135, 13, " UDP ", "ID_SETPORT_LABEL1"},
                            [](TLabel* l) { l->AutoSize = false; });
  Label1->SetAlignment(taRightJustify);
  EdtPort = ui::Make<TEdit>(this, {GroupBox1, 147, 16, 70, 21});
  EdtPort->SetMaxLength(5);
  Label2 = ui::Make<TLabel>(this, {GroupBox1, 8, 40, 135, 13, "", "ID_SETPORT_LABEL2"},
                            [](TLabel* l) { l->AutoSize = false; });
  Label2->SetAlignment(taRightJustify);
  EdtInfoCounts = ui::Make<TEdit>(this, {GroupBox1, 147, 38, 70, 21});
  // Two digits hold every accepted count, 1 to 20.
  EdtInfoCounts->SetMaxLength(2);
  CbxStartWhenRun = ui::Make<TCheckBox>(this, {GroupBox1, 6, 64, 250, 17, "", "ID_SETPORT_CHECKBOX"});
  OK = ui::Make<TButton>(this, {this, 118, 104, 70, 25, "\xC8\xB7\xB6\xA8", "ID_SETPORT_OK"});
  OK->SetDefault(true);
  // Off until FormShow has set path_ and filled the edits, since OKClick relies on both.
  OK->SetEnabled(false);
  Cancel = ui::Make<TButton>(this, {this, 194, 104, 70, 25, "\xC8\xA1\xCF\xFB", "ID_SETPORT_CANCAEL"});
  Cancel->SetCancel(true);
  auto digitsOnly = [](TObject*, char& key) {
    // 8 is the backspace key, and a key set to 0 is dropped. This sees single keys and not the
    // whole text, so the ranges are checked in OKClick.
    if (!(key >= '0' && key <= '9') && key != 8) key = 0;
  };
  EdtPort->OnKeyPress = digitsOnly;
  EdtInfoCounts->OnKeyPress = digitsOnly;
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  Cancel->OnClick = [this](TObject*) { Close(); };
  // Showing the form loads nothing again, as the constructor has already run FormShow.
  OnShow = [](TObject*) {};
  OnClose = [this](TObject*, TCloseAction& a) {
    if (FmMain) FmMain->MinimizeToTray();
    // The form is freed after closing, so the global pointer must be cleared with it.
    a = caFree;
    if (FmSettings == this) FmSettings = nullptr;
  };
  // An exception from here leaves the constructor and reaches WinMain, which shows it and ends the
  // program.
  FormShow(nullptr);
}

TFmSettings::~TFmSettings() {
  if (FmSettings == this) FmSettings = nullptr;
}

void TFmSettings::FormShow(TObject*) {
  // The file name is appended directly, so the folder must end with a backslash.
  path_ = (FmMain ? FmMain->LogFolder() : ui::ProgramFolder() + "Sentova\\") + "settings.xml";
  if (GetFileAttributesA(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Whole or not there: a cut file would be read as settings.
    base::WriteFault fault = base::WriteFault::kNone;
    if (!base::WriteWholeFile(path_, sentova::kDefaultSettingsXml, std::strlen(sentova::kDefaultSettingsXml), true,
                              &fault)) {
      ui::OpenTextSection();
      std::string text = fault == base::WriteFault::kDiskFull
                             ? ui::LoadTextOr("ID_SETTINGS_DISK_FULL", "The settings file %s cannot be created: its disk is full.")
                             : ui::LoadTextOr("ID_SETTINGS_NOT_CREATED", "The settings file %s cannot be created.");
      // A translated text may lack the placeholder; the path then goes on a line above it, so the
      // operator still learns which file is meant.
      const size_t at = text.find("%s");
      if (at == std::string::npos) text = path_ + "\n" + text;
      else text.replace(at, 2, path_);
      throw std::runtime_error(text);
    }
  }
  TBookDocument doc;
  TBookNode root;
  if (doc.LoadFromFile(path_)) root = doc.DocumentElement();
  // A file that does not load, or has fewer than three elements, leaves the
  // defaults, and the operator is told which file it was.
  std::string port = "4000", counts = "5", start = "0";
  if (root && root.ChildCount() >= 3) {
    port = ChildText(root, 0);
    counts = ChildText(root, 1);
    start = ChildText(root, 2);
  } else {
    ui::OpenTextSection();
    std::string text = ui::LoadTextOr(
        "ID_SETTINGS_UNREADABLE", "The settings file %s cannot be read; the default settings apply until they are saved.");
    const size_t at = text.find("%s");
    if (at == std::string::npos) text = path_ + "\n" + text;
    else text.replace(at, 2, path_);
    Inform(text);
  }
  // A port the dialog would refuse is refused from the file as well, and so
  // is a text that names no port: the receiver stays off until a port in
  // range is saved, rather than listening on one the operator never chose.
  const int udpPort = sentova::PortFromText(port);
  const bool portAccepted = sentova::PortAccepted(udpPort);
  // A number is shown in its plain form, so " 04000 " becomes 4000. When no port can be read, the
  // file's own text stays in the edit for the operator to correct: "abc" is shown as "abc".
  EdtPort->SetText(udpPort != 0 ? std::to_string(udpPort) : port);
  EdtInfoCounts->SetText(counts);
  CbxStartWhenRun->SetChecked(start != "0");
  if (!portAccepted) TellPortOutOfRange();
  if (FmMain) {
    // A refused port is passed on too: with 80 or 0 here, PortAccepted fails in WinMain and the
    // program stays open for a valid one instead of ending.
    FmMain->UDPPort = udpPort;
    FmMain->ScrollCounts = sentova::IntOr(counts, sentova::kDefaultScrollCounts);
    // Called after UDPPort and ScrollCounts are set, so that receiving starts with the loaded
    // values in place.
    if (portAccepted && CbxStartWhenRun->Checked() && !FmMain->Receiving()) FmMain->StartReceiving();
    FmMain->StartWhenRun = CbxStartWhenRun->Checked();
  }
  OK->SetEnabled(true);
  // When no text section opens, the captions given in the constructor stay.
  if (ui::OpenTextSection()) ApplyLanguage();
}

void TFmSettings::ApplyLanguage() { Texts.Apply(); }

void TFmSettings::OKClick(TObject*) {
  // An emptied edit takes its default, which is then checked and saved like a typed value.
  if (EdtPort->Text().empty()) EdtPort->SetText(std::to_string(sentova::kDefaultPort));
  if (EdtInfoCounts->Text().empty()) EdtInfoCounts->SetText(std::to_string(sentova::kDefaultScrollCounts));
  // Text that is no number becomes 0, which is outside the range and so refused.
  if (!sentova::PortAccepted(sentova::IntOr(EdtPort->Text(), 0))) {
    Inform(ui::LoadText("IDM_M40"));
    EdtPort->SetFocus();
    EdtPort->SelectAll();
    return;
  }
  // A count of 0 or 21 is refused; 5 is put in its place and selected, and nothing is saved until
  // OK is pressed again.
  if (!sentova::ScrollCountAccepted(sentova::IntOr(EdtInfoCounts->Text(), sentova::kDefaultScrollCounts))) {
    Inform(ui::LoadText("ID_SCROLLCOUNT_BEYOND20"));
    EdtInfoCounts->SetText("5");
    EdtInfoCounts->SetFocus();
    EdtInfoCounts->SelectAll();
    return;
  }
  const std::string start = CbxStartWhenRun->Checked() ? "1" : "0";
  TBookDocument doc;
  TBookNode root;
  // The file is read again and only three texts are replaced, so anything else it holds is kept.
  if (doc.LoadFromFile(path_)) root = doc.DocumentElement();
  if (!root || root.ChildCount() < 3) {
    // Written anew in the default file's shape.
    doc.LoadFromBytes(sentova::kDefaultSettingsXml);
    root = doc.DocumentElement();
  }
  root.Child(0).SetText(EdtPort->Text());
  root.Child(1).SetText(EdtInfoCounts->Text());
  root.Child(2).SetText(start);
  // The operator's OK writes the settings over a broken file read from its
  // copy (its bytes are kept aside): what the dialog shows is what is saved.
  doc.AcceptRescue();
  doc.SaveToFile(path_);
  // Updated after the save, so an exception from saving leaves the running values as they were.
  if (FmMain) {
    FmMain->UDPPort = sentova::IntOr(EdtPort->Text(), sentova::kDefaultPort);
    FmMain->ScrollCounts = sentova::IntOr(EdtInfoCounts->Text(), sentova::kDefaultScrollCounts);
    FmMain->StartWhenRun = CbxStartWhenRun->Checked();
  }
  Inform(ui::LoadText("ID_UPDATE_SUCCEED"));
  // Hidden and not closed: OnClose does not run, so the form and FmSettings stay.
  Hide();
}
