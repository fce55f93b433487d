// Start-up settings that the tests give Korvex through its environment.
#pragma once

// The whole number of milliseconds in environment variable `name`, from 1 to
// `fallback`; `fallback` when it is unset or anything else.
unsigned SeamMilliseconds(const char* name, unsigned fallback);
