// Every wait on a recorder is bounded: a connect that nobody answers and a
// reply that never comes end after the same time, as a failed exchange.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>

// How long a connect or a reply may take: 8 s, or the positive number of
// milliseconds in KX_RECORDER_WAIT_MS, read at first use (tests shorten it).
int RecorderWaitMs();

// Connects the socket to the dotted address and port; the socket is blocking
// again afterwards. False on refusal, error or time-out.
bool ConnectWithin(SOCKET s, const char* dotted, int port, int ms = RecorderWaitMs());
// Sends every byte; false on error.
bool SendAll(SOCKET s, const uint8_t* p, int n);
// Receives exactly n bytes; false on error, close or time-out.
bool RecvAllWithin(SOCKET s, uint8_t* p, int n, int ms = RecorderWaitMs());
// Waits until the socket has something to read; false on time-out or error.
bool ReadableWithin(SOCKET s, int ms);
