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
#include <tuple>
#include <utility>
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

    // endOnInput: a window of the program's own, else one given (whose input is its owner's).
    int Run(const saver::SaverSettings& settings, bool endOnInput, ui::Backend* backend = nullptr) {
        return endOnInput ? Run(settings, ui::WindowPlace::Own(), saver::RunWindow::Own, backend)
                          : Run(settings, ui::WindowPlace::Given(0x1c00007),
                                saver::RunWindow::Given, backend);
    }
    int Run(const saver::SaverSettings& settings, const ui::WindowPlace& place,
            saver::RunWindow window, ui::Backend* backend = nullptr) {
        app_ = std::make_unique<ui::TApplication>(backend != nullptr ? *backend : backend_,
                                                  "/usr/bin/pluie-saver");
        const int code = saver::RunSaver(*app_, settings, place, saver::EndRules::Of(window));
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
    EXPECT_EQ(saver::RunSaver(*app_, Grid(96, 70), ui::WindowPlace::Own(),
                              saver::EndRules::Of(saver::RunWindow::Own)),
              0);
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
    EXPECT_EQ(saver::RunSaver(*app_, Grid(c.Columns, c.Rows), ui::WindowPlace::Own(),
                              saver::EndRules::Of(saver::RunWindow::Own)),
              0);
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
    ::testing::Values(DuringTickCase{"OwnWindowLeftClick", true, DuringTickCase::LeftClick,
                                     DuringTickCase::Stop, 1},
                      DuringTickCase{"OwnWindowKey", true, DuringTickCase::Key,
                                     DuringTickCase::Stop, 1},
                      DuringTickCase{"OwnWindowRightClickThenKey", true, DuringTickCase::RightClick,
                                     DuringTickCase::Key, 3},
                      DuringTickCase{"GivenWindowLeftClickThenStop", false,
                                     DuringTickCase::LeftClick, DuringTickCase::Stop, 3}),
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

// A backend whose first window comes from a factory (a window that someone else made); every
// other call is the inner one's.
class FirstWindowFrom final : public ui::ForwardingBackend {
public:
    using Factory = std::function<std::unique_ptr<ui::NativeWindow>(ui::TForm&)>;
    FirstWindowFrom(ui::Backend& inner, Factory factory)
        : ForwardingBackend(inner), factory_(std::move(factory)) {}
    std::unique_ptr<ui::NativeWindow> CreateNativeWindow(ui::TForm& form) override {
        if (factory_) {
            Factory factory = std::move(factory_);
            factory_ = nullptr;
            return factory(form);
        }
        return Inner().CreateNativeWindow(form);
    }

private:
    Factory factory_;
};

TEST_F(SaverRun, GivenWindowDecidesTheSurfaceAndNoBoxIsEverOpened) {
    std::ostringstream lines;
    std::vector<ui::TRect> pushes;
    FirstWindowFrom given(
        backend_, [&pushes](ui::TForm&) { return std::make_unique<ForeignWindow>(pushes); });
    saver::SaverBackend backend(given, lines);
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
    std::vector<ui::TRect> pushes;
    ui::TSize size{300, 200};
    std::size_t pushesBefore = 0;
    FirstWindowFrom given(backend_, [&pushes, &size](ui::TForm&) {
        return std::make_unique<ForeignWindow>(pushes, &size);
    });
    saver::SaverBackend backend(given, lines);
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
        EXPECT_EQ(saver::RunSaver(app, Grid(51, 45), ui::WindowPlace::Own(),
                                  saver::EndRules::Of(saver::RunWindow::Own), identity),
                  0);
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

// The input is read once every 2^21 iterations, across waits; a read that ends the run ends the
// wait there.
TEST(SaverWait, ReadsTheInputAtItsPaceAndEndsWhereAReadEndsTheRun) {
    saver::ClearStopRequest();
    volatile std::int32_t count = 3 << 20;
    std::uint64_t looks = 0;
    int reads = 0;
    auto read = [&reads] {
        ++reads;
        return false;
    };
    EXPECT_EQ(saver::SpinWaitReadingInput(count, looks, read), 3 << 20);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(saver::SpinWaitReadingInput(count, looks, read), 3 << 20);
    EXPECT_EQ(reads, 3); // at 2^21 and 2^22 of the 6 * 2^20 iterations so far
    count = std::numeric_limits<std::int32_t>::max();
    looks = 0;
    EXPECT_EQ(saver::SpinWaitReadingInput(count, looks, [] { return true; }), 1 << 21);
}

// ---- What ends a run, on each kind of window -------------------------------------------------

enum class Happening {
    LeftClick,
    RightClick,
    MiddleClick,
    Key,
    Tab,
    Wheel,
    SmallMove, // the pointer seen, then moved by the slack (4 pixels) along each axis
    FarMove,   // the pointer seen, then moved by 5 pixels
    ActivationLost,
    Gone,
    CloseRequest,
};

void Happen(HeadlessBackend& backend, ui::TForm& form, Happening what) {
    switch (what) {
    case Happening::LeftClick:
        backend.Click(form, 5, 5);
        break;
    case Happening::RightClick:
        backend.Click(form, 5, 5, ui::TMouseButton::mbRight);
        break;
    case Happening::MiddleClick:
        backend.Click(form, 5, 5, ui::TMouseButton::mbMiddle);
        break;
    case Happening::Key:
        backend.Key(form, 'Q');
        break;
    case Happening::Tab:
        backend.Key(form, ui::vkTab);
        break;
    case Happening::Wheel:
        backend.Wheel(form, -1);
        break;
    case Happening::SmallMove:
        backend.MovePointer(form, 100, 100);
        backend.MovePointer(form, 104, 96);
        break;
    case Happening::FarMove:
        backend.MovePointer(form, 100, 100);
        backend.MovePointer(form, 100, 105);
        break;
    case Happening::ActivationLost:
        backend.LoseActivation(form);
        break;
    case Happening::Gone:
        backend.DestroyWindow(form);
        break;
    case Happening::CloseRequest:
        backend.CloseRequest(form);
        break;
    }
}

// The exit code of the run that the happening ends on each kind of window, or kGoesOn.
constexpr int kGoesOn = -1;
struct EndRow {
    const char* Name;
    Happening What;
    int Own, Covering, FullScreen, Given, Layer;
};
constexpr EndRow kEndTable[] = {
    {"LeftClick", Happening::LeftClick, 0, 0, 0, kGoesOn, 0},
    {"RightClick", Happening::RightClick, kGoesOn, kGoesOn, 0, kGoesOn, 0},
    {"MiddleClick", Happening::MiddleClick, kGoesOn, kGoesOn, 0, kGoesOn, 0},
    {"Key", Happening::Key, 0, 0, 0, kGoesOn, 0},
    {"Tab", Happening::Tab, kGoesOn, 0, 0, kGoesOn, 0},
    {"Wheel", Happening::Wheel, kGoesOn, kGoesOn, 0, kGoesOn, 0},
    {"SmallMove", Happening::SmallMove, kGoesOn, kGoesOn, kGoesOn, kGoesOn, kGoesOn},
    {"FarMove", Happening::FarMove, kGoesOn, kGoesOn, 0, kGoesOn, 0},
    {"ActivationLost", Happening::ActivationLost, kGoesOn, kGoesOn, 0, kGoesOn, kGoesOn},
    {"Gone", Happening::Gone, 1, 1, 1, 0, saver::kMonitorGone},
    {"CloseRequest", Happening::CloseRequest, 0, 0, 0, 0, 0},
};

struct WindowKind {
    const char* Name;
    saver::RunWindow Window;
    ui::WindowPlace Place;
    int EndRow::*Expected;
};
const ui::Monitor kScreen{ui::TRect{0, 0, 1280, 1024}, 1, true};
const WindowKind kKinds[] = {
    {"Own", saver::RunWindow::Own, ui::WindowPlace::Own(), &EndRow::Own},
    {"Covering", saver::RunWindow::Covering, ui::WindowPlace::Covering(kScreen, true),
     &EndRow::Covering},
    {"FullScreen", saver::RunWindow::FullScreen, ui::WindowPlace::Covering(kScreen, true, 7),
     &EndRow::FullScreen},
    {"Given", saver::RunWindow::Given, ui::WindowPlace::Given(0x1c00007), &EndRow::Given},
    {"Layer", saver::RunWindow::Layer, ui::WindowPlace::Covering(kScreen, true), &EndRow::Layer},
};

// (row of the table, kind of window, during a long tick's busy-wait rather than between ticks)
using EndCase = std::tuple<std::size_t, std::size_t, bool>;

class SaverEnd : public SaverRun, public ::testing::WithParamInterface<EndCase> {
protected:
    void SetUp() override {
        SaverRun::SetUp();
        backend_.GivenWindowSize = backend_.ScreenSize();
    }
};

TEST_P(SaverEnd, EachWindowEndsOnItsOwnEvents) {
    const auto [rowIndex, kindIndex, duringTick] = GetParam();
    const EndRow& row = kEndTable[rowIndex];
    const WindowKind& kind = kKinds[kindIndex];
    const int expected = row.*kind.Expected;
    if (!duringTick) {
        backend_.At(100ms, [&] { Happen(backend_, *Rain(), row.What); });
        backend_.At(600ms, [] { saver::RequestStop(); });
        const int code = Run(Grid(51, 45), kind.Place, kind.Window);
        ASSERT_EQ(backend_.Windows().size(), 1u);
        EXPECT_EQ(backend_.Windows().front().Place.kind, kind.Place.kind);
        if (expected != kGoesOn) {
            EXPECT_EQ(code, expected);
            EXPECT_LE(ended_, 102ms);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_GE(ended_, 600ms);
        }
        return;
    }
    // The happening comes as the first lit cell of a long tick shows, the stop as the third.
    CellWatcher watcher(backend_, [&](ui::TForm& form, std::size_t cell) {
        if (cell == 1) {
            Happen(backend_, form, row.What);
        } else if (cell == 3) {
            saver::RequestStop();
        }
    });
    const int code = Run(Grid(64, 60, 1 << 23), kind.Place, kind.Window, &watcher);
    EXPECT_EQ(code, expected != kGoesOn ? expected : 0);
    EXPECT_EQ(watcher.CellsPushed(), expected != kGoesOn ? 1u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Table, SaverEnd,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kEndTable)),
                                            ::testing::Range<std::size_t>(0, std::size(kKinds)),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<EndCase>& param) {
                             return std::string(kKinds[std::get<1>(param.param)].Name) + "_" +
                                    kEndTable[std::get<0>(param.param)].Name +
                                    (std::get<2>(param.param) ? "_DuringTick" : "_BetweenTicks");
                         });

// On a monitor of scale 2 the pointer's coordinates are the form's, each two device pixels:
// the slack of 4 device pixels is 2 of the form's.
TEST_F(SaverRun, PointerSlackIsInDevicePixels) {
    const ui::Monitor scaled{ui::TRect{0, 0, 2560, 2048}, 2, true};
    for (const auto& [move, ends] : {std::pair{2, false}, std::pair{3, true}}) {
        SCOPED_TRACE(move);
        saver::ClearStopRequest();
        HeadlessBackend screen{{2560, 2048}};
        screen.At(100ms, [&] {
            screen.MovePointer(*Rain(), 50, 50);
            screen.MovePointer(*Rain(), 50 + move, 50);
        });
        screen.At(600ms, [] { saver::RequestStop(); });
        app_ = std::make_unique<ui::TApplication>(screen, "/usr/bin/pluie-saver");
        EXPECT_EQ(saver::RunSaver(*app_, Grid(51, 45), ui::WindowPlace::Covering(scaled, true),
                                  saver::EndRules::Of(saver::RunWindow::FullScreen)),
                  0);
        if (ends) {
            EXPECT_LE(screen.Virtual().Now(), 102ms);
        } else {
            EXPECT_GE(screen.Virtual().Now(), 600ms);
        }
        app_.reset(); // before the backend it runs on
    }
}

// A window over a monitor has the monitor's size divided by its scale (rounded up), and the rain
// grows to it; a window given has the size its owner gave it.
TEST_F(SaverRun, RainGrowsToTheWindowItsPlacementGives) {
    struct PlaceCase {
        const char* Name;
        ui::WindowPlace Place;
        saver::RunWindow Window;
        ui::TSize Expected;
    };
    const ui::Monitor second{ui::TRect{1280, 0, 1280 + 1921, 1081}, 2, false};
    const PlaceCase cases[] = {
        {"Covering",
         ui::WindowPlace::Covering(second, false),
         saver::RunWindow::Covering,
         {961, 541}},
        {"FullScreen",
         ui::WindowPlace::Covering(second, true, 3),
         saver::RunWindow::FullScreen,
         {961, 541}},
        {"Given", ui::WindowPlace::Given(42), saver::RunWindow::Given, {700, 500}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        saver::ClearStopRequest();
        HeadlessBackend screen{{1280, 1024}};
        screen.MonitorList = {kScreen, second};
        screen.GivenWindowSize = {700, 500};
        screen.At(400ms, [] { saver::RequestStop(); });
        app_ = std::make_unique<ui::TApplication>(screen, "/usr/bin/pluie-saver");
        EXPECT_EQ(saver::RunSaver(*app_, Grid(51, 45), c.Place, saver::EndRules::Of(c.Window)), 0);
        ASSERT_EQ(screen.Windows().size(), 1u);
        const HeadlessBackend::Window& w = screen.Windows().front();
        EXPECT_EQ(w.Place.kind, c.Place.kind);
        EXPECT_EQ(w.Place.Covered, c.Place.Covered);
        EXPECT_EQ(w.Place.Handle, c.Place.Handle);
        EXPECT_EQ(w.Screen.Width(), c.Expected.Width);
        EXPECT_EQ(w.Screen.Height(), c.Expected.Height);
        const RainGrid grown = GridGrownTo({51, 45}, c.Expected);
        EXPECT_EQ(Rain()->ColumnCount, grown.ColumnCount);
        EXPECT_EQ(Rain()->RowCount, grown.RowCount);
        EXPECT_GT(LitPixelsInGrid(w.Screen, grown.ColumnCount, grown.RowCount), 1000);
        app_.reset(); // before the backend it runs on
    }
}

} // namespace
