// Whole runs of the saver on the headless backend, in virtual time: the rain at the grid's
// places, a stop request that ends the run within a tick, input that ends only a run on a
// window of its own, and no box ever opened.

#include "saver/SaverRain.h"
#include "ui/Forwarding.h"
#include "ui/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ui::headless::HeadlessBackend;

saver::SaverSettings Grid(std::int32_t columns, std::int32_t rows, std::int32_t spin = 0) {
    saver::SaverSettings s;
    s.ColumnCount = columns;
    s.RowCount = rows;
    s.SpinCount = spin;
    return s;
}

class SaverRun : public ::testing::Test {
protected:
    void SetUp() override { saver::ClearStopRequest(); }
    void TearDown() override {
        app_.reset();
        saver::ClearStopRequest();
    }

    int Run(const saver::SaverSettings& settings, bool endOnInput, ui::Backend* backend = nullptr) {
        app_ = std::make_unique<ui::TApplication>(backend != nullptr ? *backend : backend_,
                                                  "/usr/bin/pluie-saver");
        const int code = saver::RunSaver(*app_, settings, endOnInput);
        ended_ = backend_.Virtual().Now();
        return code;
    }

    saver::TSaverRain* Rain() const { return dynamic_cast<saver::TSaverRain*>(app_->MainForm()); }

    HeadlessBackend backend_{{1280, 1024}};
    std::unique_ptr<ui::TApplication> app_;
    ui::Instant ended_{0};
};

// Every lit pixel lies in a cell of the grid: in a column slot's 17 pixels, above the bottom
// of the last row's blank cell. Returns the number of lit pixels.
long LitPixelsInGrid(const ui::TBitmap& screen, int columns, int rows) {
    long lit = 0;
    for (int y = 0; y < screen.Height(); ++y) {
        for (int x = 0; x < screen.Width(); ++x) {
            if ((screen.Pixel(x, y) & 0xFFFFFFu) == 0) {
                continue;
            }
            ++lit;
            EXPECT_LT(x % 20, 17) << "lit between columns at " << x << "," << y;
            EXPECT_LT(x, columns * 20) << "lit right of the grid at " << x << "," << y;
            EXPECT_LT(y, (rows + 1) * 17 + 1) << "lit below the grid at " << x << "," << y;
            if (::testing::Test::HasFailure()) {
                return lit;
            }
        }
    }
    return lit;
}

TEST_F(SaverRun, DrawsTheGridWithoutADialogAndEndsWithinATickOfAStop) {
    backend_.At(300ms, [] { saver::RequestStop(); });
    EXPECT_EQ(Run(Grid(64, 60), true), 0);

    EXPECT_TRUE(backend_.Notices.empty());
    ASSERT_EQ(backend_.Windows().size(), 1u); // the rain window alone
    const auto& window = backend_.Windows().front();
    EXPECT_EQ(window.State, ui::ShowState::Maximized);
    EXPECT_GT(LitPixelsInGrid(window.Screen, 64, 60), 10000);
    // A tick at speed 0 lasts no virtual time; the 1 ms timer's next one sees the request.
    EXPECT_GE(ended_, 300ms);
    EXPECT_LE(ended_, 302ms);
    EXPECT_EQ(Rain()->SpinCount, 0);
    EXPECT_FALSE(Rain()->Timer1.Running());
}

TEST_F(SaverRun, AppliesTheSpeedAndCutsALongWaitShortOnAStop) {
    // The largest count would make one tick last many seconds; the stop comes before the
    // first tick, whose waits then end at once.
    backend_.At(0ms, [] { saver::RequestStop(); });
    EXPECT_EQ(Run(Grid(51, 45, std::numeric_limits<std::int32_t>::max()), true), 0);
    EXPECT_EQ(Rain()->SpinCount, std::numeric_limits<std::int32_t>::max());
    EXPECT_LE(ended_, 2ms);
}

TEST_F(SaverRun, GridWiderThanTheWindowIsClipped) {
    HeadlessBackend small{{300, 200}};
    small.At(200ms, [] { saver::RequestStop(); });
    app_ = std::make_unique<ui::TApplication>(small, "/usr/bin/pluie-saver");
    EXPECT_EQ(saver::RunSaver(*app_, Grid(96, 70), true), 0);
    const ui::TBitmap& screen = small.Windows().front().Screen;
    EXPECT_EQ(screen.Width(), 300);
    EXPECT_GT(LitPixelsInGrid(screen, 96, 70), 100);
    app_.reset(); // before the backend it runs on
}

// The preset's grid grows where the window is larger, so that the rain reaches its right and
// bottom edges; a window smaller than the grid keeps it.
struct GrowRunCase {
    const char* Name;
    friend void PrintTo(const GrowRunCase& c, std::ostream* os) { *os << c.Name; }
    ui::TSize Screen;
    std::int32_t Columns, Rows;           // the preset's
    std::int32_t GrownColumns, GrownRows; // the rain's
};

class SaverGrowth : public SaverRun, public ::testing::WithParamInterface<GrowRunCase> {};

TEST_P(SaverGrowth, RainReachesTheWindowsEdges) {
    const GrowRunCase& c = GetParam();
    HeadlessBackend screen{c.Screen};
    screen.At(400ms, [] { saver::RequestStop(); });
    app_ = std::make_unique<ui::TApplication>(screen, "/usr/bin/pluie-saver");
    EXPECT_EQ(saver::RunSaver(*app_, Grid(c.Columns, c.Rows), true), 0);
    EXPECT_EQ(Rain()->ColumnCount, c.GrownColumns);
    EXPECT_EQ(Rain()->RowCount, c.GrownRows);
    const ui::TBitmap& pixels = screen.Windows().front().Screen;
    EXPECT_GT(LitPixelsInGrid(pixels, c.GrownColumns, c.GrownRows), 1000);
    // Lit pixels in the last slot and the last row that a head can reach.
    int right = 0;
    int bottom = 0;
    for (int y = 0; y < pixels.Height(); ++y) {
        for (int x = 0; x < pixels.Width(); ++x) {
            if ((pixels.Pixel(x, y) & 0xFFFFFFu) != 0) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    const int lastSlot = std::min(c.GrownColumns - 1, (c.Screen.Width - 1) / 20);
    EXPECT_GE(right, lastSlot * 20);
    EXPECT_GE(bottom, std::min((c.GrownRows - 1) * 17, c.Screen.Height - 17));
    app_.reset(); // before the backend it runs on
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SaverGrowth,
    ::testing::Values(GrowRunCase{"FullHdFrom1024X768", {1920, 1080}, 51, 45, 96, 63},
                      GrowRunCase{"QuadHdFromTheLargest", {2560, 1440}, 96, 70, 128, 84},
                      GrowRunCase{"PreviewKeepsThePreset", {320, 240}, 51, 45, 51, 45}),
    [](const auto& c) { return std::string(c.param.Name); });

struct InputCase {
    const char* Name;
    friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.Name; }
    bool EndOnInput;
    enum { LeftClick, RightClick, Key } What;
    bool Ends; // at the input's instant; otherwise at the stop 500 ms later
};

class SaverInput : public SaverRun, public ::testing::WithParamInterface<InputCase> {};

TEST_P(SaverInput, EndsOnlyAWindowOfItsOwn) {
    const InputCase& c = GetParam();
    backend_.At(100ms, [this, &c] {
        switch (c.What) {
        case InputCase::LeftClick:
            backend_.Click(*Rain());
            break;
        case InputCase::RightClick:
            backend_.Click(*Rain(), 5, 5, ui::TMouseButton::mbRight);
            break;
        case InputCase::Key:
            backend_.Key(*Rain(), 'Q');
            break;
        }
    });
    backend_.At(600ms, [] { saver::RequestStop(); });
    EXPECT_EQ(Run(Grid(51, 45), c.EndOnInput), 0);
    if (c.Ends) {
        EXPECT_LE(ended_, 102ms);
    } else {
        EXPECT_GE(ended_, 600ms);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SaverInput,
    ::testing::Values(InputCase{"OwnWindowLeftClick", true, InputCase::LeftClick, true},
                      InputCase{"OwnWindowKey", true, InputCase::Key, true},
                      InputCase{"OwnWindowRightClick", true, InputCase::RightClick, false},
                      InputCase{"GivenWindowLeftClick", false, InputCase::LeftClick, false},
                      InputCase{"GivenWindowKey", false, InputCase::Key, false}),
    [](const auto& c) { return std::string(c.param.Name); });

// Input that comes while a long tick draws (each lit cell followed by a wait of millions of
// iterations): the window posts it as it gets the push of its n-th cell, the one that shows
// before that cell's wait. The run must end within that wait: no later cell is pushed.
struct DuringTickCase {
    const char* Name;
    friend void PrintTo(const DuringTickCase& c, std::ostream* os) { *os << c.Name; }
    bool EndOnInput;
    enum { LeftClick, RightClick, Key, Stop } First, Then; // at the first cell, at the third
    std::size_t CellsPushed;
};

class CellWatcher final : public ui::ForwardingBackend {
public:
    CellWatcher(HeadlessBackend& inner, std::function<void(ui::TForm&, std::size_t)> onCell)
        : ForwardingBackend(inner), on_cell_(std::move(onCell)) {}

    std::unique_ptr<ui::NativeWindow> CreateNativeWindow(ui::TForm& form) override {
        return std::make_unique<Window>(Inner().CreateNativeWindow(form), form, *this);
    }
    std::size_t CellsPushed() const { return cells_; }

private:
    class Window final : public ui::ForwardingWindow {
    public:
        Window(std::unique_ptr<ui::NativeWindow> inner, ui::TForm& form, CellWatcher& watcher)
            : ForwardingWindow(std::move(inner)), form_(form), watcher_(watcher) {}
        void PushPixels(const ui::TRect& area) override {
            ForwardingWindow::PushPixels(area);
            // The whole surface is pushed as the window is shown; a cell is 17 pixels high.
            if (area.Height() <= 18) {
                watcher_.on_cell_(form_, ++watcher_.cells_);
            }
        }

    private:
        ui::TForm& form_;
        CellWatcher& watcher_;
    };

    std::function<void(ui::TForm&, std::size_t)> on_cell_;
    std::size_t cells_ = 0;
};

class SaverDuringTick : public SaverRun, public ::testing::WithParamInterface<DuringTickCase> {};

TEST_P(SaverDuringTick, InputEndsTheRunWithinTheWaitInProgress) {
    const DuringTickCase& c = GetParam();
    auto act = [this](decltype(c.First) what, ui::TForm& form) {
        switch (what) {
        case DuringTickCase::LeftClick:
            backend_.Click(form);
            break;
        case DuringTickCase::RightClick:
            backend_.Click(form, 5, 5, ui::TMouseButton::mbRight);
            break;
        case DuringTickCase::Key:
            backend_.Key(form, 'Q');
            break;
        case DuringTickCase::Stop:
            saver::RequestStop();
            break;
        }
    };
    CellWatcher watcher(backend_, [&](ui::TForm& form, std::size_t cell) {
        if (cell == 1) {
            act(c.First, form);
        } else if (cell == 3) {
            act(c.Then, form);
        }
    });
    // About 4 ms of busy-wait after each lit cell; a tick lights at least three.
    EXPECT_EQ(Run(Grid(64, 60, 1 << 23), c.EndOnInput, &watcher), 0);
    EXPECT_EQ(watcher.CellsPushed(), c.CellsPushed);
    // Nothing lies beyond the cells pushed: the tick ended in the wait.
    EXPECT_LE(LitPixelsInGrid(backend_.Windows().front().Screen, 64, 60),
              static_cast<long>(c.CellsPushed) * 17 * 17);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SaverDuringTick,
    ::testing::Values(
        DuringTickCase{"OwnWindowLeftClick", true, DuringTickCase::LeftClick,
                       DuringTickCase::Stop, 1},
        DuringTickCase{"OwnWindowKey", true, DuringTickCase::Key, DuringTickCase::Stop, 1},
        DuringTickCase{"OwnWindowRightClickThenKey", true, DuringTickCase::RightClick,
                       DuringTickCase::Key, 3},
        DuringTickCase{"GivenWindowLeftClickThenStop", false, DuringTickCase::LeftClick,
                       DuringTickCase::Stop, 3}),
    [](const auto& c) { return std::string(c.param.Name); });

// A window made by someone else: a size of its own, nothing shown or hidden by the saver
// beyond what the library asks, pushes within its size.
class ForeignWindow final : public ui::NativeWindow {
public:
    explicit ForeignWindow(std::vector<ui::TRect>& pushes, const ui::TSize* size = nullptr)
        : pushes_(pushes), size_(size) {}
    void Show(ui::ShowState) override {}
    void Hide() override {}
    void SetEnabled(bool) override {}
    ui::TSize ClientSize() const override {
        return size_ != nullptr ? *size_ : ui::TSize{300, 200};
    }
    void PushPixels(const ui::TRect& area) override { pushes_.push_back(area); }
    void ControlChanged(ui::TControl&) override {}

private:
    std::vector<ui::TRect>& pushes_;
    const ui::TSize* size_;
};

TEST_F(SaverRun, GivenWindowDecidesTheSurfaceAndNoBoxIsEverOpened) {
    std::ostringstream lines;
    saver::SaverBackend backend(backend_, lines);
    std::vector<ui::TRect> pushes;
    backend.SetFirstWindow(
        [&pushes](ui::TForm&) { return std::make_unique<ForeignWindow>(pushes); });
    backend_.At(100ms, [] { saver::RequestStop(); });
    EXPECT_EQ(Run(Grid(51, 45), false, &backend), 0);

    EXPECT_TRUE(backend_.Windows().empty()); // the inner backend made no window
    EXPECT_EQ(Rain()->Surface().Width(), 300);
    EXPECT_EQ(Rain()->Surface().Height(), 200);
    ASSERT_FALSE(pushes.empty());
    for (const ui::TRect& r : pushes) {
        EXPECT_GE(r.Left, 0);
        EXPECT_GE(r.Top, 0);
        EXPECT_LE(r.Right, 300);
        EXPECT_LE(r.Bottom, 200);
    }
    EXPECT_EQ(lines.str(), "");
}

// The owner of a given window resizes it while the rain runs (the system's preview laid out
// again): from the next tick the surface has the new size, the pushes stay within it, and the
// rain goes on at the grid's places, clipped by the new size.
struct ResizeCase {
    const char* Name;
    friend void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.Name; }
    ui::TSize After;
};

class SaverResize : public SaverRun, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(SaverResize, SurfaceFollowsTheGivenWindow) {
    const ui::TSize after = GetParam().After;
    std::ostringstream lines;
    saver::SaverBackend backend(backend_, lines);
    std::vector<ui::TRect> pushes;
    ui::TSize size{300, 200};
    std::size_t pushesBefore = 0;
    backend.SetFirstWindow(
        [&pushes, &size](ui::TForm&) { return std::make_unique<ForeignWindow>(pushes, &size); });
    backend_.At(100ms, [&] {
        size = after;
        pushesBefore = pushes.size();
    });
    backend_.At(300ms, [] { saver::RequestStop(); });
    EXPECT_EQ(Run(Grid(51, 45), false, &backend), 0);

    const ui::TBitmap& surface = Rain()->Surface();
    ASSERT_EQ(surface.Width(), after.Width);
    ASSERT_EQ(surface.Height(), after.Height);
    ASSERT_GT(pushesBefore, 0u);
    ASSERT_GT(pushes.size(), pushesBefore);
    // The first push after the change is the whole new surface (cleared), then the rain's.
    EXPECT_EQ(pushes[pushesBefore], (ui::TRect{0, 0, after.Width, after.Height}));
    for (std::size_t i = pushesBefore; i < pushes.size(); ++i) {
        EXPECT_LE(pushes[i].Right, after.Width);
        EXPECT_LE(pushes[i].Bottom, after.Height);
    }
    const RainGrid grown = GridGrownTo({51, 45}, after);
    EXPECT_EQ(Rain()->ColumnCount, grown.ColumnCount);
    EXPECT_EQ(Rain()->RowCount, grown.RowCount);
    EXPECT_GT(LitPixelsInGrid(surface, grown.ColumnCount, grown.RowCount), 0);
    if (after.Width > 300) {
        // Cells beyond the old width are drawn now.
        long beyond = 0;
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 300; x < surface.Width(); ++x) {
                beyond += (surface.Pixel(x, y) & 0xFFFFFFu) != 0 ? 1 : 0;
            }
        }
        EXPECT_GT(beyond, 0);
    }
    EXPECT_EQ(lines.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaverResize,
                         ::testing::Values(ResizeCase{"Grows", {500, 400}},
                                           ResizeCase{"GrowsPastTheGrid", {1500, 1000}},
                                           ResizeCase{"Shrinks", {120, 80}}),
                         [](const auto& c) { return std::string(c.param.Name); });

TEST_F(SaverRun, StartUpErrorBecomesALineNotABox) {
    std::ostringstream lines;
    saver::SaverBackend backend(backend_, lines);
    backend_.RefuseTimers = true; // the rain window's timer cannot be armed
    EXPECT_EQ(Run(Grid(51, 45), true, &backend), 1);
    EXPECT_TRUE(backend_.Notices.empty());
    const std::string text = lines.str();
    EXPECT_EQ(text.rfind("pluie-saver: ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// Two savers started in the same second (one per monitor, by a daemon) differ in the process
// or the window; each input changes the seed, and nothing else does.
TEST(SaverSeedTest, MixesTheSecondWithTheProcessAndTheWindow) {
    const std::uint32_t base = saver::SaverSeed(1'750'000'000u, 4242, 0x1c00007);
    EXPECT_EQ(saver::SaverSeed(1'750'000'000u, 4242, 0x1c00007), base);
    const std::uint32_t others[] = {
        saver::SaverSeed(1'750'000'001u, 4242, 0x1c00007),
        saver::SaverSeed(1'750'000'000u, 4243, 0x1c00007),
        saver::SaverSeed(1'750'000'000u, 4242, 0x1c00008),
        // Process and window swapped.
        saver::SaverSeed(1'750'000'000u, 0x1c00007, 4242),
        saver::SaverSeed(1'750'000'000u, 0, 0),
    };
    for (std::uint32_t other : others) {
        EXPECT_NE(other, base);
    }
    // Neighbouring processes give seeds far apart, not neighbouring seeds.
    EXPECT_GT(std::abs(static_cast<std::int64_t>(saver::SaverSeed(7, 4243, 0)) -
                       static_cast<std::int64_t>(saver::SaverSeed(7, 4242, 0))),
              1000);
}

// The pixels of each column slot after a second of rain on a 640 x 480 window of its own,
// for a saver started at the given second with the given identity.
std::vector<std::vector<ui::TPixel>> SlotsOfARun(std::uint32_t seconds,
                                                 saver::SaverIdentity identity) {
    saver::ClearStopRequest();
    HeadlessBackend backend({640, 480}, seconds);
    std::vector<std::vector<ui::TPixel>> slots(32);
    backend.At(1000ms, [&] {
        const ui::TBitmap& screen = backend.Windows().front().Screen;
        for (int c = 0; c < 32; ++c) {
            for (int y = 0; y < screen.Height(); ++y) {
                for (int x = c * 20; x < c * 20 + 17; ++x) {
                    slots[static_cast<std::size_t>(c)].push_back(screen.Pixel(x, y));
                }
            }
        }
        saver::RequestStop();
    });
    {
        ui::TApplication app(backend, "/usr/bin/pluie-saver");
        EXPECT_EQ(saver::RunSaver(app, Grid(51, 45), true, identity), 0);
    }
    saver::ClearStopRequest();
    return slots;
}

int SameDrawnSlots(const std::vector<std::vector<ui::TPixel>>& a,
                   const std::vector<std::vector<ui::TPixel>>& b) {
    int same = 0;
    for (std::size_t c = 0; c < a.size(); ++c) {
        const bool drawn = std::any_of(a[c].begin(), a[c].end(),
                                       [](ui::TPixel p) { return (p & 0xFFFFFFu) != 0; });
        same += drawn && a[c] == b[c] ? 1 : 0;
    }
    return same;
}

TEST(SaverSeedTest, TwoSaversOfTheSameSecondDrawDifferentColumns) {
    const auto first = SlotsOfARun(1'750'000'000u, {4242, 0});
    const auto again = SlotsOfARun(1'750'000'000u, {4242, 0});
    const auto otherProcess = SlotsOfARun(1'750'000'000u, {4243, 0});
    const auto otherWindow = SlotsOfARun(1'750'000'000u, {4242, 2});
    EXPECT_EQ(SameDrawnSlots(first, again), 32); // the same saver draws the same rain
    EXPECT_EQ(SameDrawnSlots(first, otherProcess), 0);
    EXPECT_EQ(SameDrawnSlots(first, otherWindow), 0);
}

// A run that cannot go on (here: past the headless run's time limit, no stop ever requested)
// fails with its cause; it is not turned into the saver's line about an error.
TEST_F(SaverRun, StalledRunFailsWithItsCauseNotALine) {
    std::ostringstream lines;
    saver::SaverBackend backend(backend_, lines);
    backend_.Limit = ui::Instant{2s};
    try {
        Run(Grid(51, 45), true, &backend);
        ADD_FAILURE() << "the run ended";
    } catch (const ui::BackendFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("virtual time limit"), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(lines.str(), "");
}

TEST(SaverWait, CountsAsTheProgramsWaitUntilAStopIsRequested) {
    saver::ClearStopRequest();
    volatile std::int32_t count = 100000;
    EXPECT_EQ(saver::SpinWaitUnlessStopped(count), 100000);
    count = -5;
    EXPECT_EQ(saver::SpinWaitUnlessStopped(count), 0);
    saver::RequestStop();
    count = std::numeric_limits<std::int32_t>::max();
    EXPECT_LE(saver::SpinWaitUnlessStopped(count), 1 << 14);
    saver::ClearStopRequest();
}

} // namespace
