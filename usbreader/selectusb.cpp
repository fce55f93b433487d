/*
 * Lets the user pick one of the USB disks Windows lists in the registry. Each showing fills the
 * list anew and puts the number found into the label. A row carries the number of its registry
 * value, and Ok hands that number out in Result before it closes the dialog.
 */
#include "usbreader/selectusb.h"

#include <cstdio>

#include "usbreader/core/texts.h"
#include "ui/dialogs.h"

namespace dorrak {
namespace {
constexpr char kDiskEnumKey[] = "System\\CurrentControlSet\\Services\\Disk\\Enum";

// Closes the key on every way out of FillList, the early returns included.
struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};
}  // namespace

TSelectUsbDlg::TSelectUsbDlg(TComponent* owner) : TForm(owner, "TSelectUsbDlg") {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("Select USB device");
  SetClientSize(320, 200);
  label_ = ui::Make<TLabel>(this, {this, 10, 10, 300, 16, "", nullptr, kSelectUsbLabelId});
  list_ = ui::Make<TListBox>(this, {this, 10, 32, 300, 120, "", nullptr, kSelectUsbListId});
  // A double click with no row chosen is ignored, whereas the OK button then shows a message.
  list_->OnDblClick = [this](TObject*) {
    if (list_->ItemIndex() >= 0) Ok();
  };
  auto* ok = ui::Make<TButton>(this, {this, 150, 165, 75, 25, "OK", nullptr, IDOK});
  ok->SetDefault(true);
  ok->OnClick = [this](TObject*) { Ok(); };
  auto* cancel = ui::Make<TButton>(this, {this, 235, 165, 75, 25, "Cancel", nullptr, IDCANCEL});
  cancel->ModalResult = mrCancel;
  cancel->SetCancel(true);
  OnShow = [this, ok, cancel](TObject*) {
    const int found = FillList();
    char fixed[96];
    std::snprintf(fixed, sizeof fixed, "\xC7\xEB\xD1\xA1\xD4\xF1USB\xC9\xE8\xB1\xB8\xA3\xA8\xD5\xD2\xB5\xBD %d \xB8\xF6USB\xC9\xE8\xB1\xB8\xA3\xA9\xA3\xBA", found);
    // The fixed text stands when no language section can be opened; otherwise the loaded texts
    // replace it.
    label_->SetCaption(fixed);
    if (!ui::OpenTextSection()) return;
    SetCaption(ui::LoadText("IDD_SELECTUSB_TITLE"));
    ok->SetCaption(ui::LoadText("ID_BTN_OK"));
    cancel->SetCaption(ui::LoadText("ID_BTN_CANCEL"));
    label_->SetCaption(ui::LoadText("IDD_SELECTUSB_TEXT1") + " (" + ui::LoadText("IDD_SELECTUSB_TEXT2") + " " +
                       std::to_string(found) + " " + ui::LoadText("IDD_SELECTUSB_TEXT3") + "): ");
  };
}

void TSelectUsbDlg::Inform(const char* id) {
    ui::ShowBoxOver(Handle(), ui::BoxKind::Information, ui::LoadTextOr(id, id));
}

// Returns how many USB disks were listed. When a value cannot be read, which includes one longer
// than the buffer, the reading ends there and the rows found so far stay.
int TSelectUsbDlg::FillList() {
  list_->Items->Clear();
  int found = 0;
  Key key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDiskEnumKey, 0, KEY_READ, &key.h) != ERROR_SUCCESS) {
    Inform("IDD_M_7");
    return 0;
  }
  DWORD count = 0, size = sizeof count, type = 0;
  // The size is checked too, so a value shorter than a DWORD is not taken for a count.
  if (RegQueryValueExA(key.h, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
      size != sizeof count) {
    Inform("IDD_M_8");
    return 0;
  }
  for (DWORD i = 0; i < count; ++i) {
    char data[260];
    DWORD n = sizeof data;
    if (RegQueryValueExA(key.h, std::to_string(i).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &n) !=
        ERROR_SUCCESS) {
      Inform("IDD_M_9");
      return found;
    }
    // The length goes along because registry strings need not end in a null.
    const std::string text = DiskEntryText(data, n);
    if (!IsUsbDiskEntry(text)) continue;
    ++found;
    // The value's number is stored, not the row: if values 0 and 2 are USB disks, rows 0 and 1
    // carry 0 and 2.
    list_->Items->AddObject(text, reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
  }
  return found;
}

void TSelectUsbDlg::Ok() {
  const int i = list_->ItemIndex();
  if (i < 0) {
    Inform("IDD_M_6");
    return;
  }
  Result = static_cast<int>(reinterpret_cast<uintptr_t>(list_->Items->GetObject(i)));
  SetModalResult(mrOk);
}

}  // namespace dorrak
