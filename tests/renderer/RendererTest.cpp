// Column passes and ticks drawn with synthetic artwork and scripted random draws, checked pixel
// by pixel over the whole surface: the cells where they belong and nothing anywhere else.

#include "SyntheticArt.h"

#include "rain/Renderer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace raintest;

// A surface of the background's colour, its canvas and the rain state to draw it with.
struct Scene {
    Scene(int width, int height, rain::RainState state = {})
        : Surface(width, height, Background), Canvas(Surface), State(state) {}
    ui::TBitmap Surface;
    ui::TCanvas Canvas;
    rain::RainState State;
};

class RendererTest : public ::testing::Test {
protected:
    Art art;
};

// --- One pass --------------------------------------------------------------------------------

struct PassCase {
    std::string Name;
    std::int32_t ColumnCount;
    std::int32_t RowCount;
    rain::DrawOrder Order;
    std::vector<std::int32_t> Prelude; // raw values of the column and head-row draws made
    std::int32_t Column;               // where they must land
    std::int32_t HeadRow;
    int Width;
    int Height;
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.Name;
}

class PassTest : public ::testing::TestWithParam<PassCase> {
protected:
    Art art;
};

TEST_P(PassTest, DrawsGlyphsHeadAndBlanksWhereTheyBelong) {
    const PassCase& c = GetParam();
    Scene scene(c.Width, c.Height,
                {.SpinCount = 1, .ColumnCount = c.ColumnCount, .RowCount = c.RowCount});
    auto& [surface, canvas, state] = scene;

    const PlannedPass planned = Plan(1, c.Column, c.HeadRow, c.RowCount);
    std::vector<std::int32_t> script = c.Prelude;
    script.insert(script.end(), planned.Glyphs.begin(), planned.Glyphs.end());
    ScriptedGenerator gen(script);
    CountingWaiter wait;

    rain::ColumnPass(canvas, art.Layers[0], c.Order, art.Blank, state, gen, wait);

    ExpectedSurface expected(c.Width, c.Height);
    Paint(expected, planned);
    EXPECT_TRUE(SameSurface(surface, expected.Bitmap()));
    EXPECT_EQ(wait.Waits, c.HeadRow + 1) << "one wait per lit cell, clipped or not";
    EXPECT_EQ(wait.Iterations, c.HeadRow + 1);
    EXPECT_EQ(gen.Left(), 0u) << "every row draws a glyph index, blank rows included";
    EXPECT_EQ(state.GlyphIndex, planned.Glyphs.back() % 62);
    // The glyph fetched at the head row is not drawn, but it is what the scratch keeps.
    const auto headGlyph = planned.Glyphs[static_cast<std::size_t>(c.HeadRow)] % 62;
    EXPECT_TRUE(HoldsGlyph(art.Scratch[0].Bitmap(), 1, headGlyph));
}

const rain::DrawOrder ColumnFirst = rain::DrawOrder::ColumnFirst;
const rain::DrawOrder HeadRowFirst = rain::DrawOrder::HeadRowFirst;

INSTANTIATE_TEST_SUITE_P(
    Renderer, PassTest,
    ::testing::Values(
        // 58 % 51 = 7 and 55 % 45 = 10: column 7 at x = 140, head row 10.
        PassCase{"LargeGrid", 51, 45, ColumnFirst, {58, 55}, 7, 10, 1024, 800},
        // Neither count draws: a single head cell in row 0.
        PassCase{"EmptyGrid", 0, 0, ColumnFirst, {}, 0, 0, 40, 40},
        PassCase{"NoColumns", 0, 5, ColumnFirst, {9}, 0, 4, 60, 120},
        PassCase{"OneColumn", 1, 5, ColumnFirst, {12345, 7}, 0, 2, 60, 120},
        // The head is always in row 0 and row 1 is blanked at y = 18.
        PassCase{"OneRow", 4, 1, ColumnFirst, {2, 99}, 2, 0, 100, 50},
        PassCase{"ColumnDrawnFirst", 10, 8, ColumnFirst, {3, 4}, 3, 4, 220, 170},
        PassCase{"HeadRowDrawnFirst", 10, 8, HeadRowFirst, {3, 4}, 4, 3, 220, 170},
        // Beyond the right edge: nothing is drawn, the waits are made all the same.
        PassCase{"BeyondRightEdge", 10, 3, ColumnFirst, {9, 2}, 9, 2, 100, 100},
        PassCase{"AcrossRightEdge", 10, 3, ColumnFirst, {4, 2}, 4, 2, 90, 100},
        // The head and the rows below it lie under the bottom edge; row 3 is cut.
        PassCase{"AcrossBottomEdge", 3, 10, ColumnFirst, {1, 6}, 1, 6, 60, 60}),
    [](const ::testing::TestParamInfo<PassCase>& param) { return param.param.Name; });

// The pass of the example in the renderer's description, checked at its literal coordinates.
TEST_F(RendererTest, PassAtColumnSevenHeadRowTen) {
    Scene scene(1024, 800, {.ColumnCount = 51, .RowCount = 45});
    auto& [surface, canvas, state] = scene;
    const std::vector<std::int32_t> glyphs = GlyphValues(46, 0);
    std::vector<std::int32_t> script{7, 10};
    script.insert(script.end(), glyphs.begin(), glyphs.end());
    ScriptedGenerator gen(script);
    CountingWaiter wait;

    rain::ColumnPass(canvas, art.Layers[0], ColumnFirst, art.Blank, state, gen, wait);

    int row = 0;
    for (int y = 0; y <= 153; y += 17, ++row) {
        const int index = glyphs[static_cast<std::size_t>(row)] % 62;
        EXPECT_EQ(surface.Pixel(140, y), GlyphPixel(1, index, 0, 0)) << "y " << y;
        EXPECT_EQ(surface.Pixel(156, y + 16), GlyphPixel(1, index, 16, 16)) << "y " << y;
    }
    EXPECT_EQ(surface.Pixel(140, 170), HeadPixel(1, 0, 0));
    EXPECT_EQ(surface.Pixel(156, 186), HeadPixel(1, 16, 16));
    EXPECT_EQ(surface.Pixel(148, 187), Background) << "just under the head nothing is drawn";
    for (int y = 188; y <= 766; y += 17) {
        EXPECT_EQ(surface.Pixel(140, y), ui::clBlack) << "y " << y;
        EXPECT_EQ(surface.Pixel(156, y + 16), ui::clBlack) << "y " << y;
    }
    EXPECT_EQ(surface.Pixel(148, 783), Background);
    EXPECT_EQ(surface.Pixel(139, 100), Background);
    EXPECT_EQ(surface.Pixel(157, 100), Background);
    EXPECT_EQ(wait.Waits, 11);
    EXPECT_EQ(gen.Draws(), 48u);
}

// The loop bound is read again before every row: a RowCount lowered during the pass (here by
// the waiter, after the first lit cell) ends it early.
TEST_F(RendererTest, PassReadsRowCountBeforeEveryRow) {
    Scene scene(100, 140, {.ColumnCount = 4, .RowCount = 6});
    auto& [surface, canvas, state] = scene;
    const PlannedPass planned = Plan(1, 2, 3, 6);
    ScriptedGenerator gen(Script({planned}));
    int waits = 0;
    auto lowerRowCount = [&](const rain::RainState&) {
        ++waits;
        state.RowCount = 1;
    };

    rain::ColumnPass(canvas, art.Layers[0], ColumnFirst, art.Blank, state, gen, lowerRowCount);

    ExpectedSurface expected(100, 140);
    expected.Glyph(1, planned.Glyphs[0] % 62, 40, 0);
    expected.Glyph(1, planned.Glyphs[1] % 62, 40, 17);
    EXPECT_TRUE(SameSurface(surface, expected.Bitmap()));
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(gen.Draws(), 4u);
}

// --- Whole ticks -----------------------------------------------------------------------------

// The state of a new rain window: each pass is one head cell at (0, 0), so layer 3's stays.
TEST_F(RendererTest, EmptyGridTickLeavesLayerThreeHeadAtOrigin) {
    Scene scene(40, 40, {.SpinCount = 2});
    auto& [surface, canvas, state] = scene;
    ScriptedGenerator gen({100, 201, 302});
    CountingWaiter wait;

    rain::DrawTick(canvas, art.Layers, art.Blank, state, gen, wait);

    ExpectedSurface expected(40, 40);
    expected.Head(3, 0, 0);
    EXPECT_TRUE(SameSurface(surface, expected.Bitmap()));
    EXPECT_EQ(wait.Waits, 3);
    EXPECT_EQ(wait.Iterations, 6);
    EXPECT_EQ(gen.Draws(), 3u) << "only the glyph indexes draw";
    EXPECT_TRUE(HoldsGlyph(art.Scratch[0].Bitmap(), 1, 100 % 62));
    EXPECT_TRUE(HoldsGlyph(art.Scratch[1].Bitmap(), 2, 201 % 62));
    EXPECT_TRUE(HoldsGlyph(art.Scratch[2].Bitmap(), 3, 302 % 62));
    EXPECT_EQ(state.GlyphIndex, 302 % 62);
}

TEST_F(RendererTest, EmptyGridTickAdvancesTheGeneratorByThreeValues) {
    Scene scene(40, 40);
    auto& [surface, canvas, state] = scene;
    rain::Lcg gen(12345);
    rain::Lcg reference(12345);

    for (int tick = 1; tick <= 4; ++tick) {
        rain::DrawTick(canvas, art.Layers, art.Blank, state, gen);
        for (int i = 0; i < 3; ++i) {
            reference.Next();
        }
        EXPECT_TRUE(gen == reference) << "after tick " << tick;
    }
}

// Layers in order 1, 2, 3, each with its own artwork and draw order; layer 3 takes layer 1's
// column with a shorter run and blanks its lower part, except the pixel row just under its
// own head, which keeps what layer 1 drew there.
TEST_F(RendererTest, TickDrawsLayersInOrderAndLaterPassesOverwrite) {
    Scene scene(220, 170, {.ColumnCount = 10, .RowCount = 8});
    auto& [surface, canvas, state] = scene;
    const std::vector<PlannedPass> passes{Plan(1, 1, 4, 8), Plan(2, 6, 5, 8), Plan(3, 1, 1, 8)};
    ScriptedGenerator gen(Script(passes));
    CountingWaiter wait;

    rain::DrawTick(canvas, art.Layers, art.Blank, state, gen, wait);

    ExpectedSurface expected(220, 170);
    for (const PlannedPass& p : passes) {
        Paint(expected, p);
    }
    EXPECT_TRUE(SameSurface(surface, expected.Bitmap()));
    EXPECT_EQ(surface.Pixel(25, 34), GlyphPixel(1, passes[0].Glyphs[2] % 62, 5, 0));
    EXPECT_EQ(surface.Pixel(25, 35), ui::clBlack);
    EXPECT_EQ(wait.Waits, 5 + 6 + 2);
    EXPECT_EQ(gen.Left(), 0u);
}

// The rain window changes the state between ticks; the next tick uses the new values and
// clears nothing of what is already drawn.
TEST_F(RendererTest, NextTickUsesTheChangedState) {
    Scene scene(100, 120, {.SpinCount = 3, .ColumnCount = 4, .RowCount = 5});
    auto& [surface, canvas, state] = scene;
    const std::vector<PlannedPass> first{Plan(1, 0, 4, 5), Plan(2, 1, 1, 5), Plan(3, 2, 2, 5)};
    const std::vector<PlannedPass> second{Plan(1, 0, 1, 2), Plan(2, 3, 0, 2), Plan(3, 2, 1, 2)};
    ScriptedGenerator gen1(Script(first));
    ScriptedGenerator gen2(Script(second));
    CountingWaiter wait1;
    CountingWaiter wait2;

    rain::DrawTick(canvas, art.Layers, art.Blank, state, gen1, wait1);
    state.RowCount = 2;
    state.SpinCount = 0;
    rain::DrawTick(canvas, art.Layers, art.Blank, state, gen2, wait2);

    ExpectedSurface expected(100, 120);
    for (const PlannedPass& p : first) {
        Paint(expected, p);
    }
    for (const PlannedPass& p : second) {
        Paint(expected, p);
    }
    EXPECT_TRUE(SameSurface(surface, expected.Bitmap()));
    EXPECT_EQ(gen1.Left(), 0u);
    EXPECT_EQ(gen2.Left(), 0u);
    EXPECT_EQ(wait1.Iterations, (5 + 2 + 3) * 3);
    EXPECT_EQ(wait2.Waits, 2 + 1 + 2);
    EXPECT_EQ(wait2.Iterations, 0);
}

// The program's tick (its generator and busy-wait) draws what the template draws with the same
// generator, and takes 2 + RowCount + 1 values per pass.
TEST_F(RendererTest, ProgramTickMatchesTheTemplate) {
    struct CountedLcg {
        rain::Lcg Inner;
        std::size_t Draws = 0;
        std::int32_t Next() {
            ++Draws;
            return Inner.Next();
        }
    };
    Art otherArt;
    ui::TBitmap counted(1024, 800, Background);
    ui::TBitmap program(1024, 800, Background);
    ui::TCanvas countedCanvas(counted);
    ui::TCanvas programCanvas(program);
    rain::RainState state;
    state.ColumnCount = 51;
    state.RowCount = 45;
    state.SpinCount = 10;
    CountedLcg countedGen{rain::Lcg(777)};
    rain::Lcg programGen(777);
    CountingWaiter wait;

    constexpr int Ticks = 30;
    for (int tick = 0; tick < Ticks; ++tick) {
        rain::DrawTick(countedCanvas, art.Layers, art.Blank, state, countedGen, wait);
        rain::DrawTick(programCanvas, otherArt.Layers, otherArt.Blank, state, programGen);
    }

    EXPECT_TRUE(SameSurface(program, counted));
    EXPECT_TRUE(programGen == countedGen.Inner);
    EXPECT_EQ(countedGen.Draws, std::size_t{Ticks} * 3 * (2 + 46));
    EXPECT_EQ(wait.Iterations, std::int64_t{10} * wait.Waits);
}

// --- Pacing ----------------------------------------------------------------------------------

struct SpinCase {
    std::int32_t SpinCount;
    std::int64_t IterationsPerWait;
};

void PrintTo(const SpinCase& c, std::ostream* os) {
    *os << "SpinCount " << c.SpinCount;
}

class SpinCountTest : public ::testing::TestWithParam<SpinCase> {
protected:
    Art art;
};

TEST_P(SpinCountTest, EveryLitCellWaitsSpinCountIterations) {
    Scene scene(100, 80, {.SpinCount = GetParam().SpinCount, .ColumnCount = 4, .RowCount = 3});
    auto& [surface, canvas, state] = scene;
    ScriptedGenerator gen(Script({Plan(1, 1, 2, 3), Plan(2, 2, 0, 3), Plan(3, 3, 1, 3)}));
    CountingWaiter wait;

    rain::DrawTick(canvas, art.Layers, art.Blank, state, gen, wait);

    EXPECT_EQ(wait.Waits, 3 + 1 + 2);
    EXPECT_EQ(wait.Iterations, (3 + 1 + 2) * GetParam().IterationsPerWait);
}

INSTANTIATE_TEST_SUITE_P(Renderer, SpinCountTest,
                         ::testing::Values(SpinCase{-300000, 0}, SpinCase{-1, 0}, SpinCase{0, 0},
                                           SpinCase{1, 1}, SpinCase{2500, 2500}));

} // namespace
