#pragma once
// Artwork for the renderer's tests: every pixel of every glyph and head sprite has its own
// colour, so a surface tells which image was drawn where, and at which offset.

#include "rain/Renderer.h"
#include "ui/Graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace raintest {

inline constexpr int Cell = 17;
inline constexpr int GlyphCount = 63;
// Untouched surface pixels; never a colour of the artwork.
inline constexpr ui::TPixel Background = ui::Rgb(7, 7, 7);

// Glyph index (0 to 61) of layer 1 to 3; image 62 is black like the real artwork's.
ui::TPixel GlyphPixel(int layer, int index, int x, int y);
ui::TPixel HeadPixel(int layer, int x, int y);

// An image-list stream of 63 images (header, 32-bit colour sheet, 1-bit mask, trailer)
// holding the glyphs of GlyphPixel for one layer.
std::vector<std::uint8_t> GlyphSetStream(int layer);

// Three layers of synthetic artwork and a black blank cell, read from files made of them.
struct Art : rain::LayerArt {
    Art();
};

// Returns the values it was given, in order, and counts how many were taken.
class ScriptedGenerator {
public:
    explicit ScriptedGenerator(std::vector<std::int32_t> values) : values_(std::move(values)) {}
    std::int32_t Next();
    std::size_t Draws() const { return next_; }
    std::size_t Left() const { return values_.size() - next_; }

private:
    std::vector<std::int32_t> values_;
    std::size_t next_ = 0;
};

// Counts the waits and makes them with the real busy-wait, adding up its iterations.
struct CountingWaiter {
    int Waits = 0;
    std::int64_t Iterations = 0;
    void operator()(const rain::RainState& state) {
        ++Waits;
        Iterations += rain::SpinWait(state.SpinCount);
    }
};

// The surface that a test expects, painted cell by cell with the same clipping as a canvas.
class ExpectedSurface {
public:
    ExpectedSurface(int width, int height) : bitmap_(width, height, Background) {}
    void Glyph(int layer, int index, int x, int y);
    void Head(int layer, int x, int y);
    void Blank(int x, int y);
    const ui::TBitmap& Bitmap() const { return bitmap_; }

private:
    void Paint(int x, int y, const std::function<ui::TPixel(int, int)>& pixel);
    ui::TBitmap bitmap_;
};

// Raw generator values for rows 0 to rows - 1. Each is at least 62, so a wrong modulus of the
// glyph draw (63 instead of 62, say) picks other glyphs; the first one maps to glyph 0 and
// would be image 62, the blank one, under RandomBelow(63).
std::vector<std::int32_t> GlyphValues(std::int32_t rows, int salt);

// One pass as a test wants it to land: column and head row already in range.
struct PlannedPass {
    int Layer; // 1 to 3
    std::int32_t Column;
    std::int32_t HeadRow;
    std::vector<std::int32_t> Glyphs; // raw generator values, one per row
};

PlannedPass Plan(int layer, std::int32_t column, std::int32_t headRow, std::int32_t rowCount);

// The generator values that make a tick's passes land as planned (layer 1 draws its column
// first, layers 2 and 3 their head row first).
std::vector<std::int32_t> Script(const std::vector<PlannedPass>& passes);

// What a pass leaves: glyphs above the head, the head sprite, blank cells one pixel lower.
void Paint(ExpectedSurface& expected, const PlannedPass& p);

// Compares every pixel; on a difference names the first one and how many differ.
::testing::AssertionResult SameSurface(const ui::TBitmap& actual, const ui::TBitmap& expected);

// Whether the bitmap holds exactly glyph index of the layer.
bool HoldsGlyph(const ui::TBitmap& bitmap, int layer, int index);

} // namespace raintest
