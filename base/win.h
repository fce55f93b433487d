// The platform headers, in the one order that lets programs add sockets.
#pragma once
#include <winsock2.h>
#include <windows.h>
