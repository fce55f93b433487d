#include "client/Testseams.h"

#include <cstdlib>

unsigned SeamMilliseconds(const char* name, unsigned fallback) {
  const char* v = std::getenv(name);
  if (!v) return fallback;
  char* end = nullptr;
  const long ms = std::strtol(v, &end, 10);
  return end != v && *end == '\0' && ms > 0 && static_cast<unsigned long>(ms) <= fallback ? static_cast<unsigned>(ms)
                                                                                            : fallback;
}
