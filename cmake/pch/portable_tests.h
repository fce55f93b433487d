// The native tests' precompiled header: the standard library most units
// include anyway and GoogleTest, as the Windows tests' one (cmake/pch/tests.h).
#include "cmake/pch/standard.h"

#include <fstream>

#include <gtest/gtest.h>
