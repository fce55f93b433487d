// Test seams: environment variables through which tests shorten a program's
// waits or lower its limits, so a case that takes a minute for an operator
// takes a second in a test. A seam can only shorten or lower: a value larger
// than the program's own, or one that is no plain positive whole number, is
// ignored, and the program keeps its own.
#pragma once
#include <cstdint>

namespace base {

// `normal` unless `text` is a whole decimal number from 1 to `normal`.
uint64_t SeamValueFrom(const char* text, uint64_t normal);
// The same for environment variable `name`, as the process has it now.
uint64_t SeamValue(const char* name, uint64_t normal);

}  // namespace base
