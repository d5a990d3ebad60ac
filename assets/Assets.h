#pragma once
// The artwork files, embedded into the program at build time (see assets/README.md).

#include <cstdint>
#include <span>

namespace assets {

using Bytes = std::span<const std::uint8_t>;

Bytes GlyphSet(int layer);   // layer 1..3: image-list stream, 77414 bytes
Bytes HeadSprite(int layer); // layer 1..3: 24-bit BMP, 938 bytes
Bytes BlankCell();           // 1-bit BMP, 130 bytes
Bytes KeyGlyph();            // 16 x 16, 16-colour BMP: the countdown's stop button
Bytes DoorGlyph();           // 16 x 16, 16-colour BMP: the close button
Bytes AppIcon();             // PNG, for the desktop entry and the window icon

} // namespace assets
