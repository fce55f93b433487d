// Edits: single-line TEdit and multi-line TMemo.
#pragma once
#include <memory>

#include "ui/control.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* AOwner);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);            // 0: no limit
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char c);        // '\0': plain text
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase c);
  int SelStart() const;
  void SetSelStart(int s);
  int SelLength() const;
  void SetSelLength(int n);
  void SelectAll();
  void Clear() { SetText(""); }
  // Raised whenever the text changes, by typing or by SetText.
  TNotifyEvent OnChange;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  bool CommandNotify(WORD code) override;
  virtual DWORD EditStyle() const;
  int maxLength_ = 0;
  char passwordChar_ = 0;
  bool readOnly_ = false;
  TEditCharCase charCase_ = ecNormal;
};

class TMemo : public TEdit {
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  // The lines of the text; changes go straight to the window.
  TStrings* const Lines;
  bool WordWrap = true;
  enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
  TScrollStyle ScrollBars = ssNone;

 protected:
  DWORD EditStyle() const override;
};
