#pragma once
// The embedded artwork files, generated at build time by Embed.cmake (one array and one
// length per file). Only Assets.cpp uses these; the rest of the program calls Assets.h.

#include <cstddef>
#include <cstdint>

namespace assets::data {

#define PLUIE_EMBEDDED_FILE(id)                                                                    \
    extern const std::uint8_t id[];                                                                \
    extern const std::size_t id##_size;

PLUIE_EMBEDDED_FILE(glyphs1_il)
PLUIE_EMBEDDED_FILE(glyphs2_il)
PLUIE_EMBEDDED_FILE(glyphs3_il)
PLUIE_EMBEDDED_FILE(head1_bmp)
PLUIE_EMBEDDED_FILE(head2_bmp)
PLUIE_EMBEDDED_FILE(head3_bmp)
PLUIE_EMBEDDED_FILE(blank_bmp)
PLUIE_EMBEDDED_FILE(key_bmp)
PLUIE_EMBEDDED_FILE(door_bmp)
PLUIE_EMBEDDED_FILE(icon_png)

#undef PLUIE_EMBEDDED_FILE

} // namespace assets::data
