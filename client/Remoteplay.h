// Remote playback of recorded files in the video windows.
#pragma once

// Stops window w's remote playback: player, playback session and list.
void StopPlayback(int w);
