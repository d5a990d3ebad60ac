/*
 * Turns a stored resolution index and speed into a grid and a busy-wait count, and measures grids
 * against a size in pixels. GridReaching holds the geometry; GridGrownTo and GridCovers build on
 * it, and CoveringPresetIndex uses that test to choose the preset whose index StartingSettingsFor
 * writes. The functions share no changing state.
 */
#include "settings/Presets.h"

#include "rain/Renderer.h"

#include <algorithm>
#include <limits>

namespace {

// RowCount is the last row's index, hence the + 1: a grid of 51 and 45 has 51 x 46 = 2346 cells.
std::int64_t Cells(RainGrid grid) {
    return std::int64_t{grid.ColumnCount} * (std::int64_t{grid.RowCount} + 1);
}

} // namespace

std::int32_t SpinCountForSpeed(std::int32_t position) {
    // Positions above 7158 (only a stored value can hold one) would leave the 32-bit range;
    // they get the largest count instead, the slowest rain there is.
    const std::int64_t product = std::int64_t{position} * 300000;
    if (product > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (product < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(product);
}

RainChoice ChoiceOf(std::int32_t index, std::int32_t position) {
    constexpr auto kLast = static_cast<std::int32_t>(ResolutionPresets.size()) - 1;
    RainChoice choice;
    // The clamp makes the lookup below stay inside the array: 12 becomes 7 and -5 becomes -1,
    // which leaves Grid at its default.
    choice.Index = std::clamp(index, std::int32_t{-1}, kLast);
    choice.Selected = choice.Index >= 0;
    if (choice.Selected) {
        choice.Grid = ResolutionPresets[static_cast<std::size_t>(choice.Index)];
    }
    choice.SpinCount = SpinCountForSpeed(position);
    return choice;
}

RainGrid GridReaching(ui::TSize size) {
    if (size.Width <= 0 || size.Height <= 0) {
        return {};
    }
    // Rounds up, while the row below is an index and rounds down: 1024 x 768 needs 1043 / 20 = 52
    // slots and last row 767 / 17 = 45.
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
        if (Cells(grid) > Cells(GridOf(ResolutionPresets[largest]))) {
            largest = i;
        }
        // A 1024 x 768 screen needs 52 slots, so the row with 51 does not cover it; 64 x 46 = 2944
        // cells then beats 57 x 61 = 3477, and index 3 wins.
        if (GridCovers(grid, *screen) &&
            (!best || Cells(grid) < Cells(GridOf(ResolutionPresets[*best])))) {
            best = i;
        }
    }
    return best.value_or(largest);
}

std::string StartingSettingsFor(std::optional<ui::TSize> screen) {
    return std::to_string(CoveringPresetIndex(screen)) + "\r\n0\r\n";
}
