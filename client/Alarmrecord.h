// Alarm-linked recording: a rising alarm input of the administered recorder
// records the channels the host book links to it for the set time.
#pragma once

// The 16-channel record mask and the time of alarm input `input` of the
// administrator's recorder: both 0 when the host book has no such host or
// channel, or a value that is not a number.
struct TAlarmLink {
  int recordTime = 0;  // seconds
  int recordMask = 0;
};

// What the sessions of the wall tell the alarm-linked recording (the main
// form runs it, MainAlarm.cpp).
// How the quiet connect of a window an alarm opened ended.
enum class TAlarmConnectEnd {
  Live,          // the window shows the channel
  Failed,        // nothing to show: the alarm gives the window up
  Reconnecting,  // the stream's open went unanswered: the window reconnects
};
void AlarmConnectEnded(int w, TAlarmConnectEnd end);
// Window w is live again after its reconnect.
void AlarmWindowBack(int w);
// The stream of window w ended during its alarm recording and w is to be
// reconnected: the file so far is finished, and the alarm goes on for the
// rest of its time in a new file once w is live again.
void AlarmHoldAtStreamEnd(int w);
// Window w's alarm recording ends (its window disconnected or its recording
// stopped).
void EndAlarmRecording(int w);
// Window w's alarm time no longer runs.
void StopAlarmTimer(int w);

// The alarm of window w ends because its stream has: the end of the stream
// closes the window, the alarm's end leaves that to it.
void EndAlarmAtStreamEnd(int w);

// Plays "Alarm.wav" once, asynchronously, by name; off stops any sound.
void PlayAlarmSound(bool on);
