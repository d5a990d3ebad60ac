// Windows on screen: what of a form's drawing reaches the backend's screen and when, the
// native window that the first draw creates, and which input reaches which handler.

#include "UiTestSupport.h"

#include <gmock/gmock.h>

namespace uitest {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr ui::TPixel kRed = ui::Rgb(0xFF, 0, 0);
constexpr ui::TPixel kGreen = ui::Rgb(0, 0xFF, 0);

// Every screen pixel: `inside` within the rectangle, the window's black elsewhere.
void ExpectScreen(const HeadlessBackend::Window& w, const ui::TRect& area, ui::TPixel inside) {
    ASSERT_EQ(w.Screen.Width(), 8);
    ASSERT_EQ(w.Screen.Height(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
            ASSERT_EQ(w.Screen.Pixel(x, y), in ? inside : ui::clBlack) << x << "," << y;
        }
    }
}

using WindowTest = UiTest;

struct FirstDrawCase {
    const char* Name;
    friend void PrintTo(const FirstDrawCase& c, std::ostream* os) { *os << c.Name; }
    std::function<void(ui::TCanvas&)> Draw;
};

class FirstDraw : public UiTest, public ::testing::WithParamInterface<FirstDrawCase> {};

TEST_P(FirstDraw, GivesAHiddenFormItsNativeWindowWithoutShowingIt) {
    TickForm* form = app.NewForm<TickForm>();
    form->Timer1.SetEnabled(false);
    ASSERT_FALSE(form->HandleAllocated());
    GetParam().Draw(form->Canvas());
    EXPECT_TRUE(form->HandleAllocated());
    const HeadlessBackend::Window* w = backend.Find(*form);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Visible);
    EXPECT_EQ(w->Shows, 0);
    EXPECT_EQ(w->PixelPushes, 0);
    EXPECT_FALSE(form->Visible());
    // What was drawn is in the form's surface, at its client size.
    ASSERT_EQ(form->Surface().Width(), 8);
    EXPECT_EQ(form->Surface().Pixel(1, 1), kRed);
}

INSTANTIATE_TEST_SUITE_P(Operations, FirstDraw,
                         ::testing::Values(FirstDrawCase{"Draw",
                                                         [](ui::TCanvas& canvas) {
                                                             ui::TBitmap cell(3, 2, kRed);
                                                             canvas.Draw(0, 0, &cell);
                                                         }},
                                           FirstDrawCase{"FillRect",
                                                         [](ui::TCanvas& canvas) {
                                                             canvas.FillRect({0, 0, 3, 2}, kRed);
                                                         }}),
                         [](const ::testing::TestParamInfo<FirstDrawCase>& param) {
                             return std::string(param.param.Name);
                         });

TEST_F(WindowTest, OnlyAShownWindowsDrawingReachesTheScreen) {
    TickForm* form = nullptr;
    app.CreateForm(form);
    form->Timer1.SetEnabled(false);
    const ui::TBitmap red(3, 2, kRed);
    const ui::TBitmap green(2, 2, kGreen);

    // Drawn while hidden: never seen, not even once the window is shown.
    form->Canvas().Draw(0, 0, &red);
    RunUntil(Ms(5));
    EXPECT_EQ(backend.Find(*form)->PixelPushes, 0);
    form->Show();
    RunUntil(Ms(10));
    ExpectScreen(*backend.Find(*form), {}, kRed);

    // Drawn by a tick of a shown window (the first at 15 ms): on screen within a frame.
    form->EachTick = [&] { form->Canvas().Draw(5, 3, &green); };
    form->Timer1.SetEnabled(true);
    form->Timer1.SetInterval(5);
    RunUntil(Ms(40));
    ExpectScreen(*backend.Find(*form), {5, 3, 7, 5}, kGreen);
    ASSERT_FALSE(backend.Find(*form)->PushTimes.empty());
    EXPECT_LE(backend.Find(*form)->PushTimes.back(), Ms(15) + ui::DefaultFramePeriod);

    // Hidden again: drawing goes nowhere, and the window shows its background when it returns.
    form->Timer1.SetEnabled(false);
    form->Hide();
    form->Canvas().Draw(0, 0, &red);
    RunUntil(Ms(60));
    form->Show();
    ExpectScreen(*backend.Find(*form), {}, kRed);

    // Drawn outside any handler: pushed before the loop next waits (no timer runs).
    form->Canvas().Draw(1, 1, &red);
    RunUntil(Ms(70));
    ExpectScreen(*backend.Find(*form), {1, 1, 4, 3}, kRed);
}

// Ticks that copy pixels identical to those on the window change nothing on it: nothing is
// pushed for them, and the screen keeps showing the same.
TEST_F(WindowTest, RedrawingIdenticalPixelsPushesNothing) {
    TickForm* form = nullptr;
    app.CreateForm(form);
    form->Show();
    const ui::TBitmap red(3, 2, kRed);
    form->EachTick = [&] { form->Canvas().Draw(2, 1, &red); };
    RunUntil(Ms(100));
    ExpectScreen(*backend.Find(*form), {2, 1, 5, 3}, kRed);
    const long long pushes = backend.Find(*form)->PixelPushes;
    EXPECT_GT(form->Ticks.size(), 90u);
    RunUntil(Ms(200));
    EXPECT_EQ(backend.Find(*form)->PixelPushes, pushes);
    ExpectScreen(*backend.Find(*form), {2, 1, 5, 3}, kRed);
}

// ---- Exposes --------------------------------------------------------------------------------

// What the expose's window is doing when the system asks for part of it to be painted again.
struct ExposeCase {
    const char* Name;
    friend void PrintTo(const ExposeCase& c, std::ostream* os) { *os << c.Name; }
    // Starts at Ms(5); may run the loop up to Ms(30). The expose is posted at Ms(10).
    std::function<void(HeadlessBackend& backend, ui::TApplication& app)> Run;
};

class ExposedArea : public UiTest, public ::testing::WithParamInterface<ExposeCase> {};

// Every pixel of the surface and of the screen: the form's colour within `area`, red elsewhere.
void ExpectExposed(const ui::TForm& form, const HeadlessBackend::Window& w, const ui::TRect& area) {
    ASSERT_EQ(w.Screen.Width(), 8);
    ASSERT_EQ(w.Screen.Height(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
            const ui::TPixel expected = in ? form.Color : kRed;
            ASSERT_EQ(form.Surface().Pixel(x, y), expected) << "surface " << x << "," << y;
            ASSERT_EQ(w.Screen.Pixel(x, y), expected) << "screen " << x << "," << y;
        }
    }
}

// The area that another window uncovered shows the form's colour, on screen and in the surface,
// not what was drawn before nor what the other window left; the rest keeps its pixels, and later
// drawing fills the area again. The area may reach beyond the client area.
TEST_P(ExposedArea, ShowsTheFormsColourUntilDrawnAgain) {
    TickForm* form = nullptr;
    app.CreateForm(form);
    form->Timer1.SetEnabled(false);
    form->Color = ui::clBlue;
    form->Show();
    form->Canvas().FillRect({0, 0, 8, 6}, kRed);
    RunUntil(Ms(5));
    ASSERT_EQ(backend.Find(*form)->Screen.Pixel(3, 2), kRed);

    backend.At(Ms(10), [&] { backend.Expose(*form, {2, 1, 12, 4}); });
    GetParam().Run(backend, app);
    RunUntil(Ms(30));
    ASSERT_EQ(NowMs(), 30);
    ExpectExposed(*form, *backend.Find(*form), {2, 1, 8, 4});

    const ui::TBitmap green(1, 1, kGreen);
    form->Canvas().Draw(3, 2, &green);
    RunUntil(Ms(40));
    EXPECT_EQ(backend.Find(*form)->Screen.Pixel(3, 2), kGreen);
}

INSTANTIATE_TEST_SUITE_P(
    While, ExposedArea,
    ::testing::Values(
        ExposeCase{"Idle", [](HeadlessBackend&, ui::TApplication&) {}},
        // The window is disabled under a modal window, which takes no part in the expose.
        ExposeCase{"UnderAModalWindow",
                   [](HeadlessBackend& backend, ui::TApplication& app) {
                       TickForm* dialog = app.NewForm<TickForm>();
                       dialog->Timer1.SetEnabled(false);
                       backend.At(Ms(30), [&backend, dialog] { backend.CloseRequest(*dialog); });
                       EXPECT_EQ(dialog->ShowModal(), ui::mrCancel);
                   }},
        ExposeCase{"UnderANotice",
                   [](HeadlessBackend& backend, ui::TApplication&) {
                       backend.NoticeAnswerDelay = 25ms;
                       ui::ShowMessage("Attention");
                   }}),
    [](const ::testing::TestParamInfo<ExposeCase>& param) {
        return std::string(param.param.Name);
    });

// ---- Which input reaches the handlers ------------------------------------------------------

struct KeyCase {
    const char* Name;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }
    bool Key; // else a click
    std::uint16_t Code;
    ui::TShiftState Shift;
    ui::TMouseButton Button;
    bool Reaches;
};

class InputFilter : public UiTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(InputFilter, FocusKeysAndOtherButtonsDoNotReachTheWindow) {
    const KeyCase& c = GetParam();
    TickForm* form = nullptr;
    app.CreateForm(form);
    form->Show();
    backend.At(Ms(5), [&] {
        if (c.Key) {
            backend.Key(*form, c.Code, c.Shift);
        } else {
            backend.Click(*form, 3, 3, c.Button);
        }
    });
    RunUntil(Ms(10));
    if (c.Key) {
        EXPECT_EQ(form->Clicks, 0);
        if (c.Reaches) {
            EXPECT_THAT(form->Keys, ElementsAreArray({TickForm::KeyPress{c.Code, c.Shift}}));
        } else {
            EXPECT_THAT(form->Keys, IsEmpty());
        }
    } else {
        EXPECT_THAT(form->Keys, IsEmpty());
        EXPECT_EQ(form->Clicks, c.Reaches ? 1 : 0);
    }
}

using ui::ssAlt;
using ui::ssCtrl;
using ui::ssShift;
using ui::TMouseButton;
constexpr TMouseButton kLeft = TMouseButton::mbLeft;

INSTANTIATE_TEST_SUITE_P(
    Input, InputFilter,
    ::testing::Values(KeyCase{"Tab", true, ui::vkTab, 0, kLeft, false},
                      KeyCase{"ShiftTab", true, ui::vkTab, ssShift, kLeft, false},
                      KeyCase{"CtrlTab", true, ui::vkTab, ssCtrl, kLeft, true},
                      KeyCase{"AltTab", true, ui::vkTab, ssAlt, kLeft, true},
                      KeyCase{"CtrlShiftTab", true, ui::vkTab, ssCtrl | ssShift, kLeft, true},
                      KeyCase{"Letter", true, 'A', 0, kLeft, true},
                      KeyCase{"ShiftLetter", true, 'A', ssShift, kLeft, true},
                      KeyCase{"Escape", true, ui::vkEscape, 0, kLeft, true},
                      KeyCase{"Return", true, ui::vkReturn, 0, kLeft, true},
                      KeyCase{"ShiftAlone", true, ui::vkShift, ssShift, kLeft, true},
                      KeyCase{"Space", true, ui::vkSpace, 0, kLeft, true},
                      KeyCase{"LeftClick", false, 0, 0, kLeft, true},
                      KeyCase{"RightClick", false, 0, 0, TMouseButton::mbRight, false},
                      KeyCase{"MiddleClick", false, 0, 0, TMouseButton::mbMiddle, false}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.Name); });

// The events a screen saver looks at, each to its handler with what it carries; the library
// turns them into nothing else (no click, no key).
struct HandlerCase {
    const char* Name;
    friend void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.Name; }
    std::function<void(HeadlessBackend&, ui::TForm&)> Act;
    std::vector<std::string> Seen;
};

class EventHandlers : public UiTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(EventHandlers, EachKindReachesItsHandler) {
    const HandlerCase& c = GetParam();
    TickForm* form = nullptr;
    app.CreateForm(form);
    std::vector<std::string> seen;
    auto name = [](TMouseButton b) {
        return b == TMouseButton::mbLeft ? "left" : b == TMouseButton::mbRight ? "right" : "middle";
    };
    form->OnMouseDown = [&](ui::TObject* sender, TMouseButton button, ui::TShiftState, int x,
                            int y) {
        EXPECT_EQ(sender, form);
        seen.push_back(std::string("down ") + name(button) + " " + std::to_string(x) + "," +
                       std::to_string(y));
    };
    form->OnMouseMove = [&](ui::TObject* sender, ui::TShiftState, int x, int y) {
        EXPECT_EQ(sender, form);
        seen.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    form->OnMouseWheel = [&](ui::TObject* sender, int notches) {
        EXPECT_EQ(sender, form);
        seen.push_back("wheel " + std::to_string(notches));
    };
    form->OnDeactivate = [&](ui::TObject* sender) {
        EXPECT_EQ(sender, form);
        seen.push_back("deactivate");
    };
    form->OnWindowGone = [&](ui::TObject* sender) {
        EXPECT_EQ(sender, form);
        seen.push_back("gone");
    };
    form->Show();
    backend.At(Ms(5), [&] { c.Act(backend, *form); });
    RunUntil(Ms(10));
    EXPECT_EQ(seen, c.Seen);
    EXPECT_EQ(form->Clicks, 0);
    EXPECT_THAT(form->Keys, IsEmpty());
    EXPECT_FALSE(app.Terminated());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EventHandlers,
    ::testing::Values(HandlerCase{"RightPress",
                                  [](HeadlessBackend& b, ui::TForm& f) {
                                      b.Press(f, 3, 4, TMouseButton::mbRight);
                                  },
                                  {"down right 3,4"}},
                      HandlerCase{"MiddlePress",
                                  [](HeadlessBackend& b, ui::TForm& f) {
                                      b.Press(f, 7, 0, TMouseButton::mbMiddle);
                                  },
                                  {"down middle 7,0"}},
                      HandlerCase{"LeftPressAlone",
                                  [](HeadlessBackend& b, ui::TForm& f) { b.Press(f, 1, 2); },
                                  {"down left 1,2"}},
                      HandlerCase{"PointerMoves",
                                  [](HeadlessBackend& b, ui::TForm& f) {
                                      b.MovePointer(f, 5, 2);
                                      b.MovePointer(f, 6, 3);
                                  },
                                  {"move 5,2", "move 6,3"}},
                      HandlerCase{"WheelBothWays",
                                  [](HeadlessBackend& b, ui::TForm& f) {
                                      b.Wheel(f, -2);
                                      b.Wheel(f, 1);
                                  },
                                  {"wheel -2", "wheel 1"}},
                      HandlerCase{"ActivationLost",
                                  [](HeadlessBackend& b, ui::TForm& f) { b.LoseActivation(f); },
                                  {"deactivate"}},
                      HandlerCase{"WindowGone",
                                  [](HeadlessBackend& b, ui::TForm& f) { b.DestroyWindow(f); },
                                  {"gone"}},
                      HandlerCase{"InOrder",
                                  [](HeadlessBackend& b, ui::TForm& f) {
                                      b.MovePointer(f, 1, 1);
                                      b.Wheel(f, 3);
                                      b.LoseActivation(f);
                                      b.DestroyWindow(f);
                                  },
                                  {"move 1,1", "wheel 3", "deactivate", "gone"}}),
    [](const ::testing::TestParamInfo<HandlerCase>& param) {
        return std::string(param.param.Name);
    });

// A form that wants them gets Tab and Shift+Tab as keys, not as moves of the focus.
TEST_F(WindowTest, AFormThatWantsTabsGetsThemAsKeys) {
    TickForm* form = nullptr;
    app.CreateForm(form);
    form->WantTabs = true;
    form->Show();
    backend.At(Ms(5), [&] {
        backend.Key(*form, ui::vkTab);
        backend.Key(*form, ui::vkTab, ui::ssShift);
    });
    RunUntil(Ms(10));
    EXPECT_THAT(form->Keys, ElementsAreArray({TickForm::KeyPress{ui::vkTab, 0},
                                              TickForm::KeyPress{ui::vkTab, ui::ssShift}}));
}

TEST_F(WindowTest, HiddenAndDisabledWindowsGetNoInput) {
    TickForm* main = nullptr;
    TickForm* hidden = nullptr;
    app.CreateForm(main);
    app.CreateForm(hidden);
    main->Show();
    TickForm* dialog = app.NewForm<TickForm>();

    backend.At(Ms(10), [&] {
        backend.Click(*hidden);
        backend.Key(*hidden, 'A');
        backend.CloseRequest(*hidden);
    });
    RunUntil(Ms(15));
    EXPECT_EQ(hidden->Clicks, 0);
    EXPECT_THAT(hidden->Keys, IsEmpty());

    // While the dialog is modal, the main window is disabled: even a close request is dropped.
    backend.At(Ms(20), [&] {
        backend.Click(*main);
        backend.Key(*main, 'A');
        backend.CloseRequest(*main);
        backend.Click(*dialog);
    });
    backend.At(Ms(30), [&] {
        backend.Key(*dialog, 'B');
        backend.CloseRequest(*dialog);
    });
    EXPECT_EQ(dialog->ShowModal(), ui::mrCancel);
    EXPECT_EQ(NowMs(), 30);
    EXPECT_EQ(main->Clicks, 0);
    EXPECT_THAT(main->Keys, IsEmpty());
    EXPECT_EQ(dialog->Clicks, 1);
    EXPECT_THAT(dialog->Keys, ElementsAreArray({TickForm::KeyPress{'B', 0}}));
    RunUntil(Ms(40));
    EXPECT_FALSE(app.Terminated());

    // While a notice is open no window takes input; afterwards the main window does again.
    backend.NoticeAnswerDelay = 50ms;
    backend.At(Ms(50), [&] { backend.Click(*main); });
    backend.At(Ms(60), [&] { backend.Key(*main, 'C'); });
    ui::ShowMessage("Attention");
    EXPECT_EQ(NowMs(), 90);
    EXPECT_EQ(main->Clicks, 0);
    EXPECT_THAT(main->Keys, IsEmpty());
    backend.Click(*main);
    RunUntil(Ms(100));
    EXPECT_EQ(main->Clicks, 1);
}

} // namespace
} // namespace uitest
