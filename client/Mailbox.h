// The two command mailboxes: another program fills a named shared-memory
// block and sends the main window a message; Korvex reads the block and opens
// or closes live views by the caller's key, or sets a recorder's switch.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recorder/proto/mailbox.h"

// A named file mapping another program created; never creates one.
class CMemFileMapping {
 public:
  CMemFileMapping() = default;
  ~CMemFileMapping() { Close(); }
  CMemFileMapping(const CMemFileMapping&) = delete;
  CMemFileMapping& operator=(const CMemFileMapping&) = delete;

  // 0 opened with a view of `size` bytes; 1 no such mapping (or one smaller
  // than `size`); 2 already open.
  int Open(const char* name, int size);
  // Copies n bytes from the view's `offset`; -1 when not open or outside the view.
  int Read(int offset, void* buffer, int n);
  // 0 when not open, 1 closed, -1 when the handle did not close.
  int Close();

 private:
  void* view_ = nullptr;
  int open_ = 0;
  HANDLE mapping_ = nullptr;
  int size_ = 0;
};

struct MONITORINDEX {
  int32_t key;
  int32_t window;
};

// The windows opened by key, in the order of their commands.
extern std::vector<MONITORINDEX> CommandWindows;

// The handlers of the two messages.
void ReadMonitorCommand();
void ReadSwitchCommand();

void OpenCommandWindow(const proto::MONITORCOMMAND& block);
void CloseWindowByKey(int key);
void CloseAllCommandWindows();
int FindWindowByKey(int key);
int FindKeyByWindow(int w);
void RemoveKey(int key);
void ExecuteSwitchCommand(const proto::SWITCHCOMMAND& block);
