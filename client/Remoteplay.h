// Remote playback of recorded files in the video windows: each window plays
// a list of PLAYNODEs, one file after the other, over a playback session of
// its own, driven from the floating bar and the main window's timer.
#pragma once
#include "recorder/records/playnode.h"

class TTrackBar;
struct TSessionResult;

// A window's list and the node it plays are TWallWindow::playList and
// TWallWindow::playing (client/Wall.h).

// Plays node, or the first later node the recorder accepts, in window w.
// The session and the file request run on a worker and the playback starts
// when their result arrives: 0 under way; 1 the window is not free (the list
// is released); 3 nothing to play. When the recorder takes no node of the
// list, the window's playback is reset then, or stopped with stopWhenNothing.
int StartRemotePlay(int w, korvex::PLAYNODE* node, bool stopWhenNothing = false);
// The worker's result of a playback session the window's list still asks
// for (WM_SESSION_RESULT drops the others).
void PlaybackSessionArrived(TSessionResult& r);
// Stops the playback and keeps the window ready to play its list from the start.
void ResetPlayback(int w);
// Ends window w's playback and releases its list.
void StopPlayback(int w);
// Ends the file being played; the list stays.
void EndCurrentFile(int w);
// Ends the playback session: 0x106F, state "ended", sockets closed.
void EndRemoteSession(int w);
void PlayOrStep(int w);
void PauseOrResume(int w);
void PlayPreviousFile(int w);
void PlayNextFile(int w);
void NextPlaySpeed(int w);
// The automatic advance to the next file at the end of each file.
void PlaybackTick();
void UpdatePlayPosition(int w, TTrackBar* slider);
void CheckPlaybackPosition(int w, int position, TTrackBar* slider);
void ClearPlayingMarks(int w);
// Releases window w's list (as many nodes as its record counts).
void FreePlayList(int w);
// The player of a playback window reported the end of its stream. True when
// the playback went on with the next file or ended quietly at the end of the
// list; false when the caller's end-of-stream handling is to follow.
bool PlaybackStreamEnded(int w, int reason);
