// TQuillon: the player control as a component of a form, one method per
// dispatch method called by member id (Resize as _Resize, as the wrapper
// of the type library spells it), one event property per event.
#pragma once
#include <cstdint>
#include <string>

#include "ui/olecontainer.h"

class TQuillon : public TOleControl {
 public:
  explicit TQuillon(TComponent* owner);

  long Play(const std::string& filename);
  long Close();
  long SetIEFullScreen(long bFull);
  long SetOSD(short osd);
  long SetMute(long bMute);
  long SetSpeed(short speed);
  long Pause();
  long Stop();
  long Continue();
  std::string GetPlayTimeS();
  long GetPlayTimeL();
  // Byte positions and sizes pass what a long holds: 64 bits here.
  int64_t GetPos();
  long GoToTimeS(const std::string& strTime);
  long GoToTimeL(long lTime);
  long GoToPos(int64_t pos);
  long GetBitmap(const std::string& path);
  std::string GetPath();
  long GetTimeLength(const std::string& filename);
  long GetState();
  std::string GetFile();
  int64_t GetFileSize(const std::string& fname);
  long SetVolume(long volume);
  long PlayEX(const std::string& filename, long info);
  long Record(const std::string& path, long info);
  long FinishRecord();
  long FullScreen(long fullScreen);
  long Step();
  void _Resize();
  long SetOSDStr(const std::string& info);
  void AboutBox();

  TNotifyEvent OnPlayOver, OnRecordCut, OnClick, OnDblClick;
};
