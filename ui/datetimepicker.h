// Date and time picker.
#pragma once
#include "ui/control.h"

enum TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public TControl {
 public:
  explicit TDateTimePicker(TComponent* AOwner);
  TDateTimeKind Kind = dtkDate;   // before the window exists
  // The shown date and time (the other half is kept as set).
  SYSTEMTIME DateTime() const;
  void SetDateTime(const SYSTEMTIME& t);
  // Raised when the user changes the value.
  TNotifyEvent OnChange;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  void HandleDestroying() override;
  bool NotifyNotify(NMHDR* hdr, LRESULT& result) override;

 private:
  SYSTEMTIME value_;
};
