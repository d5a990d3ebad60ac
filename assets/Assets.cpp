/*
 * Hands out the embedded artwork as pointer-and-length views of static arrays, so nothing is
 * copied and a view stays valid for the whole run.
 */
#include "assets/Assets.h"

#include "assets/AssetData.h"

#include <stdexcept>

namespace assets {

namespace {

Bytes Of(const std::uint8_t* data, std::size_t size) {
    return {data, size};
}

// Layers are numbered 1 to 3 as in the rain; anything else is a programming error.
void CheckLayer(int layer) {
    if (layer < 1 || layer > 3) {
        throw std::out_of_range("artwork layer must be 1, 2 or 3");
    }
}

} // namespace

Bytes GlyphSet(int layer) {
    CheckLayer(layer);
    switch (layer) {
    case 1:
        return Of(data::glyphs1_il, data::glyphs1_il_size);
    case 2:
        return Of(data::glyphs2_il, data::glyphs2_il_size);
    // Only 3 can arrive here, since CheckLayer has already thrown for values such as 0 or 4.
    default:
        return Of(data::glyphs3_il, data::glyphs3_il_size);
    }
}

Bytes HeadSprite(int layer) {
    CheckLayer(layer);
    switch (layer) {
    case 1:
        return Of(data::head1_bmp, data::head1_bmp_size);
    case 2:
        return Of(data::head2_bmp, data::head2_bmp_size);
    // Layer 3, as in GlyphSet: if CheckLayer let a fourth layer through, it would get this sprite
    // without an error.
    default:
        return Of(data::head3_bmp, data::head3_bmp_size);
    }
}

Bytes BlankCell() {
    return Of(data::blank_bmp, data::blank_bmp_size);
}
Bytes KeyGlyph() {
    return Of(data::key_bmp, data::key_bmp_size);
}
Bytes DoorGlyph() {
    return Of(data::door_bmp, data::door_bmp_size);
}
Bytes AppIcon() {
    return Of(data::icon_png, data::icon_png_size);
}

} // namespace assets
