// Still pictures of the wall's windows into the program's "Picture" folder.
#pragma once
#include <windows.h>

// The date and time of the last picture of window w's player (the stream's
// own time stamp, not the PC clock).
SYSTEMTIME PlayerTime(int w);
// The snapshot button of the floating bar: the focused window's picture.
void TakeSnapshot();
// A snapshot asked for from outside (WM_SNAPSHOT, wParam window + 1); a
// window that shows nothing, or a file that cannot be made, is passed over.
void OnSnapshotRequest(WPARAM wParam);
