// The screen saver's windows on the Win32 backend, run under Wine on a display: the saver's
// rain in a window covering its monitor, as pluie.scr /s shows it. What the user does on that
// window reaches the saver as window events, and the saver's own handlers end the run: the
// window ends nothing by itself, so that one click is one end.

// The system's headers first, then the library's: none of its names may be a macro of
// windows.h.
#include "ui/win32/Win32Internal.h"

#include "saver/SaverRain.h"
#include "tests/win32/RunLoop.h"
#include "ui/Backend.h"
#include "ui/Forms.h"
#include "ui/Timer.h"
#include "ui/win32/Win32Backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// Keeps what the backend hands over, without dispatching it.
class Recorder final : public ui::EventSink {
public:
    void PostEvent(ui::WindowEvent event) override { events.push_back(std::move(event)); }
    std::vector<ui::WindowEvent> events;
};

// Where the next CoveringRain's window goes.
ui::WindowPlace covering;

// The saver's rain, its window placed where `covering` says before the window is made.
class CoveringRain final : public saver::TSaverRain {
public:
    explicit CoveringRain(ui::TApplication& app) : saver::TSaverRain(app) { Placement = covering; }
};

class SaverWindowsTest : public ::testing::Test {
protected:
    ui::win32::Win32Backend win32;
    std::ostringstream messages;
    saver::SaverBackend backend{win32, messages};
    ui::TApplication app{backend, "C:\\bin\\pluie.scr"};
    // Keeps every wait of the loop short, so that a test whose input never comes fails at its
    // limit instead of waiting for ever.
    ui::TTimer heartbeat{app, "Heartbeat"};

    SaverWindowsTest() {
        saver::ClearStopRequest();
        heartbeat.SetInterval(20);
        heartbeat.SetOnTimer([](ui::TObject*) {});
    }
    ~SaverWindowsTest() override { saver::ClearStopRequest(); }

    // The saver's rain, its window covering the primary monitor and taking the keyboard, with
    // the rules of a full-screen run, as the first monitor's run of pluie.scr /s has it; shown, its
    // first ticks drawn.
    saver::TSaverRain* StartRain() {
        covering = ui::WindowPlace::Covering(win32.Monitors().front(), true);
        app.Initialize();
        CoveringRain* rain = nullptr;
        app.CreateForm(rain);
        rain->SetPresetGrid({40, 30});
        rain->SpinCount = 0;
        rain->SetEndRules(saver::EndRules::Of(saver::RunWindow::FullScreen));
        rain->Show();
        Settle();
        return rain;
    }

    // The visible form window of this thread (the rain's).
    static HWND RainWindow() {
        HWND found = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND hwnd, LPARAM data) -> BOOL {
                wchar_t cls[32] = {};
                GetClassNameW(hwnd, cls, 32);
                if (wcscmp(cls, ui::win32::kFormClass) == 0 && IsWindowVisible(hwnd)) {
                    *reinterpret_cast<HWND*>(data) = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // Hands the system's messages to `sink` until `done` holds or `seconds` have passed.
    bool PollUntil(ui::EventSink& sink, const std::function<bool()>& done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            win32.Wait(win32.GetClock().Now() + std::chrono::milliseconds(20), sink);
        }
        return true;
    }
    // Runs the library's loop until `done` holds or `seconds` have passed.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        return testsupport::RunUntil(app, done, seconds);
    }
    void Settle(double seconds = 0.3) {
        RunUntil([] { return false; }, seconds);
    }
};

int Count(const std::vector<ui::WindowEvent>& events, ui::WindowEvent::Kind kind) {
    int n = 0;
    for (const ui::WindowEvent& e : events) {
        n += e.kind == kind ? 1 : 0;
    }
    return n;
}

// One click on the full-screen rain: the window hands its press and its release to the
// library and ends nothing itself; the saver's handlers, given them, end the run. A window
// that requests the end by itself ends the run a second time for the one click.
TEST_F(SaverWindowsTest, AClickOnTheFullScreenRainEndsTheRunOnceThroughTheSaversHandlers) {
    StartRain();
    HWND hwnd = RainWindow();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_FALSE(app.Terminated());
    ASSERT_FALSE(saver::StopRequested());

    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
    Recorder seen;
    ASSERT_TRUE(
        PollUntil(seen, [&] { return Count(seen.events, ui::WindowEvent::Kind::MouseUp) > 0; }));
    EXPECT_FALSE(saver::StopRequested())
        << "the window ended the run by itself, beside the saver's handler of the click";
    EXPECT_EQ(Count(seen.events, ui::WindowEvent::Kind::MouseDown), 1);
    EXPECT_EQ(Count(seen.events, ui::WindowEvent::Kind::MouseUp), 1);

    // The click given to the library: the saver's handlers end the run.
    for (ui::WindowEvent& e : seen.events) {
        app.PostEvent(std::move(e));
    }
    EXPECT_TRUE(RunUntil([&] { return app.Terminated() || saver::StopRequested(); }))
        << "the click did not end the run";
}

// Each input on a covering window comes to the library as its event, and none ends the run by
// itself: the saver's rules decide (saver/SaverRain.h).
TEST_F(SaverWindowsTest, EveryInputOnACoveringWindowReachesTheLibraryAsItsEvent) {
    StartRain();
    HWND hwnd = RainWindow();
    ASSERT_NE(hwnd, nullptr);
    struct Case {
        const char* Name;
        UINT Message;
        WPARAM WParam;
        ui::WindowEvent::Kind Kind;
    };
    const Case cases[] = {
        {"a key", WM_KEYDOWN, 'A', ui::WindowEvent::Kind::KeyDown},
        {"the left button", WM_LBUTTONDOWN, MK_LBUTTON, ui::WindowEvent::Kind::MouseDown},
        {"the right button", WM_RBUTTONDOWN, MK_RBUTTON, ui::WindowEvent::Kind::MouseDown},
        {"the middle button", WM_MBUTTONDOWN, MK_MBUTTON, ui::WindowEvent::Kind::MouseDown},
        {"a side button", WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1),
         ui::WindowEvent::Kind::MouseDown},
        {"the wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
         ui::WindowEvent::Kind::Wheel},
        {"a move of the pointer", WM_MOUSEMOVE, 0, ui::WindowEvent::Kind::PointerMoved},
    };
    for (const Case& c : cases) {
        Recorder seen;
        // Not where the pointer rests, so that the move is one.
        PostMessageW(hwnd, c.Message, c.WParam, MAKELPARAM(211, 97));
        EXPECT_TRUE(PollUntil(
            seen, [&] { return Count(seen.events, c.Kind) > 0; }, 5))
            << c.Name << " did not come as its event";
        EXPECT_FALSE(saver::StopRequested()) << c.Name << " ended the run by itself";
        if (c.Message == WM_MOUSEWHEEL) {
            for (const ui::WindowEvent& e : seen.events) {
                if (e.kind == ui::WindowEvent::Kind::Wheel) {
                    EXPECT_EQ(e.Value, -1) << "one notch towards the user";
                }
            }
        }
        for (ui::WindowEvent& e : seen.events) {
            if (e.kind == ui::WindowEvent::Kind::MouseDown) {
                PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(211, 97)); // lets the mouse go
            }
        }
    }
}

// A form with no controls, as the rain's window is.
class Plain final : public ui::TForm {
public:
    explicit Plain(ui::TApplication& app) : ui::TForm(app, "Plain") {
        Caption = "Plain";
        BorderStyle = ui::TBorderStyle::bsNone;
        ClientWidth = 200;
        ClientHeight = 120;
    }
};

// Over a covering window, the one that takes the keyboard or another, the pointer is hidden;
// over a window of the program's own it is the arrow.
TEST_F(SaverWindowsTest, CoveringWindowsHideThePointerAndTheProgramsOwnKeepsIt) {
    const ui::Monitor primary = win32.Monitors().front();
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    struct Case {
        const char* Name;
        ui::WindowPlace Place;
        HCURSOR Expected;
    };
    const Case cases[] = {
        {"the covering window that takes the keyboard", ui::WindowPlace::Covering(primary, true),
         nullptr},
        {"a covering window that does not", ui::WindowPlace::Covering(primary, false), nullptr},
        {"the program's own window", ui::WindowPlace::Own(), arrow},
    };
    for (const Case& c : cases) {
        Plain* form = app.NewForm<Plain>();
        form->Placement = c.Place;
        form->Show();
        Settle();
        HWND hwnd = RainWindow();
        ASSERT_NE(hwnd, nullptr) << c.Name;
        SetCursor(c.Expected == nullptr ? arrow : nullptr);
        // What the system asks a window when the pointer moves over its client area.
        SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), c.Expected) << c.Name;
        app.FreeForm(form);
        Settle();
    }
}

} // namespace
