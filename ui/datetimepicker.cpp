/*
 * Wraps the system date and time picker and keeps its value in value_, so that the value outlives
 * the window. HandleCreated pushes it into the control, and a change notice refreshes it before
 * OnChange runs.
 */
#include "ui/datetimepicker.h"

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TControl(AOwner) {
  width_ = 186;
  height_ = 21;
  tabStop_ = true;
  GetLocalTime(&value_);
}

void TDateTimePicker::GetCreateParams(CreateParams& p) {
  p.className = DATETIMEPICK_CLASSA;
  p.style = Kind == dtkTime ? DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT;
}

void TDateTimePicker::HandleCreated() { SendMessageA(hwnd_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value_)); }

// Must read while the window still exists; a window created later starts from this value.
void TDateTimePicker::HandleDestroying() { value_ = DateTime(); }

SYSTEMTIME TDateTimePicker::DateTime() const {
  SYSTEMTIME t = value_;
  // Any answer but GDT_VALID falls back to the kept value.
  if (hwnd_ && SendMessageA(hwnd_, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)) != GDT_VALID) t = value_;
  return t;
}

void TDateTimePicker::SetDateTime(const SYSTEMTIME& t) {
  value_ = t;
  if (hwnd_) SendMessageA(hwnd_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value_));
}

bool TDateTimePicker::NotifyNotify(NMHDR* hdr, LRESULT& result) {
  if (hdr->code != DTN_DATETIMECHANGE) return false;
  value_ = DateTime();
  result = 0;
  if (OnChange) OnChange(this);
  return true;
}
