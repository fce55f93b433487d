// Decodes one key picture with Xvid to learn the size its stream header
// announces and whether the picture itself decodes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace simtest {

bool ProbeKeyPicture(const uint8_t* data, size_t n, int* width, int* height);

}  // namespace simtest
