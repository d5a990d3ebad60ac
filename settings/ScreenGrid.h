#pragma once
// The rain's grid against the size of a window or a screen, in the rain's own pixels (cells of
// 17 x 17 pixels, column slots 20 pixels apart, rows 17 pixels apart).
//
// A grid reaches a size when its column slots reach the right edge (the last slot's left edge
// lies inside, or the slots end at the edge) and its rows reach the bottom edge (the last
// row's top lies inside, or the rows end at the edge): nothing is left at the right or the
// bottom that the rain can never draw on, but the gaps that the grid's own spacing leaves.

#include "settings/Unit2.h"
#include "ui/Backend.h"

#include <cstddef>
#include <cstdint>
#include <optional>

struct RainGrid {
    std::int32_t ColumnCount = 0; // column slots
    std::int32_t RowCount = 0;    // last row index of a pass (rows 0 to RowCount)
    friend bool operator==(const RainGrid&, const RainGrid&) = default;
};

// The smallest grid that reaches `size`: ceil(width / 20) slots and rows down to the one whose
// top lies above the bottom edge. An empty size gives an empty grid.
RainGrid GridReaching(ui::TSize size);

// `grid` grown where it does not reach `size`: each count is the larger of the grid's and the
// one reaching the size, so a smaller window keeps the grid as it is.
RainGrid GridGrownTo(RainGrid grid, ui::TSize size);

// Whether `grid` reaches `size` on both edges.
bool GridCovers(RainGrid grid, ui::TSize size);

// The grid of a preset.
RainGrid GridOf(const ResolutionPreset& preset);

// The index, in ResolutionPresets, of the preset that a run on a screen of `screen` pixels
// should start with: the smallest grid (fewest cells; the first in the list at equal counts)
// that covers the screen; the largest preset when none does; the 1024X768 row when no screen
// is known.
std::size_t CoveringPresetIndex(std::optional<ui::TSize> screen);
