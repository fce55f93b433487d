// Recording what a wall window shows into a stream file of the program's
// "Mpeg" folder.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// The floating bar's record button: starts a recording of w while the button
// is down, stops it when it is up.
void ToggleRecording(int w);
// Hands the open file to w's player; false (and nothing changed) when w has
// no player or records already.
bool StartRecording(int w, HANDLE file);
// Ends w's recording: the player stops writing, the file gets the stream time
// as creation time and is closed.
void StopRecording(int w);
// The player of w ended its recording `serial` because the file took no
// more: the file is closed (removed when it kept no frame), the lamp goes
// back, and the operator is told. A notice of a recording already ended goes
// unheeded.
void RecordingCut(int w, uint32_t serial);
// The stream-file name of what w shows now (28 characters with every value in range).
std::string MakeStreamFileName(int w);
void StampRecordFileTime(int w);
// True once w's player has read a frame carrying the recorder's time.
bool PlayerTimeKnown(int w);
// The path of the file w records into; empty while it records none.
std::string RecordingPath(int w);
