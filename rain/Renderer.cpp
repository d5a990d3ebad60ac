/*
 * Loads and wires the artwork of the three layers, and supplies the busy-wait and the non-template
 * tick.
 */
#include "rain/Renderer.h"

namespace rain {

// Layers holds references to the other members, which are declared before it and so already exist
// here; the loop then fills them in place.
LayerArt::LayerArt(const ArtFiles& files)
    : Layers{{{Glyphs[0], Scratch[0], Heads[0]},
              {Glyphs[1], Scratch[1], Heads[1]},
              {Glyphs[2], Scratch[2], Heads[2]}}} {
    for (int layer = 1; layer <= 3; ++layer) {
        const auto i = static_cast<std::size_t>(layer - 1);
        Glyphs[i].ReadStream(files.GlyphSet(layer));
        Heads[i].LoadFromBmp(files.HeadSprite(layer));
    }
    Blank.LoadFromBmp(files.BlankCell);
}

std::int64_t SpinWait(const volatile std::int32_t& spinCount) {
    // 64 bits wide, so it can pass any spinCount; zero or a negative one gives no iterations.
    std::int64_t count = 0;
    while (count < spinCount) {
        ++count;
    }
    return count;
}

void DrawTick(ui::TCanvas& canvas, std::span<const RainLayer, 3> layers, const ui::TPicture& blank,
              RainState& state, Lcg& gen) {
    SpinWaiter wait;
    DrawTick(canvas, layers, blank, state, gen, wait);
}

} // namespace rain
