// What of the rain is on the screen, and when: ticks drawn onto a shown window of the headless
// backend, whose screen is compared with the window's surface at the moments that matter.

#include "SyntheticArt.h"

#include "rain/Renderer.h"
#include "ui/Forms.h"
#include "ui/Timer.h"
#include "ui/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace raintest;
using namespace std::chrono_literals;
using ui::Duration;
using ui::Instant;
using ui::headless::HeadlessBackend;

class RainWindow : public ui::TForm {
public:
    explicit RainWindow(ui::TApplication& app) : ui::TForm(app, "Rain") {
        Caption = "Rain";
        Color = ui::clBlack;
        ClientWidth = 220;
        ClientHeight = 170;
        Timer1.SetInterval(1);
    }
    ui::TTimer Timer1{Application(), "Timer1"};
};

// A shown window whose pixels, on screen too, are all Background, so that every cell of a
// tick changes what is seen, its blank cells included.
class RainOnScreenTest : public ::testing::Test {
protected:
    RainOnScreenTest() : window(app.NewForm<RainWindow>()) {
        window->Timer1.SetEnabled(false);
        window->Show();
        window->Canvas().FillRect({0, 0, 220, 170}, Background);
        app.FlushAll();
    }
    const ui::TBitmap& Screen() const { return backend.Find(*window)->Screen; }

    HeadlessBackend backend{{220, 170}};
    ui::TApplication app{backend, "/usr/bin/pluie"};
    RainWindow* window;
    Art art;
};

// A cell that must be on the screen during one wait of the tick below: where and what.
struct SeenCell {
    const char* What;
    int Wait; // 1 for the first wait of the tick
    int X, Y;
    ui::TPixel Pixel;
};

// The busy-wait keeps the loop from running, so whatever the tick drew before it must have been
// pushed when it starts: the first lit cell of the tick, the blank cells below a head and the
// next layer's first cell.
TEST_F(RainOnScreenTest, EveryCellDrawnBeforeAWaitIsOnTheScreenWhenItStarts) {
    rain::RainState state;
    state.ColumnCount = 10;
    state.RowCount = 8;
    state.SpinCount = 1;
    const std::vector<PlannedPass> passes{Plan(1, 1, 4, 8), Plan(2, 6, 5, 8), Plan(3, 3, 1, 8)};
    ScriptedGenerator gen(Script(passes));
    const int layerOneGlyph = passes[0].Glyphs[0] % 62;
    const int layerTwoGlyph = passes[1].Glyphs[0] % 62;
    const SeenCell cells[] = {
        {"the tick's first lit cell", 1, 20 + 5, 6, GlyphPixel(1, layerOneGlyph, 5, 6)},
        {"layer 1's head", 5, 20 + 8, 4 * 17 + 8, HeadPixel(1, 8, 8)},
        {"the top of layer 1's blank run", 6, 20 + 8, 5 * 17 + 1, ui::clBlack},
        {"the bottom of layer 1's blank run", 6, 20 + 16, 8 * 17 + 17, ui::clBlack},
        {"layer 2's first lit cell", 6, 120 + 9, 2, GlyphPixel(2, layerTwoGlyph, 9, 2)},
        {"the bottom of layer 2's blank run", 12, 120, 8 * 17 + 17, ui::clBlack},
        {"layer 3's first lit cell", 12, 60 + 3, 3, GlyphPixel(3, passes[2].Glyphs[0] % 62, 3, 3)},
    };

    int waits = 0;
    auto probe = [&](const rain::RainState& s) {
        ++waits;
        EXPECT_TRUE(SameSurface(Screen(), window->Surface())) << "at the start of wait " << waits;
        for (const SeenCell& cell : cells) {
            if (cell.Wait == waits) {
                EXPECT_EQ(Screen().Pixel(cell.X, cell.Y), cell.Pixel)
                    << cell.What << ", during wait " << waits;
            }
        }
        rain::SpinWait(s.SpinCount);
    };
    rain::DrawTick(window->Canvas(), art.Layers, art.Blank, state, gen, probe);

    EXPECT_EQ(waits, 5 + 6 + 2);
    EXPECT_EQ(gen.Left(), 0u);
}

// With no busy-wait the tick pushes nothing itself: its cells go with the next push of the loop.
TEST_F(RainOnScreenTest, TickWithoutWaitsLeavesItsCellsToTheLoop) {
    rain::RainState state;
    state.ColumnCount = 10;
    state.RowCount = 8;
    rain::Lcg gen(99);
    const long long before = backend.Find(*window)->PixelPushes;
    rain::DrawTick(window->Canvas(), art.Layers, art.Blank, state, gen);
    EXPECT_EQ(backend.Find(*window)->PixelPushes, before);
    EXPECT_TRUE(window->PushDue().has_value());
    app.FlushAll();
    EXPECT_TRUE(SameSurface(Screen(), window->Surface()));
}

// ---- The rain at speed 0 -------------------------------------------------------------------

struct FrameCase {
    const char* Name;
    Duration Frame;
    Duration TickCost; // virtual time each tick takes
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.Name;
}

class SpeedZero : public RainOnScreenTest, public ::testing::WithParamInterface<FrameCase> {};

// A tick every millisecond: the pushes are combined, at most one per frame of the display, and
// still every tick's cells are on the screen within a frame of being drawn.
TEST_P(SpeedZero, PushesAtMostOncePerFrameAndEveryTickWithinAFrame) {
    const FrameCase& c = GetParam();
    backend.FramePeriod = c.Frame;
    backend.HandlerCost = c.TickCost;
    rain::RainState state;
    state.ColumnCount = 11;
    state.RowCount = 9;
    rain::Lcg gen(4242);
    std::vector<Instant> ticks;
    int stalePushes = 0;
    const HeadlessBackend::Window& seen = *backend.Find(*window);
    window->Timer1.SetOnTimer([&](ui::TObject*) {
        const Instant now = backend.Virtual().Now();
        // A push made since the last tick pushed all that tick drew.
        if (!ticks.empty() && !seen.PushTimes.empty() && seen.PushTimes.back() >= ticks.back() &&
            !SameSurface(seen.Screen, window->Surface())) {
            ++stalePushes;
        }
        ticks.push_back(now);
        rain::DrawTick(window->Canvas(), art.Layers, art.Blank, state, gen);
    });
    window->Timer1.SetEnabled(true);
    const Instant end = 3s;
    backend.At(end, [] {});
    while (backend.Virtual().Now() < end) {
        app.HandleMessage();
    }

    EXPECT_GT(ticks.size(), 2000u);
    EXPECT_EQ(stalePushes, 0);
    const std::vector<Instant>& pushes = seen.PushTimes;
    // Pushes in the middle second of the run.
    const auto inSecond =
        std::count_if(pushes.begin(), pushes.end(), [](Instant t) { return t >= 1s && t < 2s; });
    const auto frames = std::chrono::duration_cast<Duration>(1s).count() / c.Frame.count();
    EXPECT_LE(inSecond, frames + 1);
    EXPECT_GE(inSecond, frames / 2) << "the pushes are not put off beyond need";
    // The first push at or after each tick comes within a frame.
    std::size_t next = 0;
    int late = 0;
    for (Instant tick : ticks) {
        if (tick + c.Frame >= end) {
            break;
        }
        while (next < pushes.size() && pushes[next] < tick) {
            ++next;
        }
        if (next == pushes.size() || pushes[next] > tick + c.Frame) {
            ++late;
        }
    }
    EXPECT_EQ(late, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SpeedZero,
    ::testing::Values(FrameCase{"Default60Hz", ui::DefaultFramePeriod, 0ns},
                      FrameCase{"Default60HzSlowTicks", ui::DefaultFramePeriod, 400us},
                      FrameCase{"At144Hz", std::chrono::nanoseconds(1'000'000'000 / 144), 50us},
                      FrameCase{"At30Hz", std::chrono::nanoseconds(1'000'000'000 / 30), 0ns}),
    [](const ::testing::TestParamInfo<FrameCase>& param) { return std::string(param.param.Name); });

} // namespace
