/*
 * Reads a named millisecond setting through base::SeamValue, handing on the fallback.
 */
#include "client/Testseams.h"

#include "base/seam.h"

unsigned SeamMilliseconds(const char* name, unsigned fallback) {
  return static_cast<unsigned>(base::SeamValue(name, fallback));
}
