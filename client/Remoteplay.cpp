/*
 * Plays a window's list of recorded files one after another, each over its own session. A start
 * only asks for a session and notes the node in pendingPlay; PlaybackSessionArrived takes the
 * result later, starts the player and marks the node as played. From then on the timer tick or the
 * player's end of stream moves to the next node, while the button functions pause, step or change
 * files. The state is shared through the wall's record of the window (playList, playing,
 * pendingPlay, listGeneration) and its channel record. Node pointers die with FreePlayList, which
 * StopPlayback and ResetPlayback both reach, so no node may be read after them.
 */
#include "client/Remoteplay.h"

#include <cstring>

#include "client/Channelinfo.h"
#include "client/F_admin_connect.h"
#include "client/F_search_condition.h"
#include "client/Floatbar.h"
#include "client/Lightbtn.h"
#include "client/Liverecord.h"
#include "client/Livesession.h"
#include "client/Shell.h"
#include "client/Wall.h"
#include "recorder/net/netwait.h"
#include "client/Ptzpresetbar.h"
#include "recorder/proto/login.h"
#include "recorder/records/filerequest.h"
#include "outside/yarrow/yarrow.h"
#include "ui/dialogs.h"

using korvex::PLAYNODE;

namespace {

const TColor kLightPlayback = 0x800080;

struct SpeedStep {
  int argument;
  const char* hint;
};
// Indexed by the channel's speed, 0 to 4; NextPlaySpeed wraps at 4, so its limit must change with
// the number of entries. A negative argument stands for a fraction: -2 is X1/2.
const SpeedStep kSpeeds[] = {{1, "X1"}, {2, "X2"}, {4, "X4"}, {-2, "X1/2"}, {-4, "X1/4"}};

bool Valid(int w) { return w >= 0 && w < kWindowSlots; }

bool HasPlayer(const _CHANNEL_INFO* c) { return c && c->playerHandle >= 0; }

void ErrorBox(const char* id) { ui::ShowBoxById(ui::BoxKind::Error, id); }

void SendFileRequest(const _CHANNEL_INFO& c, uint16_t command, uint32_t tag) {
  if (!c.session) return;
  uint8_t bytes[korvex::kFileRequestSize];
  korvex::EncodeFileRequest(korvex::FILEREQUEST{command, tag}, bytes);
  SendAll(c.session->Get(), bytes, sizeof bytes);
}

// The recorder and password of the administrator login: playback sessions
// go to the same recorder.
void PlaybackTarget(std::string* host, int* port, std::string* password) {
  *host = AdminConnect->HostIP;
  *port = AdminConnect->HostPort;
  // Eight characters fill the field without a terminator.
  const char* p = AdminConnect->HostPassword;
  password->assign(p, strnlen(p, sizeof AdminConnect->HostPassword));
}

void ResetPositions(int w) { Wall().At(w).lastSetPosition = 0; }

void SetSlider(int position) {
  if (Float) Float->SetTrackPosition(position);
}

// The mark outlives EndCurrentFile, which is how PlayOrStep and PlayNeighbour find their place
// again once the file has ended. Null when the list is empty or nothing in it has started yet.
PLAYNODE* MarkedNode(int w) {
  for (PLAYNODE* n = Wall().At(w).playList; n; n = n->next) {
    if (n->played) return n;
  }
  return nullptr;
}


}  // namespace

void ClearPlayingMarks(int w) {
  if (!Valid(w)) return;
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  PLAYNODE* n = Wall().At(w).playList;
  for (int i = 0; n && i < c->playNodeCount; ++i, n = n->next) n->played = 0;
}

// Raising listGeneration tells PlaybackSessionArrived, which may be waiting in a message box, that
// its node pointers are gone. A session still under way is given up as well, because pendingPlay
// points into this list.
void FreePlayList(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  TWallWindow& x = Wall().At(w);
  // A session still under way asks for a node of this list: its result is dropped.
  ++x.listGeneration;
  if (x.pendingPlay.attempt != 0) Wall().GiveUp(w, x.pendingPlay.attempt);
  x.pendingPlay = TPendingPlay{};
  // Needs the old node count, so the count is zeroed only afterwards.
  korvex::FreePlayList(x.playList, c->playNodeCount);
  x.playList = nullptr;
  x.playing = nullptr;
  c->playNodeCount = 0;
}

namespace {

// Returns 1 when no session could be begun; the list, and node with it, is then already released.
// On 0 the outcome comes through PlaybackSessionArrived.
int BeginPlay(int w, PLAYNODE* node, bool stopWhenNothing) {
  std::string host, password;
  int port = 0;
  PlaybackTarget(&host, &port, &password);
  const uint32_t attempt = BeginPlaybackSession(w, host, port, password, node->file_tag);
  if (attempt == 0) {
    FreePlayList(w);
    return 1;
  }
  Wall().At(w).pendingPlay = TPendingPlay{attempt, node, stopWhenNothing};
  return 0;
}

void NothingPlayed(int w, bool stop) {
  if (stop)
    StopPlayback(w);
  else
    ResetPlayback(w);
}

}  // namespace

// A return of 3 leaves the list as it is and the caller decides between reset and stop. A file of
// the other video standard counts as nothing to play, and its box is held back while a tour runs.
int StartRemotePlay(int w, PLAYNODE* node, bool stopWhenNothing) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!node || !c) return 3;
  if (node->video_standard != VideoStandardSetting()) {
    if (!TourRunning()) OtherStandardBox(w);
    return 3;
  }
  return BeginPlay(w, node, stopWhenNothing);
}

void PlaybackSessionArrived(TSessionResult& r) {
  const int w = r.slot;
  const TWallAttemptScope scope(w, r.attempt);
  const TPendingPlay pending = Wall().At(w).pendingPlay;
  // Cleared before anything else, so that a FreePlayList further down finds no pending attempt and
  // does not give up the one being handled here.
  Wall().At(w).pendingPlay = TPendingPlay{};
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!ShowsNothing(Wall().StateOf(w))) return;
  if (ApplyWindowLogin(w, proto::kLoginPlayback, r) != 0) {
    FreePlayList(w);
    return;
  }
  PLAYNODE* node = pending.node;
  if (!r.fileAccepted) {
    // Taken before the box, whose message loop can release the list or begin another play; node is
    // read again only if neither has happened.
    const uint32_t generation = Wall().At(w).listGeneration;
    ErrorBox("IDM_M73");
    CloseWindowSession(w);
    // The refused login is over: the list's next file takes the window anew.
    Wall().Done(w, r.attempt);
    // The list may have gone while the box was up.
    if (generation != Wall().At(w).listGeneration || Wall().At(w).pendingPlay.attempt != 0) return;
    // Refusals walk down the list one result at a time. With files A, B and C, a refused A begins
    // B and a refused B begins C; if C is refused too there is no next node, and the playback is
    // stopped or reset.
    if (!node->next)
      NothingPlayed(w, pending.stopWhenNothing);
    else
      BeginPlay(w, node->next, pending.stopWhenNothing);
    return;
  }
  // Set before the player starts, because the close request after a failed start goes out on this
  // session.
  c->session = r.socket;

  c->playType = node->type_text;
  c->playQuality = node->quality_text;
  c->playStart = node->start_text;
  c->playEnd = node->end_text;
  c->playDisk = node->hard_disk;
  c->channelAsked = node->channel;
  c->playFileSize = node->file_size;
  c->playStartTime = node->start_time;
  c->audio = node->audio;
  c->quality = node->quality;
  c->frameRate = node->frame_rate;
  c->channelName = node->channel >= 0 && node->channel < 16 ? SearchCondition->ChannelNames[node->channel]
                                                            : std::string();
  if (!StartPlayer(w, false)) {
    ErrorBox("IDM_M74");
    // Has to come before StopPlayback, which closes the session and releases the list that node
    // belongs to.
    SendFileRequest(*c, korvex::kCmdPlaybackFileClose, node->file_tag);
    StopPlayback(w);
    return;
  }
  // MarkedNode returns the first mark it meets, so the old ones go before the new one is set.
  ClearPlayingMarks(w);
  node->played = 1;
  Wall().At(w).playing = node;
  ResetPositions(w);
  if (Float) {
    Float->fcPlayBtn->SetEnabled(false);
    Float->fcPauseBtn->SetEnabled(true);
    Float->fcStopBtn->SetEnabled(true);
    Float->fcSnapBtn->SetEnabled(true);
  }
  SetSlider(0);
  StartPlaybackTrack();
  if (TLightBtn* light = GetLightButton(w)) light->SetLampColor(kLightPlayback);
  if (SearchCondition->CbxCardno->Checked()) {
    const std::string card = SearchCondition->EdtCardno->Text();
    YarrowerSendCommand(c->playerHandle, kCmdChannelText, reinterpret_cast<INT_PTR>(card.c_str()));
  }
}

// Does nothing for an unopened window. The end command has to leave before CloseWindowSession
// takes the socket away; its send result is ignored, since the session is closed either way.
void EndRemoteSession(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || Unopened(Wall().StateOf(w))) return;
  if (c->session) {
    const uint8_t end[korvex::kFileRequestSize] = {0x00, 0x00, 0x10, 0x6F};
    send(c->session->Get(), reinterpret_cast<const char*>(end), sizeof end, 0);
  }
  Wall().PlaybackSessionEnded(w);
  CloseWindowSession(w);
}

// Releases the list in every state but Live, even if no file was playing. Recording is stopped
// first, while the player and session are still there.
void StopPlayback(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  // A live window is not a playback to stop.
  if (!c || Wall().StateOf(w) == TWallState::Live) return;
  if (Wall().StateOf(w) != TWallState::PlaybackEnded) {
    StopRecording(w);
    if (c->playerHandle >= 0 && c->playerHandle < kWindowSlots) YarrowerSendCommand(c->playerHandle, kCmdStop, 0);
    EndRemoteSession(w);
    ClosePlayer(w);
  }
  // The state is read anew, because EndRemoteSession above has just moved an open playback to
  // ended. A window that had already ended skips the first block and only gets this cleanup.
  if (Wall().StateOf(w) == TWallState::PlaybackEnded) {
    c->mute = 0;
    Wall().PlayerClosed(w);
    c->mode = kModeNone;
  }
  FreePlayList(w);
  if (TLightBtn* light = GetLightButton(w)) light->SetLampColor(clNone);
  if (Float) Float->Hide();
  if (FmPTZPresetBar) FmPTZPresetBar->Hide();
}

void ResetPlayback(int w) {
  if (!Valid(w)) return;
  StopPlayback(w);
  ResetPositions(w);
  Wall().At(w).playPending = true;
  if (Float) {
    Float->fcPlayBtn->SetEnabled(true);
    Float->fcPauseBtn->SetEnabled(false);
    Float->fcStopBtn->SetEnabled(false);
  }
  SetSlider(0);
}

// Unlike StopPlayback, this keeps the list, the playing node and the played mark, so a later start
// can go on from them. Without a player it changes nothing.
void EndCurrentFile(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!HasPlayer(c)) return;
  YarrowerSendCommand(c->playerHandle, kCmdStop, 0);
  EndRemoteSession(w);
  ClosePlayer(w);
  Wall().PlayerClosed(w);
  ResetPositions(w);
  // Makes the next PlayOrStep start from the marked file instead of the head of the list.
  Wall().At(w).playPending = false;
  if (Float) {
    Float->fcPlayBtn->SetEnabled(true);
    Float->fcPauseBtn->SetEnabled(false);
    Float->fcStopBtn->SetEnabled(false);
    // PauseOrResume swaps these hints while paused, so a file ended during a pause needs them put
    // back.
    Float->fcPauseBtn->SetHint(ui::LoadText("ID_FLOAT_PAUSE_BH"));
    Float->fcPlayBtn->SetHint(ui::LoadText("ID_FLOAT_PLAY_BH"));
  }
  SetSlider(0);
}

// One button with three meanings: a step while paused, a new start once the playback has ended,
// and otherwise a return to running. A step returns early because the window stays paused and Play
// must remain enabled for the next step.
void PlayOrStep(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  if (Wall().StateOf(w) == TWallState::Paused) {
    if (HasPlayer(c)) YarrowerSendCommand(c->playerHandle, kCmdStep, 0);
    if (Float) {
      Float->fcPlayBtn->SetEnabled(true);
      Float->fcPauseBtn->SetEnabled(true);
      Float->fcStopBtn->SetEnabled(true);
      Float->fcSnapBtn->SetEnabled(false);
    }
    return;
  }
  if (Wall().StateOf(w) == TWallState::PlaybackEnded) {
    PLAYNODE* from = nullptr;
    if (Wall().At(w).playPending) {
      Wall().At(w).playPending = false;
      from = Wall().At(w).playList;
    } else {
      from = MarkedNode(w);
    }
    if (StartRemotePlay(w, from) == 3) ResetPlayback(w);
  } else if (HasPlayer(c)) {
    YarrowerSendCommand(c->playerHandle, kCmdRun, 0);
    Wall().PlaybackResumed(w);
  } else {
    return;
  }
  if (Float) {
    Float->fcPlayBtn->SetEnabled(false);
    Float->fcPauseBtn->SetEnabled(true);
    Float->fcStopBtn->SetEnabled(true);
    Float->fcSnapBtn->SetEnabled(true);
  }
}

// While paused the two buttons trade roles: Pause carries the play hint and resumes, and Play
// carries the step hint and calls for single steps.
void PauseOrResume(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!HasPlayer(c)) return;
  const TWallState state = Wall().StateOf(w);
  if (state == TWallState::Paused) {
    YarrowerSendCommand(c->playerHandle, kCmdRun, 0);
    Wall().PlaybackResumed(w);
    if (Float) {
      Float->fcPauseBtn->SetHint(ui::LoadText("ID_FLOAT_PAUSE_BH"));
      Float->fcPlayBtn->SetHint(ui::LoadText("ID_FLOAT_PLAY_BH"));
      Float->fcPlayBtn->SetEnabled(false);
      Float->fcPauseBtn->SetEnabled(true);
      Float->fcSnapBtn->SetEnabled(true);
    }
  } else if (state == TWallState::Playback) {
    StopRecording(w);
    YarrowerSendCommand(c->playerHandle, kCmdPause, 0);
    Wall().PlaybackPaused(w);
    if (Float) {
      Float->fcPauseBtn->SetHint(ui::LoadText("ID_FLOAT_PLAY_BH"));
      Float->fcPlayBtn->SetHint(ui::LoadText("ID_FLOAT_STEP_BH"));
      Float->fcPlayBtn->SetEnabled(true);
      Float->fcPauseBtn->SetEnabled(true);
      Float->fcSnapBtn->SetEnabled(false);
    }
  }
}

namespace {

void PlayNeighbour(int w, bool next) {
  if (!Valid(w)) return;
  EndCurrentFile(w);
  // Read after EndCurrentFile, which leaves the marks alone. With no mark, or no neighbour on that
  // side, target is null, StartRemotePlay returns 3 and the playback is reset.
  PLAYNODE* marked = MarkedNode(w);
  PLAYNODE* target = marked ? (next ? marked->next : marked->previous) : nullptr;
  if (StartRemotePlay(w, target) == 3) ResetPlayback(w);
}

// The next file of the list after the current one ended; the end of the list
// ends the playback.
void AdvanceToNextFile(int w) {
  PLAYNODE* node = Wall().At(w).playing;
  if (!node || !node->next) {
    StopPlayback(w);
    return;
  }
  EndCurrentFile(w);
  // Moves ahead of the played mark, which follows only when the new session has arrived and its
  // player runs.
  Wall().At(w).playing = node->next;
  Sleep(100);
  if (StartRemotePlay(w, node->next, true) == 3) StopPlayback(w);
}

}  // namespace

void PlayPreviousFile(int w) { PlayNeighbour(w, false); }

void PlayNextFile(int w) { PlayNeighbour(w, true); }

void NextPlaySpeed(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  // Cycles X1, X2, X4, X1/2, X1/4 and back to X1; a negative index also restarts at 0. Without a
  // player, the index and hint still move on.
  c->speed = c->speed >= 4 || c->speed < 0 ? 0 : c->speed + 1;
  if (Float) Float->fcSpeedBtn->SetHint(kSpeeds[c->speed].hint);
  if (HasPlayer(c)) YarrowerSendCommand(c->playerHandle, kCmdSpeed, kSpeeds[c->speed].argument);
}

void PlaybackTick() {
  // A box opened below lets the timer tick again; one advance at a time.
  static bool busy = false;
  TReentryGuard guard(busy);
  if (!guard) return;
  for (int w = 0; w < WindowCount && w < kWindowSlots; ++w) {
    _CHANNEL_INFO* c = GetChannelInfo(w);
    if (!c || Unopened(Wall().StateOf(w)) || !c->IsPlayback()) continue;
    PLAYNODE* node = Wall().At(w).playing;
    if (!node) continue;
    if (!HasPlayer(c)) continue;
    // The added 1 ends a file one unit early: with end_time 100, a play time of 98 gives 99 and
    // plays on, while 99 gives 100 and advances. A result of -1 wraps to 0 and so does not pass
    // for the end.
    const uint32_t t = static_cast<uint32_t>(YarrowerSendCommand(c->playerHandle, kCmdPlayTime, 0)) + 1;
    if (t < node->end_time) continue;
    AdvanceToNextFile(w);
  }
}

// Any other reason releases the list but leaves the player and session to the caller.
bool PlaybackStreamEnded(int w, int reason) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || !c->IsPlayback()) return false;
  if (!InPlayback(Wall().StateOf(w))) return false;
  // The whole file was played: the same as reaching its end time.
  if (reason == 1 && Wall().At(w).playing) {
    AdvanceToNextFile(w);
    return true;
  }
  FreePlayList(w);
  return false;
}

void UpdatePlayPosition(int w, TTrackBar* slider) {
  if (!Valid(w) || !slider) return;
  // Just after AdvanceToNextFile, playing is ahead of the mark; the walk then finds no played node
  // and the slider is left alone until the file starts.
  PLAYNODE* node = Wall().At(w).playing;
  while (node && !node->played) node = node->next;
  if (!node) return;
  if (Float) {
    Float->fcPreviewBtn->SetEnabled(node->previous != nullptr);
    Float->fcNextBtn->SetEnabled(node->next != nullptr);
  }
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!HasPlayer(c)) return;
  const uint32_t t = static_cast<uint32_t>(YarrowerSendCommand(c->playerHandle, kCmdPlayTime, 0));
  if (t < node->start_time || t > node->end_time) return;
  const int max = slider->Max();
  int computed = 0;
  if (node->end_time > node->start_time) {
    // Multiplied in 64 bits so that long files cannot overflow. With start 1000, end 1100, max 200
    // and t 1050 this gives 50 * 200 / 100 = 100.
    computed = static_cast<int>(static_cast<uint64_t>(t - node->start_time) * static_cast<uint64_t>(max) /
                                (node->end_time - node->start_time));
  }
  if (computed < 0 || computed > max) computed = 0;
  int& lastSet = Wall().At(w).lastSetPosition;
  const int p = slider->Position();
  // A slider between the last set and the new position was moved by playback; outside that span
  // the user moved it. With 98 last set and 100 computed, 99 is playback and 150 is a drag.
  const int lo = lastSet < computed ? lastSet : computed;
  const int hi = lastSet < computed ? computed : lastSet;
  if (p >= lo && p <= hi) {
    // A call that finds Tag at 0 only records the position and sets Tag; the slider itself is
    // moved in calls that find it set.
    if (slider->Tag != 0) SetSlider(computed);
    slider->Tag = 1;
    lastSet = computed;
  } else {
    CheckPlaybackPosition(w, p, slider);
  }
}

// Dragging to the far end ends the file; any other position just becomes the base of the next
// comparison, and no command goes to the player.
void CheckPlaybackPosition(int w, int position, TTrackBar* slider) {
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!HasPlayer(c) || !slider) return;
  if (position == slider->Max())
    EndCurrentFile(w);
  else
    Wall().At(w).lastSetPosition = position;
}
