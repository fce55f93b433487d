// Parsed once per Windows configuration and reused by every C++ unit: the
// platform headers and the standard library most units include anyway
// (cmake/pch/standard.h).
// winsock2.h has to come before windows.h, so it is first here as it was the
// first include of every unit before.
#include <winsock2.h>
#include <windows.h>

#include "cmake/pch/standard.h"
