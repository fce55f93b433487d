// The right pane: one session's recorded files, sortable by any column, with
// a context menu to play one file or copy the chosen ones.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/ui.h"

namespace dorrak {

constexpr int kCommandPlay = 32773;
constexpr int kCommandDownload = 32774;

class TFileView {
 public:
  TFileView(TForm* form, TControl* parent);
  TListView* List() const { return list_; }
  // Session -1 or no disk empties the list.
  void ShowFiles(void* disk, int session);
  void ReloadTexts();   // columns anew, then the rows
  // The chosen rows (session << 16 | file), from the top of the list down.
  std::function<void(uint32_t row)> OnPlay;
  std::function<void(const std::vector<uint32_t>& rows)> OnDownload;

 private:
  void AddColumns();
  void Sort(int column);
  void Play();
  void Download();
  TForm* form_;
  TListView* list_;
  TPopupMenu* menu_;
  TMenuItem* play_;
  TMenuItem* download_;
  void* disk_ = nullptr;
  int session_ = -1;
  int sortColumn_ = 0;
  bool ascending_ = true;
  bool sorted_ = false;
};

}  // namespace dorrak
