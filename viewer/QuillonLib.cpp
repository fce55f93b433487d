/*
 * Wraps the control's dispatch interface: each call packs its arguments, invokes a member id and
 * converts the result to a plain C++ type. Events travel the other way, from the container's
 * OnEvent to the matching event property. A failure to create the control leaves the constructor
 * as EOleSysError, with a text the operator can act on when the class is not registered.
 */
#include "viewer/QuillonLib.h"

#include <windows.h>

#include <string>

#include "control/quillon_ids.h"
#include "ui/strconv.h"
#include "ui/textsource.h"

using namespace quillon;

namespace {

// What the operator is told when the control cannot be made: an unregistered
// control is named with the step that registers it.
std::string CreationFailure(const EOleSysError& e) {
  // Other failures keep the message they came with.
  if (e.ErrorCode != REGDB_E_CLASSNOTREG) return e.what();
  // No form has shown yet: the program's texts are opened here.
  const char* fallback = "The player control is not registered: regsvr32 \"%s\"";
  std::string text = ui::OpenTextSection() ? ui::LoadTextOr("IDS_CONTROL_NOT_REGISTERED", fallback) : fallback;
  // The path goes in by search and replace, not by a format call, so a translated text that lacks
  // the mark or holds other percent signs still works.
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, ui::ProgramFolder() + "Quillon.ocx");  // beside the program
  char code[16];
  // Eight hex digits and the terminator fit the 16 bytes; REGDB_E_CLASSNOTREG reads 80040154.
  wsprintfA(code, "%08lX", static_cast<unsigned long>(e.ErrorCode));
  return text + "\r\n\r\n(" + code + ")";
}

}  // namespace

// The try covers the base constructor, where creation fails. The object no longer exists in the
// handler, so that uses nothing but the exception, and the error code is kept for the caller.
TQuillon::TQuillon(TComponent* owner) try : TOleControl(owner, kControlClsid, kEventsId) {
  OnEvent = [this](DISPID id, DISPPARAMS*) {
    const TNotifyEvent* handler = id == kEventPlayOver    ? &OnPlayOver
                                  : id == kEventRecordCut ? &OnRecordCut
                                  : id == DISPID_CLICK  ? &OnClick
                                  : id == DISPID_DBLCLICK ? &OnDblClick
                                                          : nullptr;
    // An id without a property gives null and is ignored, as is a property nobody has set.
    if (handler && *handler) {
      // The copy keeps the function alive while it runs, even if the handler replaces or clears
      // its own property.
      TNotifyEvent copy = *handler;
      copy(this);
    }
  };
} catch (const EOleSysError& e) {
  throw EOleSysError(CreationFailure(e), e.ErrorCode);
}

long TQuillon::Play(const std::string& f) { return InvokeLong(kPlay, {Arg(f)}); }
long TQuillon::Close() { return InvokeLong(kClose); }
long TQuillon::SetIEFullScreen(long b) { return InvokeLong(kSetIEFullScreen, {Arg(b)}); }
long TQuillon::SetOSD(short osd) { return InvokeLong(kSetOSD, {ArgShort(osd)}); }
long TQuillon::SetMute(long b) { return InvokeLong(kSetMute, {Arg(b)}); }
long TQuillon::SetSpeed(short s) { return InvokeLong(kSetSpeed, {ArgShort(s)}); }
long TQuillon::Pause() { return InvokeLong(kPause); }
long TQuillon::Stop() { return InvokeLong(kStop); }
long TQuillon::Continue() { return InvokeLong(kContinue); }
std::string TQuillon::GetPlayTimeS() { return InvokeText(kGetPlayTimeS); }
long TQuillon::GetPlayTimeL() { return InvokeLong(kGetPlayTimeL); }
int64_t TQuillon::GetPos() { return InvokeInt64(kGetPos); }
long TQuillon::GoToTimeS(const std::string& t) { return InvokeLong(kGoToTimeS, {Arg(t)}); }
long TQuillon::GoToTimeL(long t) { return InvokeLong(kGoToTimeL, {Arg(t)}); }
long TQuillon::GoToPos(int64_t pos) {
  // A position that fits 32 bits goes as a plain long: 2147483647 takes this way, while 2147483648
  // goes as VT_I8 below.
  if (pos >= INT32_MIN && pos <= INT32_MAX) return InvokeLong(kGoToPos, {Arg(long(pos))});
  VARIANT wide;
  VariantInit(&wide);
  V_VT(&wide) = VT_I8;
  V_I8(&wide) = pos;
  return InvokeLong(kGoToPos, {wide});
}
long TQuillon::GetBitmap(const std::string& path) { return InvokeLong(kGetBitmap, {Arg(path)}); }
std::string TQuillon::GetPath() { return InvokeText(kGetPath); }
long TQuillon::GetTimeLength(const std::string& f) { return InvokeLong(kGetTimeLength, {Arg(f)}); }
long TQuillon::GetState() { return InvokeLong(kGetState); }
std::string TQuillon::GetFile() { return InvokeText(kGetFile); }
int64_t TQuillon::GetFileSize(const std::string& f) { return InvokeInt64(kGetFileSize, {Arg(f)}); }
long TQuillon::SetVolume(long v) { return InvokeLong(kSetVolume, {Arg(v)}); }
long TQuillon::PlayEX(const std::string& f, long info) { return InvokeLong(kPlayEX, {Arg(f), Arg(info)}); }
long TQuillon::Record(const std::string& path, long info) { return InvokeLong(kRecord, {Arg(path), Arg(info)}); }
long TQuillon::FinishRecord() { return InvokeLong(kFinishRecord); }
long TQuillon::FullScreen(long f) { return InvokeLong(kFullScreen, {Arg(f)}); }
long TQuillon::Step() { return InvokeLong(kStep); }
void TQuillon::_Resize() {
  // The caller owns the returned VARIANT, so it is cleared to release whatever it may hold.
  VARIANT r = InvokeMethod(kResize);
  VariantClear(&r);
}
long TQuillon::SetOSDStr(const std::string& info) { return InvokeLong(kSetOSDStr, {Arg(info)}); }
void TQuillon::AboutBox() {
  VARIANT r = InvokeMethod(DISPID_ABOUTBOX);
  VariantClear(&r);
}
