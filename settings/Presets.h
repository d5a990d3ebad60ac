#pragma once
// The rain's grids: the dialog's resolution presets, the grid that a stored choice gives, and
// the grid against the size of a window or a screen, in the rain's own pixels (cells of
// 17 x 17 pixels, column slots rain::CellPitchX = 20 pixels apart, rows rain::CellPitchY = 17
// pixels apart). The dialog, the screen savers and the launchers share it; none of it needs a
// window.
//
// A grid reaches a size when its column slots reach the right edge (the last slot's left edge
// lies inside, or the slots end at the edge) and its rows reach the bottom edge (the last
// row's top lies inside, or the rows end at the edge): nothing is left at the right or the
// bottom that the rain can never draw on, but the gaps that the grid's own spacing leaves.

#include "ui/Backend.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct ResolutionPreset {
    const char* Caption;
    std::int32_t ColumnCount;
    std::int32_t RowCount;
};

// Fixed data, indexed by the dialog's radio group's item index; not computed from the captions.
inline constexpr std::array<ResolutionPreset, 8> ResolutionPresets{{
    {"800X600", 40, 35},
    {"1024X768", 51, 45},
    {"1152X864", 57, 60},
    {"1280X768", 64, 45},
    {"1280X960", 64, 56},
    {"1280X1024", 64, 60},
    {"1600X1200", 80, 70},
    {"1680X1050", 96, 70},
}};

// The grid the countdown applies when it ends (the 1024X768 row).
inline constexpr ResolutionPreset CountdownGrid = ResolutionPresets[1];

// The busy-wait count of a speed position: position x 300000, held within the 32-bit range.
std::int32_t SpinCountForSpeed(std::int32_t position);

// What a resolution index and a speed position, as the settings file stores them, give the
// rain. The index is brought into -1..7 as the dialog's radio group takes it (below -1 none,
// above the last row the last row); a selected row gives its preset's grid, none the
// countdown's (the grid that a rain with no choice ends with); the position gives the
// busy-wait count by SpinCountForSpeed.
struct RainChoice {
    std::int32_t Index = -1; // -1..7
    bool Selected = false;   // Index >= 0
    ResolutionPreset Grid = CountdownGrid;
    std::int32_t SpinCount = 0;
};
RainChoice ChoiceOf(std::int32_t index, std::int32_t position);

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

// The bytes of a first settings file, the one rule of every start that makes one: the covering
// preset of the primary monitor `screen` (CoveringPresetIndex) and speed 0, in the file's format
// (the index in decimal, CR LF, the speed, CR LF: what the dialog's close button writes for
// that choice).
std::string StartingSettingsFor(std::optional<ui::TSize> screen);
