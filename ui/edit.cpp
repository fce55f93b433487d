/*
 * Wraps the Windows EDIT control as a single-line edit and a multi-line memo. Settings live in
 * fields, so they can be made before the window exists: EditStyle and HandleCreated apply them at
 * creation, and the setters also send them to a live window. The selection is not stored; without
 * a window it reads as 0 and setting it does nothing. A memo's Lines holds no list either: reads
 * split the window's text, and edits split it, change it and set it whole.
 */
#include "ui/edit.h"

#include <vector>

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner) {
  width_ = 121;
  height_ = 21;
  color_ = clWindow;
  tabStop_ = true;
}

DWORD TEdit::EditStyle() const {
  DWORD s = ES_AUTOHSCROLL;
  if (passwordChar_) s |= ES_PASSWORD;
  if (readOnly_) s |= ES_READONLY;
  if (charCase_ == ecUpperCase) s |= ES_UPPERCASE;
  if (charCase_ == ecLowerCase) s |= ES_LOWERCASE;
  return s;
}

void TEdit::GetCreateParams(CreateParams& p) {
  p.className = "EDIT";
  p.style = EditStyle();
  p.exStyle = WS_EX_CLIENTEDGE;
}

void TEdit::HandleCreated() {
  // Sent even for 0: a new edit control stops typing at about 32K characters, and a limit of 0
  // raises that to the largest it can hold.
  SendMessageA(hwnd_, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  if (passwordChar_) SendMessageA(hwnd_, EM_SETPASSWORDCHAR, static_cast<unsigned char>(passwordChar_), 0);
}

void TEdit::SetMaxLength(int n) {
  maxLength_ = n < 0 ? 0 : n;
  if (hwnd_) SendMessageA(hwnd_, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  if (hwnd_) {
    SendMessageA(hwnd_, EM_SETPASSWORDCHAR, static_cast<unsigned char>(c), 0);
    Invalidate();
  }
}

void TEdit::SetReadOnly(bool r) {
  readOnly_ = r;
  if (hwnd_) SendMessageA(hwnd_, EM_SETREADONLY, r, 0);
}

void TEdit::SetCharCase(TEditCharCase c) {
  charCase_ = c;
  // Both case bits are in the mask, so that a change of case can also clear the old bit.
  if (hwnd_) UpdateStyle(EditStyle(), ES_UPPERCASE | ES_LOWERCASE);
}

int TEdit::SelStart() const {
  DWORD s = 0;
  if (hwnd_) SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&s), 0);
  return static_cast<int>(s);
}

void TEdit::SetSelStart(int s) {
  // Start and end are the same, so this drops any selection; set the start first and the length
  // after it.
  if (hwnd_) SendMessageA(hwnd_, EM_SETSEL, static_cast<WPARAM>(s), s);
}

int TEdit::SelLength() const {
  DWORD s = 0, e = 0;
  if (hwnd_) SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return static_cast<int>(e - s);
}

void TEdit::SetSelLength(int n) {
  int s = SelStart();
  // The end is exclusive: start 3 and length 4 send 3 and 7.
  if (hwnd_) SendMessageA(hwnd_, EM_SETSEL, static_cast<WPARAM>(s), s + n);
}

void TEdit::SelectAll() {
  if (hwnd_) SendMessageA(hwnd_, EM_SETSEL, 0, -1);
}

bool TEdit::CommandNotify(WORD code) {
  if (code != EN_CHANGE) return false;
  if (OnChange) OnChange(this);
  return true;
}

namespace {
// The memo's lines, read from and written to the window's text.
class TMemoLines : public TStrings {
 public:
  explicit TMemoLines(TMemo* memo) : memo_(memo) {}
  int Count() const override { return static_cast<int>(Split().size()); }
  std::string Get(int i) const override {
    auto l = Split();
    return i >= 0 && i < static_cast<int>(l.size()) ? l[static_cast<size_t>(i)] : std::string();
  }
  void Put(int i, const std::string& s) override {
    auto l = Split();
    if (i < 0 || i >= static_cast<int>(l.size())) return;
    l[static_cast<size_t>(i)] = s;
    Join(l);
  }
  void* GetObject(int) const override { return nullptr; }
  void PutObject(int, void*) override {}
  void Insert(int i, const std::string& s) override {
    auto l = Split();
    // An index equal to the count is allowed and appends.
    if (i < 0 || i > static_cast<int>(l.size())) return;
    l.insert(l.begin() + i, s);
    Join(l);
  }
  void Delete(int i) override {
    auto l = Split();
    if (i < 0 || i >= static_cast<int>(l.size())) return;
    l.erase(l.begin() + i);
    Join(l);
  }
  void Clear() override { memo_->SetText(""); }

 private:
  // A line ends at "\r\n", "\r" or "\n". "a\r\n\r\nb" gives "a", "" and "b"; a break at the very
  // end starts no further line, and empty text has no lines.
  std::vector<std::string> Split() const {
    std::vector<std::string> out;
    std::string t = memo_->Text();
    size_t b = 0;
    while (b < t.size()) {
      size_t e = t.find_first_of("\r\n", b);
      if (e == std::string::npos) e = t.size();
      out.push_back(t.substr(b, e - b));
      if (e < t.size() && t[e] == '\r') ++e;
      if (e < t.size() && t[e] == '\n') ++e;
      b = e;
    }
    return out;
  }
  void Join(const std::vector<std::string>& l) {
    std::string t;
    for (size_t i = 0; i < l.size(); ++i) t += (i ? "\r\n" : "") + l[i];
    memo_->SetText(t);
  }
  TMemo* memo_;
};
}  // namespace

TMemo::TMemo(TComponent* AOwner) : TEdit(AOwner), Lines(new TMemoLines(this)) {
  width_ = 185;
  height_ = 89;
}

TMemo::~TMemo() { delete Lines; }

// Replaces the single-line style instead of adding to it. Without ES_AUTOHSCROLL the control wraps
// its lines, and ES_WANTRETURN lets Enter start a new line in a dialog. WordWrap and ScrollBars
// are plain fields read here, so set them before the window exists.
DWORD TMemo::EditStyle() const {
  DWORD s = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
  if (!WordWrap) s |= ES_AUTOHSCROLL;
  if (readOnly_) s |= ES_READONLY;
  if (ScrollBars == ssVertical || ScrollBars == ssBoth) s |= WS_VSCROLL;
  if (ScrollBars == ssHorizontal || ScrollBars == ssBoth) s |= WS_HSCROLL;
  return s;
}
