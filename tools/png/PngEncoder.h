#pragma once
// PNG encoding for the developer tools (the artwork generator's icon and contact sheet, the
// preview's still), through libpng's simplified API.

#include <cstdint>
#include <span>
#include <vector>

namespace pngenc {

enum class Channels { Rgb = 3, Rgba = 4 };

// A PNG file of `width` x `height` pixels of 8-bit channels, rows from the top with no padding
// between them. Throws std::runtime_error when libpng fails or `pixels` has the wrong size.
std::vector<std::uint8_t> EncodePng(int width, int height, Channels channels,
                                    std::span<const std::uint8_t> pixels);

} // namespace pngenc
