// The five functions of Ostrel, the audio player engine, that Talk binds at
// ordinals 1 to 5 when it is loaded (the import library made from
// Ostrel_import.def). Talk declares them itself, as any host of Ostrel does:
// the ordinals and these signatures are the contract, not Ostrel's sources.
#pragma once

#include <winsock2.h>
#include <windows.h>

extern "C" {
__declspec(dllimport) int __cdecl OstrelStartup(void);                                         // @1
__declspec(dllimport) void __cdecl OstrelCleanup(void);                                        // @2
__declspec(dllimport) int __cdecl NetOpenOstrel(SOCKET s, int mode, HWND owner, HWND notify);  // @3
__declspec(dllimport) void __cdecl NetCloseOstrel(int index);                                  // @4
__declspec(dllimport) int __cdecl OstrelSendCommand(int index, int code, INT_PTR argument);    // @5
}

namespace talk {
// OstrelSendCommand's codes Talk gives.
constexpr int kOstrelRun = 0;
constexpr int kOstrelStop = 1;
}  // namespace talk
