// Identifiers of the Quillon control's published interface.
#pragma once
#include <windows.h>

namespace quillon {

// {12BDCF2C-DE12-4A22-909C-211EDCD7DFE5}
constexpr GUID kLibId = {0x12bdcf2c, 0xde12, 0x4a22, {0x90, 0x9c, 0x21, 0x1e, 0xdc, 0xd7, 0xdf, 0xe5}};
// {FB0F5E5C-23A4-42E1-BC96-C5952784CFF6}
constexpr GUID kDispatchId = {0xfb0f5e5c, 0x23a4, 0x42e1, {0xbc, 0x96, 0xc5, 0x95, 0x27, 0x84, 0xcf, 0xf6}};
// {8BD806C3-4216-43F1-A091-A43749D8208A}
constexpr GUID kEventsId = {0x8bd806c3, 0x4216, 0x43f1, {0xa0, 0x91, 0xa4, 0x37, 0x49, 0xd8, 0x20, 0x8a}};
// {A71093B6-3FBE-41D4-9527-936AA6FBCB89}
constexpr GUID kControlClsid = {0xa71093b6, 0x3fbe, 0x41d4, {0x95, 0x27, 0x93, 0x6a, 0xa6, 0xfb, 0xcb, 0x89}};
// {BA29D3EE-681A-4FB4-95BC-9FBFE077D20D}
constexpr GUID kPageClsid = {0xba29d3ee, 0x681a, 0x4fb4, {0x95, 0xbc, 0x9f, 0xbf, 0xe0, 0x77, 0xd2, 0x0d}};

constexpr wchar_t kControlProgId[] = L"QUILLON.QuillonCtrl.1";
constexpr wchar_t kPageProgId[] = L"QUILLON.QuillonPropPage.1";
constexpr WORD kLibMajor = 1;
constexpr WORD kLibMinor = 0;
constexpr DWORD kMiscStatus = 0x20191;
constexpr DWORD kPersistVersion = 0x10000;

// Member ids of the dispatch interface, in the interface's order.
enum Member : DISPID {
    kPlay = 1, kClose, kSetIEFullScreen, kSetOSD, kSetMute, kSetSpeed, kPause, kStop, kContinue,
    kGetPlayTimeS, kGetPlayTimeL, kGetPos, kGoToTimeS, kGoToTimeL, kGoToPos, kGetBitmap, kGetPath,
    kGetTimeLength, kGetState, kGetFile, kGetFileSize, kSetVolume, kPlayEX, kRecord, kFinishRecord,
    kFullScreen, kStep, kResize, kSetOSDStr,
};
constexpr DISPID kEventPlayOver = 1;
// A clip ended by itself: its disk took no more (what it took stays).
constexpr DISPID kEventRecordCut = 2;

// Resources.
constexpr int kIdsTypeName = 1;
constexpr int kIdsPageName = 2;
constexpr int kIdsPageCaption = 200;
constexpr int kIdbToolbox = 1;
constexpr int kIdiControl = 1;
constexpr int kIddAbout = 1;
constexpr int kIddPage = 200;

}  // namespace quillon
