/*
 * Measures rain grids against a size in pixels and picks the preset that covers a screen with the
 * fewest cells. GridReaching computes the need, GridGrownTo raises a grid to it, and GridCovers
 * asks whether that raise changes anything.
 */
#include "settings/ScreenGrid.h"

#include "rain/Renderer.h"

#include <algorithm>

namespace {

std::int64_t Cells(RainGrid grid) {
    return std::int64_t{grid.ColumnCount} * (std::int64_t{grid.RowCount} + 1);
}

} // namespace

RainGrid GridReaching(ui::TSize size) {
    // One empty side empties both counts; without this, a size 0 wide and 768 high would still ask
    // for last row 45.
    if (size.Width <= 0 || size.Height <= 0) {
        return {};
    }
    const auto columns = (std::int64_t{size.Width} + rain::CellPitchX - 1) / rain::CellPitchX;
    const auto lastRow = (std::int64_t{size.Height} - 1) / rain::CellPitchY;
    return {static_cast<std::int32_t>(columns), static_cast<std::int32_t>(lastRow)};
}

RainGrid GridGrownTo(RainGrid grid, ui::TSize size) {
    const RainGrid reaching = GridReaching(size);
    return {std::max(grid.ColumnCount, reaching.ColumnCount),
            std::max(grid.RowCount, reaching.RowCount)};
}

bool GridCovers(RainGrid grid, ui::TSize size) {
    return GridGrownTo(grid, size) == grid;
}

RainGrid GridOf(const ResolutionPreset& preset) {
    return {preset.ColumnCount, preset.RowCount};
}

std::size_t CoveringPresetIndex(std::optional<ui::TSize> screen) {
    constexpr std::size_t kStartingIndex = 1; // the 1024X768 row
    if (!screen) {
        return kStartingIndex;
    }
    std::optional<std::size_t> best;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < ResolutionPresets.size(); ++i) {
        const RainGrid grid = GridOf(ResolutionPresets[i]);
        // Tracked beside the best match, so that a screen larger than what the presets cover still
        // gets an index.
        if (Cells(grid) > Cells(GridOf(ResolutionPresets[largest]))) {
            largest = i;
        }
        // The strict comparison keeps the earlier preset when two covering ones have equal cell
        // counts.
        if (GridCovers(grid, *screen) &&
            (!best || Cells(grid) < Cells(GridOf(ResolutionPresets[*best])))) {
            best = i;
        }
    }
    return best.value_or(largest);
}
