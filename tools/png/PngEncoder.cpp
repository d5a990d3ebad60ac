/*
 * Checks a raw pixel buffer against its stated size, then has libpng encode it twice, first to
 * learn the length and then to fill a buffer of that length. Either failure leaves as a
 * std::runtime_error, so the caller gets a whole PNG or none.
 */
#include "tools/png/PngEncoder.h"

#include <png.h>

#include <stdexcept>

namespace pngenc {

std::vector<std::uint8_t> EncodePng(int width, int height, Channels channels,
                                    std::span<const std::uint8_t> pixels) {
    // The enumerator's value is its byte count per pixel: a 2 x 2 Rgba picture needs exactly 16
    // bytes.
    const auto count = static_cast<std::size_t>(channels);
    if (width <= 0 || height <= 0 ||
        pixels.size() !=
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * count) {
        throw std::runtime_error("PNG encoding: the pixels do not match the size");
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == Channels::Rgba ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The first call only measures; the second writes into a buffer of that size.
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    }
    std::vector<std::uint8_t> out(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    }
    // The second call has set size to the bytes it wrote.
    out.resize(size);
    return out;
}

} // namespace pngenc
