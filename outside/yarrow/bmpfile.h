// A BMP file (24 bits a pixel, bottom-up) from a bottom-up RGB32 picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yarrow {

// The whole file; empty when the picture does not fit its buffer.
std::vector<uint8_t> BuildBmp24(const uint8_t* rgb32, size_t size, int width, int height);

}  // namespace yarrow
