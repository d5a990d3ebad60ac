#pragma once
// One tick of rain: three column passes, drawn straight onto a canvas from the rain state.
//
// Map of this file:
// - RainState: the four integers that the rain window holds and the settings dialog writes.
// - RainLayer: what one layer draws with (glyph set, scratch picture, head sprite).
// - ArtFiles, LayerArt: the three layers' pictures read from their files and wired together,
//   for the programs and tests that draw rain without the rain window.
// - Lcg, RandomBelow: the pseudo-random generator and the one way the renderer draws from it.
// - SpinWait: the busy-wait that paces the rain.
// - ColumnPass, DrawTick: the drawing itself. They are templates over the generator and the
//   waiter so that tests can script the random draws and count the waits; the program calls
//   the plain DrawTick overload at the end, which uses Lcg and SpinWait and is compiled once in
//   Renderer.cpp.

#include "ui/Graphics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

namespace rain {

// The rain window derives from this, so the fields are reached as Form1->SpinCount and so on.
// They may be changed only between two ticks; each tick reads them as it goes.
struct RainState {
    std::int32_t SpinCount = 0;   // empty busy-wait iterations after each lit cell
    std::int32_t GlyphIndex = 0;  // glyph index of the row being drawn (0 to 61)
    std::int32_t ColumnCount = 0; // column slots; slot c has its left edge at x = c * 20
    std::int32_t RowCount = 0;    // last row index of a pass; row r has its top at y = r * 17
};

struct RainLayer {
    const ui::TImageList& Glyphs;
    ui::TPicture& Scratch; // receives the current glyph before it is drawn
    const ui::TPicture& Head;
};

// The artwork files of the three layers: for layer 1 to 3 its glyph set (an image-list stream)
// and its head sprite (a BMP), and the blank cell (a BMP).
struct ArtFiles {
    using Bytes = std::span<const std::uint8_t>;
    std::function<Bytes(int layer)> GlyphSet;
    std::function<Bytes(int layer)> HeadSprite;
    Bytes BlankCell;
};

// The pictures of the three layers, read from their files and wired into RainLayers as the
// rain window wires its components. A file that cannot be read throws the error of
// TImageList::ReadStream or TPicture::LoadFromBmp.
class LayerArt {
public:
    explicit LayerArt(const ArtFiles& files);
    LayerArt(const LayerArt&) = delete;
    LayerArt& operator=(const LayerArt&) = delete;

    std::array<ui::TImageList, 3> Glyphs;
    std::array<ui::TPicture, 3> Scratch;
    std::array<ui::TPicture, 3> Heads;
    ui::TPicture Blank;
    const std::array<RainLayer, 3> Layers;
};

inline constexpr int CellPitchX = 20;
inline constexpr int CellPitchY = 17;
inline constexpr std::int32_t DrawnGlyphCount = 62; // the last image of a set is never drawn

// A linear congruential generator with 64 bits of state; each value is the top 31 bits of the
// new state, so it is never negative. The low bits of such a generator are poor, which is why
// only the top ones are handed out.
class Lcg {
public:
    explicit Lcg(std::uint32_t start = 0) : state_(start) {}

    std::int32_t Next() {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::int32_t>(state_ >> 33);
    }

    friend bool operator==(const Lcg&, const Lcg&) = default;

private:
    std::uint64_t state_;
};

// 0 for n == 0 without advancing the generator; otherwise the next value modulo n. The values
// are never negative, so for n > 0 the result lies in 0 to n - 1.
template <class Generator> std::int32_t RandomBelow(Generator& gen, std::int32_t n) {
    if (n == 0) {
        return 0;
    }
    return gen.Next() % n;
}

// Counts from 0 while the count is below spinCount, reading spinCount afresh at every
// iteration. The reads are volatile, so an optimising build must make every one of them and can
// neither drop the loop nor shorten it. Returns the number of iterations made.
std::int64_t SpinWait(const volatile std::int32_t& spinCount);

// The waiter of the program: one busy-wait of SpinCount iterations.
struct SpinWaiter {
    void operator()(const RainState& state) const { SpinWait(state.SpinCount); }
};

// Layer 1 draws its column first and then its head row; layers 2 and 3 the other way round.
enum class DrawOrder { ColumnFirst, HeadRowFirst };

namespace detail {
// Coordinates far beyond any surface are clamped, so that absurd grids cannot overflow; a cell
// there is clipped away all the same.
inline int Coordinate(std::int64_t v) {
    constexpr std::int64_t Far = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(v < Far ? v : Far);
}
} // namespace detail

// One column of one layer: rows 0 to h - 1 get random glyphs, row h the head sprite, and the
// rows below it down to RowCount blank cells one pixel lower than a lit cell. The waiter is
// called after every lit cell and only then; when it is to wait, the canvas is told first.
template <class Generator, class Waiter>
void ColumnPass(ui::TCanvas& canvas, const RainLayer& layer, DrawOrder order,
                const ui::TPicture& blank, RainState& state, Generator& gen, Waiter& wait) {
    std::int32_t column = 0;
    std::int32_t headRow = 0;
    if (order == DrawOrder::ColumnFirst) {
        column = RandomBelow(gen, state.ColumnCount);
        headRow = RandomBelow(gen, state.RowCount);
    } else {
        headRow = RandomBelow(gen, state.RowCount);
        column = RandomBelow(gen, state.ColumnCount);
    }
    const int x = detail::Coordinate(std::int64_t{column} * CellPitchX);

    // The bound is read again before every row: a wider row type keeps the loop finite even
    // when RowCount is the largest 32-bit value.
    for (std::int64_t row = 0; row <= state.RowCount; ++row) {
        state.GlyphIndex = RandomBelow(gen, DrawnGlyphCount);
        const std::int64_t top = row * CellPitchY;
        if (row > headRow) {
            canvas.Draw(x, detail::Coordinate(top + 1), blank.Graphic());
            continue;
        }
        ui::TBitmap& scratch = layer.Scratch.Bitmap();
        layer.Glyphs.GetBitmap(state.GlyphIndex, scratch);
        canvas.Draw(x, detail::Coordinate(top), row == headRow ? layer.Head.Graphic() : &scratch);
        if (state.SpinCount > 0) {
            // No message loop runs during the wait: the cells drawn so far, this one included,
            // must be on the screen while it lasts.
            canvas.BeforeBusyWait();
        }
        wait(state);
    }
}

// One tick: the passes of layers 1, 2 and 3, in that order.
template <class Generator, class Waiter>
void DrawTick(ui::TCanvas& canvas, std::span<const RainLayer, 3> layers, const ui::TPicture& blank,
              RainState& state, Generator& gen, Waiter& wait) {
    ColumnPass(canvas, layers[0], DrawOrder::ColumnFirst, blank, state, gen, wait);
    ColumnPass(canvas, layers[1], DrawOrder::HeadRowFirst, blank, state, gen, wait);
    ColumnPass(canvas, layers[2], DrawOrder::HeadRowFirst, blank, state, gen, wait);
}

// The tick of the program, with its generator and the busy-wait.
void DrawTick(ui::TCanvas& canvas, std::span<const RainLayer, 3> layers, const ui::TPicture& blank,
              RainState& state, Lcg& gen);

} // namespace rain
