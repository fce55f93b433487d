// The right pane: one session's recorded files, sortable by any column, with
// a context menu to play one file or copy the chosen ones.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/ui.h"
#include "usbreader/slices.h"

namespace dorrak {

constexpr int kCommandPlay = 32773;
constexpr int kCommandDownload = 32774;

class TFileList;

// One row: its item data and its cells' texts, made once when the list is
// filled, so that showing and sorting read no record.
struct FileRow {
  uint32_t data;
  uint32_t channel;
  long channelKey;   // the channel cell as a number, as the sort reads it
  std::string start, end;
  const std::string* type;
  const std::string* quality;
  const std::string* audio;
};

class TFileView {
 public:
  TFileView(TForm* form, TControl* parent);
  TListView* List() const;
  // Session -1 or no disk empties the list. The rows come a slice at a
  // time: those of a session of a few files are in before this returns.
  void ShowFiles(void* disk, int session);
  void ReloadTexts();   // columns anew, then the rows
  // The chosen rows (session << 16 | file), from the top of the list down.
  std::function<void(uint32_t row)> OnPlay;
  std::function<void(const std::vector<uint32_t>& rows)> OnDownload;

 private:
  void AddColumns();
  // Rows of the session being listed until `until`; false once all are in.
  bool AddRows(std::chrono::steady_clock::time_point until);
  void Sort(int column);
  void Play();
  void Download();
  std::string Cell(int row, int column) const;
  const std::string* ValueText(const char* id, uint32_t value);
  std::vector<uint32_t> SelectedRows() const;   // item data, top down
  TForm* form_;
  TFileList* list_;
  std::vector<FileRow> rows_;
  std::vector<std::unique_ptr<std::string>> valueTexts_;   // the type, quality and audio texts in use
  std::vector<std::pair<std::string, const std::string*>> valueIndex_;
  TPopupMenu* menu_;
  TMenuItem* play_;
  TMenuItem* download_;
  std::unique_ptr<TSlices> slices_;
  uint32_t count_ = 0;   // the files of the session being listed
  bool listing_ = false;
  uint32_t shownRows_ = 0;                         // the rows the list knows of
  std::chrono::steady_clock::time_point shown_;   // when they were last brought into sight
  void* disk_ = nullptr;
  int session_ = -1;
  int sortColumn_ = 0;
  bool ascending_ = true;
  bool sorted_ = false;
};

}  // namespace dorrak
