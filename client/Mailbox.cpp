/*
 * Carries out commands that arrive in shared memory. Each read handler opens the mapping, copies
 * the block into a local buffer, closes the mapping, decodes the copy and only then acts on it.
 * Monitor commands connect or disconnect wall windows, and CommandWindows ties the caller's keys
 * to those windows. Switch commands go out over the logged-in admin connection when the host
 * matches, otherwise over a login made just for that one request.
 */
#include "client/Mailbox.h"

#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "client/Channelinfo.h"
#include "client/F_connect_progress.h"
#include "client/Livesession.h"
#include "client/Adminsession.h"
#include "client/Shell.h"
#include "recorder/proto/switches.h"

std::vector<MONITORINDEX> CommandWindows;

namespace {

// The exact size of a section: a view rounds up to whole pages, so a block
// shorter than ours would otherwise read as zeros past its end.
bool SectionAtLeast(HANDLE mapping, int size) {
  struct SectionBasic {
    PVOID base;
    ULONG attributes;
    LARGE_INTEGER size;
  } info{};
  using QuerySection = LONG(NTAPI*)(HANDLE, int, PVOID, SIZE_T, PSIZE_T);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto query = ntdll ? reinterpret_cast<QuerySection>(
                           reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySection")))
                     : nullptr;
  // Without the query function the exact size stays unknown and the block is accepted; then only
  // MapViewOfFile can still refuse it.
  if (!query) return true;
  if (query(mapping, 0, &info, sizeof info, nullptr) < 0) return false;
  return info.size.QuadPart >= size;
}

}  // namespace

int CMemFileMapping::Open(const char* name, int size) {
  if (open_) return 2;
  // SECTION_QUERY is asked for besides read and write because NtQuerySection needs that right on
  // the handle.
  HANDLE h = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE | SECTION_QUERY, TRUE, name);
  if (!h) return 1;
  void* view = size > 0 && SectionAtLeast(h, size)
                   ? MapViewOfFile(h, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(size))
                   : nullptr;
  if (!view) {
    CloseHandle(h);
    return 1;
  }
  // The members are set only once both the handle and the view exist, so a failed Open leaves the
  // object closed and ready for another try.
  mapping_ = h;
  view_ = view;
  size_ = size;
  open_ = 1;
  return 0;
}

int CMemFileMapping::Read(int offset, void* buffer, int n) {
  // Comparing n with size_ - offset avoids the overflow that offset + n could have. With size_ 100
  // and offset 90, n = 10 passes and returns 100, while n = 11 gives -1.
  if (!open_ || offset < 0 || n < 0 || offset > size_ || n > size_ - offset) return -1;
  if (n > 0) std::memcpy(buffer, static_cast<const uint8_t*>(view_) + offset, static_cast<size_t>(n));
  return offset + n;
}

int CMemFileMapping::Close() {
  if (!open_) return 0;
  UnmapViewOfFile(view_);
  view_ = nullptr;
  open_ = 0;
  const BOOL closed = CloseHandle(mapping_);
  mapping_ = nullptr;
  return closed ? 1 : -1;
}

void ReadMonitorCommand() {
  uint8_t block[proto::kMonitorCommandSize] = {};
  CMemFileMapping mailbox;
  // A missing or short block is no command: zeros would close key 0.
  if (mailbox.Open(proto::kMonitorMailboxName, sizeof block) != 0) return;
  const int read = mailbox.Read(0, block, sizeof block);
  // Closed before the command runs, since a connect with the progress box can take a while and
  // needs only the copy.
  mailbox.Close();
  proto::MONITORCOMMAND c;
  if (read != static_cast<int>(sizeof block) || !proto::DecodeMonitorCommand(block, sizeof block, &c)) return;
  if (c.command == proto::kMonitorOpen) {
    OpenCommandWindow(c);
  } else if (c.command == proto::kMonitorClose) {
    CloseWindowByKey(c.key);
  } else {
    CloseAllCommandWindows();
  }
}

void OpenCommandWindow(const proto::MONITORCOMMAND& block) {
  if (!MainWindowForm()) return;
  // A window being connected is as taken as a live one.
  const int w = Wall().FirstFree(std::min(WindowCount, kWindowSlots));
  // With no free window among those of the present layout the command is dropped, and its key is
  // not recorded.
  if (w < 0) return;
  FocusWindow = w;
  ConnectWindow(w, TWallCaller::Mailbox, block.host, block.port, block.password, block.channel, false);
  CommandWindows.push_back({block.key, w});
}

void CloseWindowByKey(int key) {
  const int w = FindWindowByKey(key);
  if (w == -1) return;
  DisconnectWindow(w);
  RemoveKey(key);
}

void CloseAllCommandWindows() {
  // Disconnecting may run messages; the list is taken first.
  const std::vector<MONITORINDEX> all = std::move(CommandWindows);
  // A moved-from vector has no promised content, so it is emptied explicitly; keys added while the
  // loop runs then survive.
  CommandWindows.clear();
  for (const MONITORINDEX& e : all) DisconnectWindow(e.window);
}

int FindWindowByKey(int key) {
  for (const MONITORINDEX& e : CommandWindows)
    if (e.key == key) return e.window;
  return -1;
}

int FindKeyByWindow(int w) {
  for (const MONITORINDEX& e : CommandWindows)
    if (e.window == w) return e.key;
  return -1;
}

void RemoveKey(int key) {
  // Removes one entry at most, the oldest with this key, which is also the one FindWindowByKey
  // returns.
  auto it = std::find_if(CommandWindows.begin(), CommandWindows.end(), [key](const MONITORINDEX& e) { return e.key == key; });
  if (it != CommandWindows.end()) CommandWindows.erase(it);
}

namespace {

// The 6-byte switch request; nothing is read back.
void SendSwitchCommand(uint8_t number, uint8_t state, SOCKET s) {
  proto::SWITCHSET set;
  set.number = number;
  set.state = state;
  uint8_t bytes[proto::kSwitchSetSize];
  proto::EncodeSwitchSet(set, bytes);
  send(s, reinterpret_cast<const char*>(bytes), sizeof bytes, 0);
}

}  // namespace

void ReadSwitchCommand() {
  uint8_t block[proto::kSwitchCommandSize] = {};
  CMemFileMapping mailbox;
  if (mailbox.Open(proto::kSwitchMailboxName, sizeof block) != 0) return;
  const int read = mailbox.Read(0, block, sizeof block);
  mailbox.Close();
  proto::SWITCHCOMMAND c;
  if (read != static_cast<int>(sizeof block) || !proto::DecodeSwitchCommand(block, sizeof block, &c)) return;
  ExecuteSwitchCommand(c);
}

void ExecuteSwitchCommand(const proto::SWITCHCOMMAND& block) {
  if (!MainWindowForm()) return;
  if (AdminConnected && block.host == RemoteHost.Host) {
    if (RemoteHost.Connected()) {
      proto::SWITCHSET set;
      set.number = block.switch_number;
      set.state = block.state;
      uint8_t bytes[proto::kSwitchSetSize];
      proto::EncodeSwitchSet(set, bytes);
      RemoteHost.Send(bytes, sizeof bytes);
    }
    // Returns even when the socket is not connected: a matching host never gets a second login
    // here.
    return;
  }
  // Any other recorder, or none logged in: a login of its own on a socket of
  // its own, so the operator's session stays as it was.
  auto socket = std::make_shared<TSessionSocket>();
  std::unique_ptr<TConnectProgress> progress(new TConnectProgress(MainWindowForm(), block.password, socket));
  progress->Address = block.host;
  progress->Port = block.port;
  progress->HostName = block.host;
  progress->AdminMode = true;
  progress->OwnSession = true;
  progress->ShowModal();
  const bool accepted = progress->Succeeded && !progress->Cancelled;
  if (accepted && socket->Valid()) SendSwitchCommand(block.switch_number, block.state, socket->Get());
  // Also reached after a refused or cancelled login, so a connection that was opened is ended in
  // each case.
  if (socket->Valid()) shutdown(socket->Get(), SD_BOTH);
}
