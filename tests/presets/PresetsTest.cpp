// The rain's grids: what a stored index and speed give, the grid that reaches a size, a
// preset's grid grown to a larger window and kept in a smaller one, and the preset a screen
// starts with.

#include "settings/Presets.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace {

struct ChoiceCase {
    const char* Name;
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.Name; }
    std::int32_t StoredIndex;
    std::int32_t StoredSpeed;
    std::int32_t Index;
    const char* Grid;
    std::int32_t SpinCount;
};

class StoredChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(StoredChoice, GivesTheRadioGroupsIndexItsGridAndTheSpinCount) {
    const ChoiceCase& c = GetParam();
    const RainChoice choice = ChoiceOf(c.StoredIndex, c.StoredSpeed);
    EXPECT_EQ(choice.Index, c.Index);
    EXPECT_EQ(choice.Selected, c.Index >= 0);
    EXPECT_STREQ(choice.Grid.Caption, c.Grid);
    const ResolutionPreset& expected =
        c.Index >= 0 ? ResolutionPresets[static_cast<std::size_t>(c.Index)] : CountdownGrid;
    EXPECT_EQ(GridOf(choice.Grid), GridOf(expected));
    EXPECT_EQ(choice.SpinCount, c.SpinCount);
}

constexpr std::int32_t kMaxSpin = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinSpin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Stored, StoredChoice,
    ::testing::Values(ChoiceCase{"FirstRow", 0, 0, 0, "800X600", 0},
                      ChoiceCase{"LastRow", 7, 1000, 7, "1680X1050", 300000000},
                      // None selected: the countdown's grid.
                      ChoiceCase{"NoRow", -1, 5, -1, "1024X768", 1500000},
                      // Out of the radio group's range: below -1 none, above 7 the last row.
                      ChoiceCase{"BelowNone", -9999, 1, -1, "1024X768", 300000},
                      ChoiceCase{"AboveLast", 99999, 0, 7, "1680X1050", 0},
                      ChoiceCase{"JustAboveLast", 8, 0, 7, "1680X1050", 0},
                      // Speeds past 7158 leave the 32-bit range: held at its ends.
                      ChoiceCase{"LargestExactSpeed", 2, 7158, 2, "1152X864", 7158 * 300000},
                      ChoiceCase{"PastTheRange", 2, 7159, 2, "1152X864", kMaxSpin},
                      ChoiceCase{"NegativeSpeed", 3, -2, 3, "1280X768", -600000},
                      ChoiceCase{"PastTheNegativeRange", 3, -7159, 3, "1280X768", kMinSpin}),
    [](const auto& c) { return std::string(c.param.Name); });

struct GrowCase {
    const char* Name;
    friend void PrintTo(const GrowCase& c, std::ostream* os) { *os << c.Name; }
    RainGrid Preset;
    ui::TSize Window;
    RainGrid Grown;
};

class GridGrowth : public ::testing::TestWithParam<GrowCase> {};

TEST_P(GridGrowth, ReachesTheRightAndBottomEdges) {
    const GrowCase& c = GetParam();
    const RainGrid grown = GridGrownTo(c.Preset, c.Window);
    EXPECT_EQ(grown.ColumnCount, c.Grown.ColumnCount);
    EXPECT_EQ(grown.RowCount, c.Grown.RowCount);
    EXPECT_TRUE(GridCovers(grown, c.Window));
    // Grown no further than needed: one slot or one row fewer would leave an edge bare.
    if (grown.ColumnCount > c.Preset.ColumnCount) {
        EXPECT_FALSE(GridCovers({grown.ColumnCount - 1, grown.RowCount}, c.Window));
    }
    if (grown.RowCount > c.Preset.RowCount) {
        EXPECT_FALSE(GridCovers({grown.ColumnCount, grown.RowCount - 1}, c.Window));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, GridGrowth,
    ::testing::Values(GrowCase{"FullHdFrom1024", {51, 45}, {1920, 1080}, {96, 63}},
                      GrowCase{"QuadHdFromLargest", {96, 70}, {2560, 1440}, {128, 84}},
                      // A preview smaller than the grid keeps it whole.
                      GrowCase{"PreviewKeepsThePreset", {51, 45}, {300, 200}, {51, 45}},
                      // Only the edge that the preset misses grows.
                      GrowCase{"WiderOnly", {51, 45}, {1100, 500}, {55, 45}},
                      GrowCase{"TallerOnly", {96, 70}, {800, 1500}, {96, 88}},
                      // Edges on the spacing: 1020 pixels end with slot 50, 1021 start slot 51; a
                      // height of 782 ends with row 45, 783 starts row 46.
                      GrowCase{"ExactEdges", {51, 45}, {1020, 782}, {51, 45}},
                      GrowCase{"OnePixelPast", {51, 45}, {1021, 783}, {52, 46}},
                      GrowCase{"EmptyWindow", {51, 45}, {0, 0}, {51, 45}}),
    [](const auto& c) { return std::string(c.param.Name); });

struct CoverCase {
    const char* Name;
    friend void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.Name; }
    std::optional<ui::TSize> Screen;
    const char* Preset;
};

class CoveringPreset : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoveringPreset, IsTheSmallestThatCoversTheScreen) {
    const CoverCase& c = GetParam();
    const std::size_t index = CoveringPresetIndex(c.Screen);
    ASSERT_LT(index, ResolutionPresets.size());
    EXPECT_STREQ(ResolutionPresets[index].Caption, c.Preset);
    if (!c.Screen) {
        return;
    }
    const RainGrid chosen = GridOf(ResolutionPresets[index]);
    const bool anyCovers = GridCovers(GridOf(ResolutionPresets.back()), *c.Screen);
    EXPECT_EQ(GridCovers(chosen, *c.Screen), anyCovers);
    // No preset with fewer cells covers it too.
    for (const ResolutionPreset& p : ResolutionPresets) {
        if (GridCovers(GridOf(p), *c.Screen)) {
            EXPECT_GE(std::int64_t{p.ColumnCount} * (p.RowCount + 1),
                      std::int64_t{chosen.ColumnCount} * (chosen.RowCount + 1))
                << p.Caption;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CoveringPreset,
    ::testing::Values(CoverCase{"FullHd", ui::TSize{1920, 1080}, "1680X1050"},
                      CoverCase{"Sxga", ui::TSize{1280, 1024}, "1280X1024"},
                      CoverCase{"Svga", ui::TSize{800, 600}, "800X600"},
                      // 1024 pixels need 52 slots: the 1024X768 grid ends 4 pixels short.
                      CoverCase{"Xga", ui::TSize{1024, 768}, "1280X768"},
                      CoverCase{"FitsTheXgaGrid", ui::TSize{1020, 782}, "1024X768"},
                      CoverCase{"OneRowMore", ui::TSize{1020, 783}, "1152X864"},
                      // Past 64 slots or 60 rows, both 1600X1200 (80 x 71 cells) and 1680X1050
                      // (96 x 71) cover the screen; 1680X1050 names fewer pixels, 1600X1200 has
                      // the fewer cells.
                      CoverCase{"Laptop1600x900", ui::TSize{1600, 900}, "1600X1200"},
                      CoverCase{"Laptop1366x768", ui::TSize{1366, 768}, "1600X1200"},
                      CoverCase{"Wxga1440x900", ui::TSize{1440, 900}, "1600X1200"},
                      CoverCase{"TallerThanSxga", ui::TSize{1280, 1080}, "1600X1200"},
                      // Larger than every preset: the largest.
                      CoverCase{"QuadHd", ui::TSize{2560, 1440}, "1680X1050"},
                      CoverCase{"TallNarrow", ui::TSize{600, 2000}, "1680X1050"},
                      CoverCase{"Tiny", ui::TSize{1, 1}, "800X600"},
                      CoverCase{"NoScreen", std::nullopt, "1024X768"}),
    [](const auto& c) { return std::string(c.param.Name); });

// The first settings file of every start that makes one: the screen's covering preset and
// speed 0, in the bytes that the dialog's close button writes for that choice, read back by
// the settings reader as that index and speed.
struct StartCase {
    const char* Name;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.Name; }
    std::optional<ui::TSize> Screen;
    const char* Bytes;
    std::int32_t Index;
};

class ReadBack final : public settings::SettingsTarget {
public:
    void ShowMessage(const std::string& text) override { Notice = text; }
    void Terminate() override {}
    void ApplyResolutionIndex(std::int32_t index) override { Index = index; }
    void ApplySpeedPosition(std::int32_t position) override { Position = position; }
    const ui::TFormatSettings& FormatSettings() const override { return format_; }

    std::string Notice;
    std::optional<std::int32_t> Index;
    std::optional<std::int32_t> Position;

private:
    ui::TFormatSettings format_;
};

class StartingFile : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartingFile, HoldsTheCoveringPresetAndSpeedZero) {
    const StartCase& c = GetParam();
    const std::string bytes = StartingSettingsFor(c.Screen);
    EXPECT_EQ(bytes, c.Bytes);
    ReadBack read;
    std::istringstream in(bytes);
    settings::LoadSettingsValues(read, in);
    EXPECT_EQ(read.Notice, "");
    EXPECT_EQ(read.Index, c.Index);
    EXPECT_EQ(read.Position, 0);
    EXPECT_EQ(static_cast<std::size_t>(c.Index), CoveringPresetIndex(c.Screen));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StartingFile,
    ::testing::Values(StartCase{"Sxga", ui::TSize{1280, 1024}, "5\r\n0\r\n", 5},
                      StartCase{"FullHd", ui::TSize{1920, 1080}, "7\r\n0\r\n", 7},
                      StartCase{"Svga", ui::TSize{800, 600}, "0\r\n0\r\n", 0},
                      StartCase{"NoScreen", std::nullopt, "1\r\n0\r\n", 1}),
    [](const auto& c) { return std::string(c.param.Name); });

} // namespace
