// The tests' precompiled header: the Windows one and GoogleTest.
#include "cmake/pch/windows.h"

#include <fstream>

#include <gtest/gtest.h>
