// Writing BMP files: little-endian stores and the two headers that open every BMP (the
// 14-byte file header and the 40-byte information header). Header only, so that the artwork
// generator and the tests that build BMP files by hand share it without linking anything.
// Callers that want a damaged file write the sound headers first and then overwrite the field
// they mean to break with Put16/Put32 at its offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmpwrite {

// Bytes of the file header and the information header together: where a colour table (or,
// without one, the pixels) starts.
inline constexpr std::size_t kHeadersSize = 54;

inline void Put16(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    d[at] = static_cast<std::uint8_t>(v);
    d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Bytes of one stored row: rows are padded to a 32-bit boundary.
inline std::size_t Stride(int width, int bits) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

// What the two headers say. A negative height stores the rows top-down.
struct Headers {
    std::uint32_t fileSize;    // the file header's size field
    std::uint32_t pixelOffset; // where the pixels start, from the start of the file header
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bits;
    std::uint32_t imageSize;
};

// Writes both headers at `at` (uncompressed, one plane); the fields it does not name (the
// reserved words, compression, resolution, colour counts) are left as they are, zero in a
// fresh buffer. `d` must already hold kHeadersSize bytes from `at`.
inline void WriteHeaders(std::vector<std::uint8_t>& d, std::size_t at, const Headers& h) {
    d[at] = 'B';
    d[at + 1] = 'M';
    Put32(d, at + 2, h.fileSize);
    Put32(d, at + 10, h.pixelOffset);
    Put32(d, at + 14, 40);
    Put32(d, at + 18, static_cast<std::uint32_t>(h.width));
    Put32(d, at + 22, static_cast<std::uint32_t>(h.height));
    Put16(d, at + 26, 1);
    Put16(d, at + 28, h.bits);
    Put32(d, at + 34, h.imageSize);
}

// Appends both headers to the end of `d` (for writers that build a file front to back).
inline void AppendHeaders(std::vector<std::uint8_t>& d, const Headers& h) {
    const std::size_t at = d.size();
    d.resize(at + kHeadersSize, 0);
    WriteHeaders(d, at, h);
}

} // namespace bmpwrite
