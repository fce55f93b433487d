// The network-backup dialog driven as an operator drives it, over a Korvex
// logged in as administrator: what the download tests and the soak share.
#pragma once
#include <string>
#include <vector>

#include "tests/korvex/korvexsession.h"

namespace korvextest {

class NetBackupSession : public KorvexSession {
 protected:
  explicit NetBackupSession(const char* suite) : KorvexSession(suite) {}

  // Removes the download folder with what landed in it.
  void TearDown() override;

  // A new download folder at the top of drive C.
  void MakeDownloadFolder();
  HWND DlgCtl(int id);
  void OpenDialog();
  // Searches from a year back to now; waits for `want` rows.
  void SearchAll(size_t want);
  // Chooses the download folder in the folder chooser.
  void ChooseFolder();
  // Selects every row and starts the download.
  void DownloadAll();
  // A box of the program with that title and text, confirmed.
  void ExpectBox(const std::string& title, const std::string& text);
  std::vector<std::string> FolderFiles();

  HWND dlg_ = nullptr;
  std::string downFolder_;
};

}  // namespace korvextest
