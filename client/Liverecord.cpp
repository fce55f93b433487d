#include "client/Liverecord.h"

#include <cstring>

#include "client/Alarmrecord.h"
#include "client/Channelinfo.h"
#include "client/Floatbar.h"
#include "client/Lightbtn.h"
#include "client/Shell.h"
#include "client/Wall.h"
#include "client/Snapshot.h"
#include "outside/yarrow/yarrow.h"
#include "recorder/hostbook/locallog.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"
#include "ui/dialogs.h"

namespace {


// The record files of the windows; 0 while a window does not record.

void Light(int w, TColor c) {
  if (TLightBtn* light = GetLightButton(w)) light->SetLampColor(c);
}

// A header field holds 63 bytes and its terminator.
std::string HeaderText(const std::string& s) { return s.substr(0, std::min<size_t>(s.size(), korvex::kHeaderTextSize - 1)); }

void SetRecordButton(bool down, const char* hintId) {
  if (!Float || !Float->fcRecordBtn) return;
  Float->fcRecordBtn->SetDown(down);
  Float->fcRecordBtn->SetHint(ui::LoadText(hintId));
}

// "Name.mp4", or "Name_1.mp4", "Name_2.mp4"... for the first that is not
// there: an earlier recording is never emptied.
HANDLE CreateUnused(const std::string& folder, const std::string& name, std::string* path) {
  const std::string stem = name.substr(0, name.size() - 4);
  for (int n = 0; n < 1000; ++n) {
    *path = folder + (n == 0 ? name : stem + "_" + std::to_string(n) + ".mp4");
    HANDLE f = CreateFileA(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return f;
  }
  return INVALID_HANDLE_VALUE;
}

// The player writes no more into w's file, which gets the stream time as
// creation time and is closed; with `dropEmpty` a file left with its header
// alone holds no recording and goes. True when the file holds frames.
bool CloseRecordFile(int w, bool dropEmpty) {
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  TWallWindow& x = Wall().At(w);
  if (c && c->playerHandle >= 0) YarrowerSendCommand(c->playerHandle, kCmdRecordStop, 0);
  StampRecordFileTime(w);
  LARGE_INTEGER size{};
  const bool frames = GetFileSizeEx(x.recordFile, &size) && size.QuadPart > LONGLONG(korvex::kStreamFileHeaderSize);
  CloseHandle(x.recordFile);
  x.recordFile = nullptr;
  x.recordSerial = 0;
  if (dropEmpty && !frames && !x.recordPath.empty()) DeleteFileA(x.recordPath.c_str());
  x.recordPath.clear();
  return frames;
}

}  // namespace

std::string MakeStreamFileName(int w) {
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return std::string();
  const SYSTEMTIME t = PlayerTime(w);
  int type = 0;
  if (c->alarmState != kAlarmNone) {
    type = 1;
  } else {
    const char* ids[] = {"IDS_TYPE_HAND", "IDS_TYPE_ALARM", "IDS_TYPE_TIME"};
    for (int i = 0; i < 3; ++i) {
      if (c->playType == ui::LoadText(ids[i])) {
        type = i;
        break;
      }
    }
  }
  korvex::StreamFileInfo info;
  info.start.year = t.wYear;
  info.start.month = static_cast<uint8_t>(t.wMonth);
  info.start.day = static_cast<uint8_t>(t.wDay);
  info.start.hour = static_cast<uint8_t>(t.wHour);
  info.start.minute = static_cast<uint8_t>(t.wMinute);
  info.start.second = static_cast<uint8_t>(t.wSecond);
  info.channel_number = c->channelAsked + 1;
  info.record_type = type;
  info.video_standard = c->videoStandard;
  info.quality = c->quality;
  info.resolution = c->resolution;
  info.audio = c->audio;
  info.frame_rate = c->frameRate;
  return korvex::FormatStreamFileName(info);
}

void ToggleRecording(int w) {
  if (!Float || !Float->fcRecordBtn) return;
  if (!Float->fcRecordBtn->Down()) {
    StopRecording(FocusWindow);
    SetRecordButton(false, "ID_FLOAT_RECORD_BH");
    return;
  }
  const std::string folder = ui::ProgramFolder() + "Mpeg\\";
  const std::string name = MakeStreamFileName(w);
  std::string path = folder + name;
  HANDLE f = INVALID_HANDLE_VALUE;
  if (folder.size() + korvex::kStreamFileNameLength < MAX_PATH && !name.empty()) f = CreateUnused(folder, name, &path);
  if (f == INVALID_HANDLE_VALUE) {
    ui::ShowBox(ui::BoxKind::Error, ui::LoadText("IDM_M75") + " " + path + " " + ui::LoadText("IDM_M76"));
    SetRecordButton(false, "ID_FLOAT_RECORD_BH");
    return;
  }
  if (!StartRecording(FocusWindow, f)) {
    // Nothing was written: the empty file goes again.
    CloseHandle(f);
    DeleteFileA(path.c_str());
    const _CHANNEL_INFO* c = GetChannelInfo(FocusWindow);
    const bool recording = c && Wall().At(FocusWindow).recordFile != nullptr;
    SetRecordButton(recording, recording ? "ID_FLOAT_RECORD_BH1" : "ID_FLOAT_RECORD_BH");
    // A player that took the file but whose disk took not even its header.
    if (c && c->playerHandle >= 0 && !recording)
      ui::ShowBox(ui::BoxKind::Error, ui::LoadText("IDM_M75") + " " + path + " " + ui::LoadText("IDM_M76"));
    return;
  }
  Wall().At(FocusWindow).recordPath = path;
  SetRecordButton(true, "ID_FLOAT_RECORD_BH1");
}

bool StartRecording(int w, HANDLE file) {
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || c->playerHandle < 0 || Wall().At(w).recordFile != nullptr) return false;
  const SYSTEMTIME t = PlayerTime(w);
  korvex::STREAMFILEHEADER h;
  h.record.channel = static_cast<uint8_t>(c->channel & 0xFF);
  h.record.audio = static_cast<uint8_t>(c->audio);
  h.record.record_type = 0;
  h.record.quality = static_cast<uint16_t>(c->quality);
  h.record.start.year = t.wYear;
  h.record.start.month = static_cast<uint8_t>(t.wMonth);
  h.record.start.day = static_cast<uint8_t>(t.wDay);
  h.record.start.hour = static_cast<uint8_t>(t.wHour);
  h.record.start.minute = static_cast<uint8_t>(t.wMinute);
  h.record.start.second = static_cast<uint8_t>(t.wSecond);
  h.record.frame_rate = static_cast<uint8_t>(c->frameRate);
  h.record.video_standard = static_cast<uint8_t>(c->videoStandard);
  h.record.resolution = static_cast<uint8_t>(c->resolution);
  h.host_name = HeaderText(c->hostName);
  h.channel_name = HeaderText(c->channelName);
  h.file_handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(file));
  uint8_t header[korvex::kStreamFileHeaderSize];
  korvex::EncodeStreamFileHeader(h, header);
  if (YarrowerSendCommand(c->playerHandle, kCmdRecordStart, reinterpret_cast<INT_PTR>(header)) != 1) return false;
  Wall().At(w).recordFile = file;
  Wall().At(w).recordSerial = static_cast<uint32_t>(YarrowerSendCommand(c->playerHandle, kCmdRecordSerial, 0));
  Light(w, kLampRecording);
  return true;
}

void StampRecordFileTime(int w) {
  if (w < 0 || w >= kWindowSlots || !Wall().At(w).recordFile) return;
  const SYSTEMTIME player = PlayerTime(w);
  FILETIME created, accessed, written;
  if (!GetFileTime(Wall().At(w).recordFile, &created, &accessed, &written)) return;
  SYSTEMTIME t;
  if (!FileTimeToSystemTime(&created, &t)) return;
  t.wYear = player.wYear;
  t.wMonth = player.wMonth;
  t.wDay = player.wDay;
  t.wHour = player.wHour;
  t.wMinute = player.wMinute;
  t.wSecond = player.wSecond;
  FILETIME local, utc;
  if (!SystemTimeToFileTime(&t, &local) || !LocalFileTimeToFileTime(&local, &utc)) return;
  SetFileTime(Wall().At(w).recordFile, &utc, &accessed, &written);
}

void StopRecording(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  // Alarm-linked recording ends by its own rules, which come back here.
  if (c->alarmState != kAlarmNone) {
    EndAlarmRecording(w);
    return;
  }
  if (c->playerHandle < 0 || Wall().At(w).recordFile == nullptr) return;
  CloseRecordFile(w, false);
  if (c->IsLive()) Light(w, kLampLive);
  if (c->IsPlayback()) Light(w, kLampPlayback);
  SetRecordButton(false, "ID_FLOAT_RECORD_BH");
}

void RecordingCut(int w, uint32_t serial) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || serial == 0 || Wall().At(w).recordFile == nullptr || Wall().At(w).recordSerial != serial) return;
  const bool kept = CloseRecordFile(w, true);
  // An alarm goes on for its time, flagged: only its recording has ended (a
  // window the alarm opened keeps its state, to be closed at the alarm's end).
  if (c->alarmState != kAlarmNone) {
    if (c->alarmState == kAlarmRecording) c->alarmState = kAlarmFlagged;
    Light(w, kLampAlarm);
    AppendLocalLog(c->hostName + " : " + c->channelName + "  " +
                       ui::LoadText(kept ? "IDS_ALARMREC_DISK_FULL" : "IDS_ALARMREC_DISK_FULL_NONE"),
                   llAlarm);
  } else {
    if (c->IsLive()) Light(w, kLampLive);
    if (c->IsPlayback()) Light(w, kLampPlayback);
  }
  if (w == FocusWindow) SetRecordButton(false, "ID_FLOAT_RECORD_BH");
  // One box at a time: while it is up, the recordings of other windows the
  // same disk ends are told by it too.
  static bool telling = false;
  if (telling) return;
  telling = true;
  ui::ShowBoxById(ui::BoxKind::Warning, kept ? "IDM_RECORD_CUT" : "IDM_RECORD_CUT_NONE");
  telling = false;
}

bool PlayerTimeKnown(int w) {
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || c->playerHandle < 0) return false;
  // Before its first frame the player's time is 0; -1 answers a bad handle.
  const int t = YarrowerSendCommand(c->playerHandle, kCmdPlayTime, 0);
  return t != 0 && t != -1;
}

std::string RecordingPath(int w) { return Recording(w) ? Wall().At(w).recordPath : std::string(); }
