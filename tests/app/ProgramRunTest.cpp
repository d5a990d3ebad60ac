// Whole runs of the program on the headless backend, in virtual time, driven like a user:
// clicks, typing, keys and answers to notices at scripted instants. Each test checks what the
// user sees (windows, notices, error boxes, the rain's pixels), the rain state, the settings
// file's bytes and the exit code.

#include "app/Program.h"
#include "rain/Unit1.h"
#include "settings/Unit2.h"
#include "tests/support/Hex.h"
#include "ui/headless/HeadlessBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ui::headless::HeadlessBackend;

namespace {

constexpr const char* kMissingAtStart = "Il vous manque le fichier Ecran.txt.";
constexpr const char* kMissingAtWrite = "Il manque le fichier Ecran.txt ou il est vide!..";
constexpr const char* kTypeError =
    "Impossible de convertir le variant de type (String) en type (Integer)";

using testsupport::Hex;

// Nominal instant of the countdown's tick that shows 1: 960 + 959 + ... + 2 ms.
constexpr auto kCountdownEnd = 461'279ms;

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("pluie-run-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        app_.reset();
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    static void WriteFile(const std::string& bytes) {
        std::ofstream("Ecran.txt", std::ios::binary) << bytes;
    }
    static std::optional<std::string> FileBytes() {
        std::ifstream in("Ecran.txt", std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the program from its entry function to its end; the application (and with it
    // the windows) stays alive until the test ends, so the rain state can be inspected.
    void Run() {
        app_ = std::make_unique<ui::TApplication>(backend_, "/usr/bin/pluie");
        exit_code_ = pluie::RunProgram(*app_);
    }

    // Schedules a key press on the rain window `after` the instant of the call.
    void EndRunAt(ui::Instant when) {
        backend_.At(when, [this] { backend_.Key(*Form1, 'Q'); });
    }

    std::vector<std::string> NoticeTexts() const {
        std::vector<std::string> out;
        for (const auto& n : backend_.Notices) {
            out.push_back(n.Text);
        }
        return out;
    }

    // Number of non-black pixels of the rain window's screen in the rectangle.
    long long LitPixels(const ui::TRect& r) const {
        const auto* w = backend_.Find(*Form1);
        long long n = 0;
        for (int y = r.Top; y < r.Bottom; ++y) {
            for (int x = r.Left; x < r.Right; ++x) {
                n += (w->Screen.Pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
            }
        }
        return n;
    }

    HeadlessBackend backend_{{1280, 1024}};
    std::unique_ptr<ui::TApplication> app_;
    int exit_code_ = -1;

private:
    fs::path previous_;
    fs::path dir_;
};

TEST_F(ProgramRun, MissingFileShowsTheNoticeTwiceAndEndsWithoutCreatingIt) {
    Run();

    EXPECT_EQ(exit_code_, 0);
    EXPECT_TRUE(app_->Terminated());
    EXPECT_EQ(Form1->ColumnCount, 0);
    EXPECT_EQ(Form1->RowCount, 0);
    app_.reset(); // exit processing: the windows go
    EXPECT_THAT(backend_.Log,
                ElementsAre(std::string("notice ") + kMissingAtStart,
                            std::string("ok ") + kMissingAtStart, "show Réglages", "hide Réglages",
                            std::string("notice ") + kMissingAtStart,
                            std::string("ok ") + kMissingAtStart, "show Form1", "hide Form1"));
    for (const auto& n : backend_.Notices) {
        EXPECT_EQ(n.Caption, "pluie");
        EXPECT_EQ(n.Icon, ui::MessageIcon::None);
    }
    EXPECT_FALSE(fs::exists("Ecran.txt"));
}

TEST_F(ProgramRun, CloseButtonAppliesThePresetAndStoresBothChoices) {
    WriteFile("1\r\n0\r\n");
    backend_.At(1s, [this] { backend_.ClickControl(Form2->SpeedButton1); });
    backend_.At(2s, [this] { backend_.ClickControl(Form2->RadioGroup1, 2); });
    backend_.At(3s, [this] { backend_.ReplaceText(Form2->EDVite, "5"); });
    backend_.At(4s, [this] { backend_.ClickControl(Form2->SpeedButton2); });
    // The hidden instance's first tick (about 960 ms later) sets the stored speed again.
    backend_.HandlerCost = 50ms;
    EndRunAt(5200ms);
    Run();

    EXPECT_EQ(exit_code_, 0);
    EXPECT_EQ(Form1->ColumnCount, 57);
    EXPECT_EQ(Form1->RowCount, 60);
    EXPECT_EQ(Form1->SpinCount, 1'500'000);
    EXPECT_EQ(FileBytes(), "2\r\n5\r\n");
    EXPECT_TRUE(backend_.Notices.empty());
}

TEST_F(ProgramRun, RunThatIsNeverEndedFailsWithTheTimeLimitAndNoErrorBox) {
    WriteFile("1\r\n0\r\n");
    backend_.At(1s, [this] { backend_.ClickControl(Form2->SpeedButton2); });
    backend_.Limit = 3s; // and no key press ever ends the rain
    EXPECT_THAT([this] { Run(); }, ::testing::ThrowsMessage<ui::BackendFailure>(
                                       ::testing::HasSubstr("virtual time limit reached")));
    EXPECT_TRUE(backend_.Notices.empty());
    EXPECT_TRUE(backend_.Find(*Form1)->Visible);
}

TEST_F(ProgramRun, DialogClosesItselfWhenNobodyAnswers) {
    WriteFile("3\r\n0\r\n");
    bool visibleJustBefore = false;
    bool visibleJustAfter = true;
    backend_.At(kCountdownEnd - 1ms,
                [&] { visibleJustBefore = Form2 != nullptr && Form2->Visible(); });
    backend_.At(kCountdownEnd + 1ms, [&] {
        // By now the modal dialog is gone and the hidden instance holds Form2.
        visibleJustAfter = Form2 != nullptr && Form2->Visible();
        EXPECT_EQ(Form1->ColumnCount, 51);
        EXPECT_EQ(Form1->RowCount, 45);
    });
    EndRunAt(kCountdownEnd + 2s);
    Run();

    EXPECT_TRUE(visibleJustBefore);
    EXPECT_FALSE(visibleJustAfter);
    EXPECT_EQ(exit_code_, 0);
    EXPECT_EQ(Form1->ColumnCount, 51);
    EXPECT_EQ(Form1->RowCount, 45);
    EXPECT_EQ(FileBytes(), "3\r\n0\r\n");
    // The dialog showed the stored choices until it closed.
    EXPECT_EQ(Form2->RadioGroup1.ItemIndex(), 3);
}

TEST_F(ProgramRun, CloseRequestToTheDialogSetsNoGridAndWritesNothing) {
    WriteFile("7\r\n2\r\n");
    backend_.HandlerCost =
        10ms; // the busy-waits of speed 2 take real time, let them take virtual time too
    backend_.At(1s, [this] { backend_.CloseRequest(*Form2); });
    backend_.At(3s, [this] {
        EXPECT_TRUE(backend_.Find(*Form1)->Visible);
        EXPECT_EQ(Form1->ColumnCount, 0);
        EXPECT_EQ(Form1->RowCount, 0);
        // Each layer draws only its head in the top-left cell; nothing else is lit.
        EXPECT_GT(LitPixels({0, 0, 17, 17}), 0);
        EXPECT_EQ(LitPixels({0, 18, 1280, 1024}), 0);
        EXPECT_EQ(LitPixels({17, 0, 1280, 18}), 0);
    });
    EndRunAt(4s);
    Run();

    EXPECT_EQ(exit_code_, 0);
    EXPECT_EQ(FileBytes(), "7\r\n2\r\n");
}

TEST_F(ProgramRun, RainTicksUnderTheDialogIntoTheHiddenWindow) {
    WriteFile("1\r\n0\r\n");
    backend_.At(500ms, [this] {
        EXPECT_TRUE(Form1->HandleAllocated());
        EXPECT_FALSE(Form1->Visible());
        EXPECT_FALSE(backend_.Find(*Form1)->Visible);
        EXPECT_EQ(backend_.Find(*Form1)->PixelPushes, 0);
        // The last pass of each tick is layer 3's, so its head sprite is what stays there.
        const ui::TBitmap* head = Form1->Image6.Picture.Graphic();
        for (int y = 0; y < 17; ++y) {
            for (int x = 0; x < 17; ++x) {
                ASSERT_EQ(Form1->Surface().Pixel(x, y), head->Pixel(x, y)) << x << "," << y;
            }
        }
        backend_.ClickControl(Form2->SpeedButton2);
    });
    EndRunAt(1s);
    Run();
    EXPECT_EQ(exit_code_, 0);
}

TEST_F(ProgramRun, LettersInTheSpeedBoxKeepTheSpeedAndAreStoredAsTyped) {
    WriteFile("-1\r\n4\r\n");
    backend_.HandlerCost = 10ms;
    std::int32_t spinAfterTyping = -1;
    backend_.At(100ms, [this] { backend_.ReplaceText(Form2->EDVite, "ab"); });
    backend_.At(200ms, [&] {
        spinAfterTyping = Form1->SpinCount;
        backend_.ClickControl(Form2->SpeedButton2);
    });
    std::int32_t spinAfterHiddenTick = -1;
    // The hidden instance's first tick comes 960 ms after it was created (right after 200 ms).
    // That tick comes while the hidden instance's error box is still up (until 1.7 s).
    backend_.At(1300ms, [&] { spinAfterHiddenTick = Form1->SpinCount; });
    EndRunAt(2s);
    Run();

    EXPECT_EQ(spinAfterTyping, 4 * 300'000);
    EXPECT_EQ(FileBytes(), "-1\r\nab\r\n");
    // The hidden instance cannot read the stored letters: the error box, then speed 0.
    ASSERT_EQ(backend_.Notices.size(), 1u);
    EXPECT_EQ(backend_.Notices[0].Text, kTypeError);
    EXPECT_EQ(backend_.Notices[0].Icon, ui::MessageIcon::Stop);
    EXPECT_EQ(backend_.Notices[0].Caption, "pluie");
    EXPECT_EQ(spinAfterHiddenTick, 0);
    EXPECT_EQ(exit_code_, 0);
}

TEST_F(ProgramRun, AValueThatDoesNotConvertIsReportedByBothInstances) {
    WriteFile("2\r\nxyz\r\n");
    int shownIndex = -2;
    backend_.At(3s, [&] {
        shownIndex = Form2->RadioGroup1.ItemIndex();
        backend_.CloseRequest(*Form2);
    });
    EndRunAt(5s);
    Run();

    EXPECT_THAT(NoticeTexts(), ElementsAre(kTypeError, kTypeError));
    // The first value was applied before the second failed.
    EXPECT_EQ(shownIndex, 2);
    EXPECT_EQ(FileBytes(), "2\r\nxyz\r\n");
    EXPECT_EQ(exit_code_, 0);
}

TEST_F(ProgramRun, FileRemovedWhileTheDialogIsOpenIsWrittenAgainAndTheRunEnds) {
    WriteFile("0\r\n1\r\n");
    backend_.HandlerCost = 10ms;
    backend_.At(1s, [] { fs::remove("Ecran.txt"); });
    backend_.At(2s, [this] { backend_.ClickControl(Form2->RadioGroup1, 5); });
    backend_.At(3s, [this] { backend_.ClickControl(Form2->SpeedButton2); });
    Run();

    EXPECT_THAT(NoticeTexts(), ElementsAre(kMissingAtWrite));
    EXPECT_EQ(FileBytes(), "5\r\n1\r\n");
    EXPECT_EQ(Form1->ColumnCount, 64);
    EXPECT_EQ(Form1->RowCount, 60);
    EXPECT_TRUE(app_->Terminated());
    EXPECT_EQ(exit_code_, 0);
    // The rain window appears and goes at once: nothing was drawn on it in between.
    EXPECT_EQ(backend_.Find(*Form1)->Shows, 1);
    app_.reset();
    EXPECT_EQ(backend_.Log.back(), "hide Form1");
}

struct InputCase {
    const char* name;
    std::function<void(HeadlessBackend&, TForm1&)> input;
    bool ends;
    friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
};

class RainInput : public ProgramRun, public ::testing::WithParamInterface<InputCase> {};

TEST_P(RainInput, OnlyLeftClicksAndNonFocusKeysEndTheRun) {
    WriteFile("1\r\n0\r\n");
    backend_.At(1s, [this] { backend_.ClickControl(Form2->SpeedButton2); });
    backend_.At(2s, [this] { GetParam().input(backend_, *Form1); });
    bool runningAfterInput = false;
    backend_.At(3s, [&] {
        runningAfterInput = true;
        backend_.Click(*Form1); // ends a run that is still going
    });
    Run();
    EXPECT_EQ(runningAfterInput, !GetParam().ends);
    EXPECT_EQ(exit_code_, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RainInput,
    ::testing::Values(
        InputCase{"Tab", [](HeadlessBackend& b, TForm1& f) { b.Key(f, ui::vkTab); }, false},
        InputCase{"ShiftTab",
                  [](HeadlessBackend& b, TForm1& f) { b.Key(f, ui::vkTab, ui::ssShift); }, false},
        InputCase{
            "RightClick",
            [](HeadlessBackend& b, TForm1& f) { b.Click(f, 5, 5, ui::TMouseButton::mbRight); },
            false},
        InputCase{
            "MiddleClick",
            [](HeadlessBackend& b, TForm1& f) { b.Click(f, 5, 5, ui::TMouseButton::mbMiddle); },
            false},
        InputCase{"LeftClick", [](HeadlessBackend& b, TForm1& f) { b.Click(f, 300, 200); }, true},
        InputCase{"LeftPressAlone", [](HeadlessBackend& b, TForm1& f) { b.Press(f, 300, 200); },
                  false},
        InputCase{"LeftReleaseAlone", [](HeadlessBackend& b, TForm1& f) { b.Release(f, 300, 200); },
                  false},
        InputCase{"LeftPressReleasedOffTheWindow",
                  [](HeadlessBackend& b, TForm1& f) {
                      b.Press(f, 300, 200);
                      b.Release(f, 1280, 200);
                  },
                  false},
        InputCase{"LeftPressThenRelease",
                  [](HeadlessBackend& b, TForm1& f) {
                      b.Press(f, 300, 200);
                      b.At(b.GetClock().Now() + 500ms, [&b, &f] { b.Release(f, 310, 210); });
                  },
                  true},
        InputCase{"CtrlTab",
                  [](HeadlessBackend& b, TForm1& f) { b.Key(f, ui::vkTab, ui::ssCtrl); }, true},
        InputCase{"AltTab", [](HeadlessBackend& b, TForm1& f) { b.Key(f, ui::vkTab, ui::ssAlt); },
                  true},
        InputCase{"Escape", [](HeadlessBackend& b, TForm1& f) { b.Key(f, ui::vkEscape); }, true},
        InputCase{"LetterA", [](HeadlessBackend& b, TForm1& f) { b.Key(f, 'A'); }, true},
        InputCase{"ShiftOnly",
                  [](HeadlessBackend& b, TForm1& f) { b.Key(f, ui::vkShift, ui::ssShift); }, true},
        InputCase{"SystemClose", [](HeadlessBackend& b, TForm1& f) { b.CloseRequest(f); }, true}),
    [](const ::testing::TestParamInfo<InputCase>& p) { return std::string(p.param.name); });

// The eight presets as the dialog offers them, each picked by its caption and applied by the
// close button: the grid the rain then fills and the index the file stores.
struct PresetCase {
    const char* caption;
    int index;
    std::int32_t columns, rows;
    friend void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.caption; }
};

class PresetRun : public ProgramRun, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetRun, TheCloseButtonAppliesTheChosenPreset) {
    const PresetCase& c = GetParam();
    WriteFile("-1\r\n0\r\n");
    int shownAt = -1;
    backend_.At(1s, [&, this] {
        const auto& items = Form2->RadioGroup1.Items;
        const auto it = std::find(items.begin(), items.end(), c.caption);
        ASSERT_NE(it, items.end()) << "no item captioned " << c.caption;
        shownAt = static_cast<int>(it - items.begin());
        backend_.ClickControl(Form2->RadioGroup1, shownAt);
        backend_.ClickControl(Form2->SpeedButton2);
    });
    // Three seconds of rain at speed 0: thousands of passes, every column and head row met.
    // A head in the last row is soon covered by a later, shorter pass in its column, so the
    // last row is looked at every 10 ms.
    const int right = c.columns * 20, bottom = c.rows * 17;
    bool lastRowLit = bottom - 17 >= 1024;
    for (ui::Instant at = 1100ms; at < 4s; at += 10ms) {
        backend_.At(at, [&, this] {
            lastRowLit = lastRowLit || LitPixels({0, bottom - 17, 1280, bottom}) > 0;
        });
    }
    backend_.At(4s, [&, this] {
        EXPECT_EQ(LitPixels({right, 0, 1280, 1024}), 0) << "lit right of the grid";
        EXPECT_EQ(LitPixels({0, bottom, 1280, 1024}), 0) << "lit below the grid";
        if (right - 20 < 1280) {
            EXPECT_GT(LitPixels({right - 20, 0, right - 3, 1024}), 0) << "last column unlit";
        }
    });
    EndRunAt(4s + 1ms);
    Run();

    EXPECT_EQ(shownAt, c.index);
    EXPECT_TRUE(lastRowLit) << "no head ever in the last row";
    EXPECT_EQ(Form1->ColumnCount, c.columns);
    EXPECT_EQ(Form1->RowCount, c.rows);
    EXPECT_EQ(FileBytes(), std::to_string(c.index) + "\r\n0\r\n");
    EXPECT_EQ(exit_code_, 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllEight, PresetRun,
    ::testing::Values(PresetCase{"800X600", 0, 40, 35}, PresetCase{"1024X768", 1, 51, 45},
                      PresetCase{"1152X864", 2, 57, 60}, PresetCase{"1280X768", 3, 64, 45},
                      PresetCase{"1280X960", 4, 64, 56}, PresetCase{"1280X1024", 5, 64, 60},
                      PresetCase{"1600X1200", 6, 80, 70}, PresetCase{"1680X1050", 7, 96, 70}),
    [](const ::testing::TestParamInfo<PresetCase>& p) {
        return "Preset" + std::to_string(p.param.index);
    });

// Stops the rain's timer from within a run. The busy-wait of a large speed is real processor
// time, a third of a second per lit cell at speed 1000; a test of the speed rule stops the
// rain at the moments it would draw with one, since only the rain state matters there.
void StopRain() {
    Form1->Timer1.SetEnabled(false);
}

TEST_F(ProgramRun, TheSpeedStepsWithinZeroToAThousand) {
    WriteFile("1\r\n999\r\n");
    struct Step {
        std::uint16_t key;
        const char* text;
        std::int32_t spinCount;
    };
    const Step steps[] = {
        {ui::vkUp, "1,000", 300'000'000},
        {ui::vkUp, "1,000", 300'000'000}, // no step above the top
        {ui::vkDown, "999", 299'700'000},
    };
    std::vector<std::pair<std::string, std::int32_t>> seen;
    backend_.At(0ms, StopRain);
    backend_.At(500ms, [&] { seen.emplace_back(Form2->EDVite.Text(), Form1->SpinCount); });
    ui::Instant at = 1s;
    for (const Step& step : steps) {
        backend_.At(at, [&, this] { backend_.KeyIn(Form2->EDVite, step.key); });
        backend_.At(at + 100ms, [&] { seen.emplace_back(Form2->EDVite.Text(), Form1->SpinCount); });
        at += 200ms;
    }
    // From 1 down to 0, and no step below it.
    backend_.At(at, [this] { backend_.ReplaceText(Form2->EDVite, "1"); });
    for (int i = 0; i < 2; ++i) {
        at += 200ms;
        backend_.At(at, [this] { backend_.KeyIn(Form2->EDVite, ui::vkDown); });
        backend_.At(at + 100ms, [&] { seen.emplace_back(Form2->EDVite.Text(), Form1->SpinCount); });
    }
    backend_.At(at + 200ms, [this] { backend_.CloseRequest(*Form2); });
    EndRunAt(at + 300ms);
    Run();

    using Seen = std::pair<std::string, std::int32_t>;
    EXPECT_THAT(seen, ElementsAre(Seen{"999", 299'700'000}, Seen{"1,000", 300'000'000},
                                  Seen{"1,000", 300'000'000}, Seen{"999", 299'700'000},
                                  Seen{"0", 0}, Seen{"0", 0}));
}

struct ThousandCase {
    const char* name;
    ui::TFormatSettings locale;
    const char* shown;  // what the up-down control writes into the box
    const char* stored; // the file's bytes
    friend void PrintTo(const ThousandCase& c, std::ostream* os) { *os << c.name; }
};

class SpeedAThousand : public ProgramRun, public ::testing::WithParamInterface<ThousandCase> {};

TEST_P(SpeedAThousand, IsStoredSoThatTheHiddenInstanceReadsItBack) {
    const ThousandCase& c = GetParam();
    backend_.Locale = c.locale;
    WriteFile("1\r\n999\r\n");
    backend_.At(0ms, StopRain);
    backend_.At(1s, [this] { backend_.KeyIn(Form2->EDVite, ui::vkUp); });
    std::string shown;
    backend_.At(1100ms, [&, this] {
        shown = Form2->EDVite.Text();
        backend_.ClickControl(Form2->SpeedButton2);
    });
    // The rain's timer runs again once the dialog is gone.
    backend_.At(1100ms + 500us, StopRain);
    std::int32_t hiddenSpin = -1;
    // The hidden instance's first tick comes 960 ms after its creation.
    backend_.At(2500ms, [&] { hiddenSpin = Form1->SpinCount; });
    EndRunAt(2600ms);
    Run();

    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(FileBytes(), c.stored);
    EXPECT_EQ(hiddenSpin, 300'000'000);
    EXPECT_TRUE(backend_.Notices.empty());
}

// The Arabic digit-group separator has no byte in the code page: it is left out.
INSTANTIATE_TEST_SUITE_P(
    Locales, SpeedAThousand,
    ::testing::Values(ThousandCase{"English", {",", "."}, "1,000", "1\r\n1,000\r\n"},
                      ThousandCase{"Arabic", {"\u066C", "\u066B"}, "1\u066C000", "1\r\n1000\r\n"}),
    [](const ::testing::TestParamInfo<ThousandCase>& p) { return std::string(p.param.name); });

TEST_F(ProgramRun, TheSpeedBoxTakesAtMostFourTypedCharacters) {
    WriteFile("1\r\n0\r\n");
    backend_.At(1s, [this] {
        backend_.ReplaceText(Form2->EDVite, "");
        backend_.Type(Form2->EDVite, "00005");
    });
    std::string shown;
    backend_.At(2s, [&, this] {
        shown = Form2->EDVite.Text();
        backend_.ClickControl(Form2->SpeedButton2);
    });
    EndRunAt(2500ms);
    Run();

    EXPECT_EQ(shown, "0000");
    EXPECT_EQ(FileBytes(), "1\r\n0000\r\n");
}

// Only the hidden instance can hold a stored speed beyond the dialog's range, since its
// up-down control never gets a window: the rain's count then stays within 32 bits.
struct StoredSpeedCase {
    const char* stored;
    std::int32_t spinCount;
};

TEST_F(ProgramRun, AStoredSpeedBeyondTheRangeKeepsTheCountWithin32Bits) {
    const StoredSpeedCase cases[] = {
        {"7158", 2'147'400'000},
        {"7159", std::numeric_limits<std::int32_t>::max()},
        {"99999", std::numeric_limits<std::int32_t>::max()},
        {"-7158", -2'147'400'000},
        {"-7159", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        HeadlessBackend backend({640, 480});
        const std::string bytes = std::string("1\r\n") + c.stored + "\r\n";
        WriteFile(bytes);
        backend.At(0ms, StopRain);
        // Closed without its button: the stored speed stays in the file.
        backend.At(1s, [&] { backend.CloseRequest(*Form2); });
        backend.At(1s + 500us, StopRain);
        std::int32_t hiddenSpin = 0;
        backend.At(2500ms, [&] { hiddenSpin = Form1->SpinCount; });
        backend.At(2600ms, [&] { backend.Key(*Form1, 'Q'); });
        ui::TApplication app(backend, "/usr/bin/pluie");
        EXPECT_EQ(pluie::RunProgram(app), 0);
        EXPECT_EQ(hiddenSpin, c.spinCount);
        EXPECT_EQ(FileBytes(), bytes);
        EXPECT_TRUE(backend.Notices.empty());
    }
}

// The rain's pixels one second after the close button of a run that starts at the given
// calendar second.
std::vector<ui::TPixel> RainOfARunStartingAt(std::uint32_t startSeconds) {
    HeadlessBackend backend({640, 480}, startSeconds);
    backend.At(100ms, [&] { backend.ClickControl(Form2->SpeedButton2); });
    std::vector<ui::TPixel> pixels;
    backend.At(1100ms, [&] {
        const auto& screen = backend.Find(*Form1)->Screen;
        pixels.assign(screen.Pixels().begin(), screen.Pixels().end());
        backend.Key(*Form1, 'Q');
    });
    ui::TApplication app(backend, "/usr/bin/pluie");
    pluie::RunProgram(app);
    return pixels;
}

TEST_F(ProgramRun, TheRainFollowsTheSecondTheRunStartsAt) {
    WriteFile("1\r\n0\r\n");
    const auto first = RainOfARunStartingAt(1'750'000'000u);
    const auto sameSecond = RainOfARunStartingAt(1'750'000'000u);
    const auto nextSecond = RainOfARunStartingAt(1'750'000'001u);
    ASSERT_FALSE(first.empty());
    EXPECT_GT(
        std::count_if(first.begin(), first.end(), [](ui::TPixel p) { return (p & 0xFFFFFF) != 0; }),
        10'000);
    EXPECT_TRUE(first == sameSecond) << "two runs started in the same second drew differently";
    EXPECT_FALSE(first == nextSecond) << "runs started a second apart drew the same rain";
}

// The speed box has the keyboard as the dialog appears, its text selected: typing replaces it.
TEST_F(ProgramRun, TypingAsTheDialogAppearsReplacesTheStoredSpeed) {
    WriteFile("1\r\n0\r\n");
    backend_.At(1s, [this] { backend_.Type(Form2->EDVite, "5"); });
    backend_.At(2s, [this] { backend_.ClickControl(Form2->SpeedButton2); });
    // Speed 5 busy-waits for real time in each lit cell; only the stored bytes matter here.
    backend_.At(2s + 500us, StopRain);
    EndRunAt(2500ms);
    Run();

    EXPECT_EQ(Hex(FileBytes().value_or("")), "31 0D 0A 35 0D 0A");
}

TEST_F(ProgramRun, RainDrawsOnlyInsideTheChosenGrid) {
    WriteFile("1\r\n0\r\n");
    backend_.At(1s, [this] { backend_.ClickControl(Form2->RadioGroup1, 2); }); // 57 x 60
    backend_.At(1100ms, [this] { backend_.ClickControl(Form2->SpeedButton2); });
    backend_.At(20s, [this] {
        const auto& screen = backend_.Find(*Form1)->Screen;
        ASSERT_EQ(screen.Width(), 1280);
        ASSERT_EQ(screen.Height(), 1024);
        // Columns are 17 pixels wide and 20 apart: the strips between them stay black, and
        // nothing is drawn right of column 56.
        for (int x = 0; x < 1280; ++x) {
            if (x % 20 >= 17 || x >= 57 * 20) {
                ASSERT_EQ(LitPixels({x, 0, x + 1, 1024}), 0) << "x = " << x;
            }
        }
        EXPECT_GT(LitPixels({0, 0, 57 * 20, 1024}), 10'000);
    });
    EndRunAt(20s + 1ms);
    Run();
    EXPECT_EQ(exit_code_, 0);
}

TEST_F(ProgramRun, HiddenCountdownReappliesTheStoredSpeed) {
    WriteFile("-1\r\n3\r\n");
    backend_.HandlerCost = 10ms;
    // Speed 7 in the dialog, then the dialog is closed without its button: 7 is not stored.
    backend_.At(100ms, [this] { backend_.ReplaceText(Form2->EDVite, "7"); });
    backend_.At(200ms, [this] { backend_.CloseRequest(*Form2); });
    std::int32_t beforeFirstHiddenTick = -1;
    std::int32_t afterFirstHiddenTick = -1;
    // The hidden instance is created right after 200 ms; its first tick comes 960 ms later.
    backend_.At(1100ms, [&] { beforeFirstHiddenTick = Form1->SpinCount; });
    backend_.At(1300ms, [&] { afterFirstHiddenTick = Form1->SpinCount; });
    EndRunAt(1400ms);
    Run();

    EXPECT_EQ(beforeFirstHiddenTick, 7 * 300'000);
    EXPECT_EQ(afterFirstHiddenTick, 3 * 300'000);
}

// The dialog as its description makes it, seen while it is up and before its first tick.
TEST_F(ProgramRun, TheDialogsControlsAreThoseOfItsDescription) {
    WriteFile("-1\r\n0\r\n");
    struct ControlRow {
        const char* name;
        const ui::TControl* control;
        int left, top, width, height;
        std::string text; // exactly: leading spaces, double spaces and accents count
        int fontHeight;
        ui::TPixel fontColour;
        bool bold;
        int tabOrder; // -1: takes no focus
    };
    bool checked = false;
    backend_.At(500ms, [&] {
        const TForm2& f = *Form2;
        EXPECT_EQ(f.Caption, "Réglages");
        EXPECT_EQ(f.BorderStyle, ui::TBorderStyle::bsSingle);
        EXPECT_FALSE(f.BorderIcons);
        EXPECT_EQ(f.ClientWidth, 274);
        EXPECT_EQ(f.ClientHeight, 271);
        EXPECT_EQ(f.Position, ui::TPosition::poDefaultPosOnly);
        EXPECT_EQ(f.Color, ui::clBtnFace);
        EXPECT_EQ(f.Font.Name, "MS Sans Serif");
        EXPECT_EQ(f.Font.Height, 11);
        EXPECT_EQ(f.Font.Color, ui::clWindowText);

        const ControlRow rows[] = {
            {"Label2", &f.Label2, 8, 8, 185, 48,
             "Vous avez environ:  30 s. avant la fermeture automatique de la fenêtre.(éventuel "
             "ScreenSaver)",
             15, ui::clRed, false, -1},
            {"Edit1", &f.Edit1, 216, 20, 49, 37, "120", 24, ui::clRed, true, 3},
            {"SpeedButton1", &f.SpeedButton1, 8, 60, 257, 25, "     Arrêter le compte à rebours",
             13, ui::clWindowText, false, -1},
            {"Label1", &f.Label1, 8, 96, 193, 16, "Entrer la vitesse de défilement ->", 15,
             ui::clBlue, false, -1},
            {"EDVite", &f.EDVite, 208, 92, 41, 24, "0", 15, ui::clBlue, false, 0},
            {"UpDown1", &f.UpDown1, 249, 92, 16, 24, "", 11, ui::clWindowText, false, 1},
            {"RadioGroup1", &f.RadioGroup1, 8, 125, 257, 105, "Résolutions Moniteurs", 13,
             ui::clWindowText, false, 2},
            {"SpeedButton2", &f.SpeedButton2, 8, 236, 257, 25, "     Fermer la fenêtre", 13,
             ui::clWindowText, false, -1},
        };
        for (const ControlRow& r : rows) {
            SCOPED_TRACE(r.name);
            const ui::TControl& c = *r.control;
            EXPECT_EQ(c.Name, r.name);
            EXPECT_EQ(c.Left, r.left);
            EXPECT_EQ(c.Top, r.top);
            EXPECT_EQ(c.Width, r.width);
            EXPECT_EQ(c.Height, r.height);
            std::string text;
            if (const auto* label = dynamic_cast<const ui::TLabel*>(&c)) {
                text = label->Caption;
            } else if (const auto* edit = dynamic_cast<const ui::TEdit*>(&c)) {
                text = edit->Text();
            } else if (const auto* button = dynamic_cast<const ui::TSpeedButton*>(&c)) {
                text = button->Caption;
            } else if (const auto* group = dynamic_cast<const ui::TRadioGroup*>(&c)) {
                text = group->Caption;
            }
            EXPECT_EQ(text, r.text);
            EXPECT_EQ(c.Font.Name, "MS Sans Serif");
            EXPECT_EQ(c.Font.Height, r.fontHeight);
            EXPECT_EQ(c.Font.Color, r.fontColour);
            EXPECT_EQ(c.Font.Bold, r.bold);
            EXPECT_EQ(c.TabOrder, r.tabOrder);
        }
        EXPECT_TRUE(f.Label2.WordWrap);
        EXPECT_FALSE(f.Label1.WordWrap);
        EXPECT_EQ(f.Edit1.Color, ui::clYellow);
        EXPECT_EQ(f.Edit1.MaxLength, 0);
        EXPECT_EQ(f.EDVite.MaxLength, 4);
        EXPECT_EQ(f.UpDown1.Associate(), &f.EDVite);
        EXPECT_EQ(f.UpDown1.Min, 0);
        EXPECT_EQ(f.UpDown1.Max, 1000);
        EXPECT_EQ(f.UpDown1.Increment, 1);
        EXPECT_TRUE(f.UpDown1.Thousands);
        EXPECT_FALSE(f.UpDown1.Wrap);
        EXPECT_TRUE(f.UpDown1.ArrowKeys);
        EXPECT_EQ(f.RadioGroup1.Columns, 2);
        EXPECT_EQ(f.RadioGroup1.ItemIndex(), -1);
        EXPECT_THAT(f.RadioGroup1.Items,
                    ElementsAre("800X600", "1024X768", "1152X864", "1280X768", "1280X960",
                                "1280X1024", "1600X1200", "1680X1050"));
        EXPECT_TRUE(f.SpeedButton1.Flat);
        EXPECT_TRUE(f.SpeedButton2.Flat);
        EXPECT_EQ(f.SpeedButton1.Glyph.Width(), 16);
        EXPECT_EQ(f.SpeedButton1.Glyph.Height(), 16);
        EXPECT_EQ(f.SpeedButton2.Glyph.Width(), 16);
        EXPECT_EQ(f.SpeedButton2.Glyph.Height(), 16);
        EXPECT_EQ(f.Timer1.Interval(), 960u);
        EXPECT_TRUE(f.Timer1.Enabled());
        checked = true;
        backend_.ClickControl(Form2->SpeedButton2);
    });
    EndRunAt(1s);
    Run();
    EXPECT_TRUE(checked);
    EXPECT_EQ(exit_code_, 0);
}

TEST_F(ProgramRun, HiddenCountdownTicksAsTheDialogsDoesFromItsCreation) {
    WriteFile("-1\r\n0\r\n");
    constexpr auto kCreated = 200ms; // the close request ends the dialog; the hidden one follows
    constexpr auto kHalf = std::chrono::microseconds(500);
    backend_.At(kCreated, [this] { backend_.CloseRequest(*Form2); });
    backend_.At(kCreated + kHalf, [this] {
        // The hidden instance is never given a window; the modal dialog had one.
        EXPECT_EQ(backend_.Find(*Form2), nullptr) << "the hidden instance is up";
    });

    struct Seen {
        std::chrono::nanoseconds at;
        std::string count;
        std::int32_t columns = -1, rows = -1;
        bool running = false;
    };
    std::vector<Seen> seen;
    for (auto at :
         {959ms + kHalf, 960ms + kHalf, 461'278ms + kHalf, 461'279ms + kHalf, 461'280ms + kHalf}) {
        backend_.At(kCreated + at, [&seen, at] {
            seen.push_back({at, Form2->Edit1.Text(), Form1->ColumnCount, Form1->RowCount,
                            Form2->Timer1.Running()});
        });
    }
    EndRunAt(kCreated + 461'282ms);
    Run();

    EXPECT_EQ(exit_code_, 0);
    ASSERT_EQ(seen.size(), 5u);
    // The first tick comes 960 ms after the creation, each later one a millisecond sooner
    // than the one before: tick 959 shows 1 at 461,279 ms and sets the grid, tick 960 stops.
    const Seen expected[] = {{959ms + kHalf, "120", 0, 0, true},
                             {960ms + kHalf, "959", 0, 0, true},
                             {461'278ms + kHalf, "2", 0, 0, true},
                             {461'279ms + kHalf, "1", 51, 45, true},
                             {461'280ms + kHalf, "0", 51, 45, false}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto ms = std::chrono::duration<double, std::milli>(expected[i].at).count();
        EXPECT_EQ(seen[i].count, expected[i].count) << "at creation + " << ms << " ms";
        EXPECT_EQ(seen[i].columns, expected[i].columns) << "at creation + " << ms << " ms";
        EXPECT_EQ(seen[i].rows, expected[i].rows) << "at creation + " << ms << " ms";
        EXPECT_EQ(seen[i].running, expected[i].running) << "at creation + " << ms << " ms";
    }
}

struct CountdownEndCase {
    const char* name;
    int presetIndex; // -1: the dialog is closed by a close request, no grid chosen
    std::int32_t columns, rows;
    friend void PrintTo(const CountdownEndCase& c, std::ostream* os) { *os << c.name; }
};

class HiddenCountdownEnd : public ProgramRun,
                           public ::testing::WithParamInterface<CountdownEndCase> {};

TEST_P(HiddenCountdownEnd, KeepsAChosenGridAndSetsOneOtherwise) {
    const CountdownEndCase& c = GetParam();
    WriteFile("-1\r\n0\r\n");
    backend_.HandlerCost = 20ms; // every tick takes time, as on a real machine
    backend_.At(1s, [&, this] {
        if (c.presetIndex >= 0) {
            backend_.ClickControl(Form2->RadioGroup1, c.presetIndex);
            backend_.ClickControl(Form2->SpeedButton2);
        } else {
            backend_.CloseRequest(*Form2);
        }
    });
    bool stillCounting = false;
    backend_.At(7min, [&] { stillCounting = Form2->Timer1.Running(); });
    EndRunAt(9min);
    Run();

    EXPECT_TRUE(stillCounting);
    EXPECT_EQ(Form1->ColumnCount, c.columns);
    EXPECT_EQ(Form1->RowCount, c.rows);
    // After its 960th tick the hidden countdown has stopped for good, showing 0.
    EXPECT_FALSE(Form2->Timer1.Running());
    EXPECT_EQ(Form2->Edit1.Text(), "0");
    EXPECT_EQ(exit_code_, 0);
}

INSTANTIATE_TEST_SUITE_P(Grids, HiddenCountdownEnd,
                         ::testing::Values(CountdownEndCase{"Chosen1680x1050", 7, 96, 70},
                                           CountdownEndCase{"NoneChosen", -1, 51, 45}),
                         [](const ::testing::TestParamInfo<CountdownEndCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace

namespace {

TEST_F(ProgramRun, TimerThatCannotBeArmedIsReportedAndTheExitCodeStaysZero) {
    WriteFile("1\r\n0\r\n");
    backend_.RefuseTimers = true;
    Run();

    ASSERT_EQ(backend_.Notices.size(), 1u);
    EXPECT_EQ(backend_.Notices[0].Text, "Pas assez de timers disponibles.");
    EXPECT_EQ(backend_.Notices[0].Icon, ui::MessageIcon::Stop);
    EXPECT_EQ(backend_.Notices[0].Caption, "pluie");
    // The rain window's construction failed: its reference is cleared and no window is left.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(app_->FormCount(), 0u);
    EXPECT_EQ(exit_code_, 0);
}

} // namespace
