// kxmailbox: plays the other program of Korvex's command mailboxes in tests.
// It creates the named block, writes a command into it, sends the message to
// Korvex's main window and keeps the block until that returns.
//
//   kxmailbox monitor open|close|all [--key K] [--host H] [--port P]
//             [--password PW] [--channel C] [options]
//   kxmailbox switch [--host H] [--port P] [--password PW] [--switch N]
//             [--state S] [options]
// options: --no-mapping (send the message only), --short (a 40-byte
// mapping), --unterminated (texts fill their 32-byte fields), --window-wait MS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recorder/proto/mailbox.h"
#include "suite/messages.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kxmailbox monitor open|close|all|N [--key K] [--host H] [--port P] [--password PW]\n"
                       "                 [--channel C] | switch [--host H] [--port P] [--password PW] [--switch N]\n"
                       "                 [--state S]; [--no-mapping] [--short] [--unterminated] [--window-wait MS]\n");
  return 2;
}

// A text filling its whole field, without a terminator.
void Unterminated(uint8_t* field, const std::string& text) {
  std::string full = text;
  full.resize(proto::kMailboxTextField, 'x');
  std::memcpy(field, full.data(), full.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string kind = argv[1];
  const bool monitor = kind == "monitor";
  if (!monitor && kind != "switch") return Usage();
  int first = 2;
  proto::MONITORCOMMAND m;
  proto::SWITCHCOMMAND s;
  if (monitor) {
    if (argc < 3) return Usage();
    const std::string what = argv[2];
    m.command = what == "open" ? 1 : what == "close" ? 0 : what == "all" ? 7 : std::atoi(what.c_str());
    first = 3;
  }
  bool noMapping = false, shortMapping = false, unterminated = false;
  int windowWait = 10000;
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--no-mapping") noMapping = true;
    else if (a == "--short") shortMapping = true;
    else if (a == "--unterminated") unterminated = true;
    else if (!v) return Usage();
    else {
      ++i;
      if (a == "--key") m.key = std::atoi(v);
      else if (a == "--host") m.host = s.host = v;
      else if (a == "--port") m.port = s.port = static_cast<uint16_t>(std::atoi(v));
      else if (a == "--password") m.password = s.password = v;
      else if (a == "--channel") m.channel = std::atoi(v);
      else if (a == "--switch") s.switch_number = static_cast<uint8_t>(std::atoi(v));
      else if (a == "--state") s.state = static_cast<uint8_t>(std::atoi(v));
      else if (a == "--window-wait") windowWait = std::atoi(v);
      else return Usage();
    }
  }

  HWND main = nullptr;
  for (int waited = 0; !(main = FindWindowA("TMainForm", nullptr)) && waited < windowWait; waited += 50) Sleep(50);
  if (!main) {
    std::fprintf(stderr, "kxmailbox: no Korvex main window\n");
    return 1;
  }

  const size_t blockSize = monitor ? proto::kMonitorCommandSize : proto::kSwitchCommandSize;
  HANDLE mapping = nullptr;
  if (!noMapping) {
    const DWORD size = shortMapping ? 40 : static_cast<DWORD>(blockSize);
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                 monitor ? proto::kMonitorMailboxName : proto::kSwitchMailboxName);
    if (!mapping) {
      std::fprintf(stderr, "kxmailbox: no mapping (%lu)\n", GetLastError());
      return 3;
    }
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size));
    if (!view) {
      CloseHandle(mapping);
      return 3;
    }
    uint8_t block[proto::kMonitorCommandSize] = {};
    if (monitor) {
      proto::EncodeMonitorCommand(m, block);
      if (unterminated) {
        Unterminated(block + 4, m.password);
        Unterminated(block + 36, m.host);
      }
    } else {
      proto::EncodeSwitchCommand(s, block);
      if (unterminated) {
        Unterminated(block, s.password);
        Unterminated(block + 32, s.host);
      }
    }
    std::memcpy(view, block, size < blockSize ? size : blockSize);
    UnmapViewOfFile(view);
  }
  DWORD_PTR result = 0;
  const LRESULT sent = SendMessageTimeoutA(main, monitor ? WM_MONITOR_COMMAND : WM_SWITCH_COMMAND, 0, 0,
                                           SMTO_NORMAL, 120000, &result);
  if (mapping) CloseHandle(mapping);
  if (!sent) {
    std::fprintf(stderr, "kxmailbox: the message was not taken (%lu)\n", GetLastError());
    return 4;
  }
  return 0;
}
