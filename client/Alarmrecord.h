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

// The alarm of window w ends because its stream has: the end of the stream
// closes the window, the alarm's end leaves that to it.
void EndAlarmAtStreamEnd(int w);

// Plays "Alarm.wav" once, asynchronously, by name; off stops any sound.
void PlayAlarmSound(bool on);
