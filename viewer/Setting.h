// The settings dialog: snapshot and clip folders, snapshot format and the
// on-picture display items, kept in the registry.
#pragma once
#include <memory>
#include <string>

#include "ui/registry.h"
#include "ui/ui.h"

// A read-only folder field with a browse button beside it.
class TBrowseEdit : public TEdit {
 public:
  TBrowseEdit(TForm* owner, TControl* parent, int left, int top, int width, int id, int buttonId);
  TButton* Browse;
};

class TSettingForm : public TForm {
 public:
  explicit TSettingForm(TComponent* owner);
  TGroupBox *LMDGroupBox1, *LMDGroupBox2, *LMDGroupBox3;
  TLabel *LMDSimpleLabel1, *LMDSimpleLabel2, *LMDSimpleLabel3, *LMDSimpleLabel4;
  TBrowseEdit *LMDBrowseEdit1, *LMDBrowseEdit2;
  TRadioButton *LMDRadioButton1, *LMDRadioButton2;
  TCheckBox *LMDCheckBox1, *LMDCheckBox2, *LMDCheckBox3, *LMDCheckBox4;
  TButton *ApplyButton, *ConfirmButton, *CancelButton;

  void FormShow(TObject* Sender);
  void AnyChange(TObject* Sender);
  void ApplyButtonClick(TObject* Sender);
  void ConfirmButtonClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);

  // The on-picture display mask of the four check boxes.
  int OsdMask() const;
  // Sets the controls from the eight values (the panel's load does this too).
  void SetControls(bool jpeg, bool bmp, bool time, bool speed, bool name, bool info, const std::string& browser1,
                   const std::string& browser2);

 private:
  // Writes the eight values and applies the display; throws on a failing write.
  void Store();
  std::unique_ptr<TRegistry> Registry;
  bool jpeg1 = false, bmp1 = true, time1 = true, speed1 = true, name1 = true, info1 = true;
  std::string Browser1, Browser2;
  bool loading_ = false;
};
extern TSettingForm* SettingForm;

namespace brenviker {
// The registry key of the settings, from the machine's root.
constexpr const char kSettingsKey[] = "\\SOFTWARE\\QUORVANDEL\\BRENVIKER\\info";
}  // namespace brenviker
