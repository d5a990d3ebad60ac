// The Win32 backend, run under Wine on a display: how a form and its controls are mirrored as
// system windows, how the user's actions on them (typing, an arrow of the up-down control, a
// radio button, a button) come back as the library's input, the keyboard and the tab order of
// a dialog, pixels pushed onto a window, and notices that leave the library's loop running
// (the rain's 1 ms timer ticks under them).

// The system's headers first, then every header of the library: none of the library's names
// may be one of the macros that windows.h defines.
#include "ui/win32/Win32Internal.h"

#include "tests/win32/RunLoop.h"
#include "ui/Backend.h"
#include "ui/Classes.h"
#include "ui/Clock.h"
#include "ui/Controls.h"
#include "ui/Exceptions.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/Locale.h"
#include "ui/Timer.h"
#include "ui/Utf8.h"
#include "ui/win32/Win32Backend.h"

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

HWND H(void* handle) {
    return static_cast<HWND>(handle);
}

std::string TextOf(HWND hwnd) {
    wchar_t buffer[256] = {};
    GetWindowTextW(hwnd, buffer, 256);
    return ui::win32::Utf8(buffer);
}

// A dialog with the controls of the settings dialog, in the same places.
class Dialog final : public ui::TForm {
public:
    explicit Dialog(ui::TApplication& app)
        : ui::TForm(app, "Dialog"), Label(*this, "Label"), Count(*this, "Count"),
          Button(*this, "Button"), Speed(*this, "Speed"), Arrows(*this, "Arrows"),
          Group(*this, "Group") {
        Caption = "Réglages";
        BorderStyle = ui::TBorderStyle::bsSingle;
        BorderIcons = false;
        ClientWidth = 274;
        ClientHeight = 271;
        Place(Label, 8, 8, 185, 48);
        Label.Caption = "Vous avez environ:";
        Label.WordWrap = true;
        Place(Count, 216, 20, 49, 37);
        Count.SetText("120");
        Count.Color = ui::clYellow;
        Count.TabOrder = 3;
        Place(Button, 8, 236, 257, 25);
        Button.Caption = "     Fermer la fenêtre";
        Button.OnClick = [this](ui::TObject*) { ++Clicks; };
        Place(Speed, 208, 92, 41, 24);
        Speed.SetText("0");
        Speed.MaxLength = 4;
        Speed.TabOrder = 0;
        Speed.OnChange = [this](ui::TObject*) { ++Changes; };
        Place(Arrows, 249, 92, 16, 24);
        Arrows.SetAssociate(&Speed);
        Arrows.Min = 0;
        Arrows.Max = 1000;
        Arrows.TabOrder = 1;
        Place(Group, 8, 125, 257, 105);
        Group.Caption = "Résolutions Moniteurs";
        Group.Columns = 2;
        Group.Items = {"800X600",  "1024X768",  "1152X864",  "1280X768",
                       "1280X960", "1280X1024", "1600X1200", "1680X1050"};
        Group.TabOrder = 2;
    }
    static void Place(ui::TControl& c, int left, int top, int width, int height) {
        c.Left = left;
        c.Top = top;
        c.Width = width;
        c.Height = height;
    }
    ui::TLabel Label;
    ui::TEdit Count;
    ui::TSpeedButton Button;
    ui::TEdit Speed;
    ui::TUpDown Arrows;
    ui::TRadioGroup Group;
    int Changes = 0;
    int Clicks = 0;
};

// A borderless black window like the rain's.
class Black final : public ui::TForm {
public:
    explicit Black(ui::TApplication& app) : ui::TForm(app, "Black") {
        Caption = "Black";
        BorderStyle = ui::TBorderStyle::bsNone;
        Color = ui::clBlack;
        ClientWidth = 200;
        ClientHeight = 120;
    }
};

class Win32BackendTest : public ::testing::Test {
protected:
    ui::win32::Win32Backend backend;
    ui::TApplication app{backend, "C:\\bin\\pluie.exe"};
    // Keeps every wait of the loop short, so that a test whose input never comes fails at its
    // limit instead of waiting for ever.
    ui::TTimer heartbeat{app, "Heartbeat"};

    Win32BackendTest() {
        heartbeat.SetInterval(20);
        heartbeat.SetOnTimer([](ui::TObject*) {});
    }

    ui::win32::Win32Window& Native(ui::TForm& form) {
        return static_cast<ui::win32::Win32Window&>(*form.Native());
    }
    // Runs the library's loop until `done` holds or `seconds` have passed.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        return testsupport::RunUntil(app, done, seconds);
    }
    // Runs the loop for a while (lets the system deliver what was posted).
    void Settle(double seconds = 0.2) {
        RunUntil([] { return false; }, seconds);
    }
};

TEST_F(Win32BackendTest, ControlsAreSystemWindowsAtTheirPlacesWithTheLibrarysTexts) {
    Dialog* dialog = app.NewForm<Dialog>();
    dialog->Show();
    ui::win32::Win32Window& native = Native(*dialog);
    struct Case {
        ui::TControl* Control;
        const wchar_t* Class;
        std::string Text;
    };
    const std::vector<Case> cases = {
        {&dialog->Label, L"Static", "Vous avez environ:"},
        {&dialog->Count, L"Edit", "120"},
        {&dialog->Speed, L"Edit", "0"},
        {&dialog->Arrows, UPDOWN_CLASSW, ""},
        {&dialog->Group, L"Button", "Résolutions Moniteurs"},
        {&dialog->Button, L"Button", "     Fermer la fenêtre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control->Name);
        HWND hwnd = H(native.ControlHandle(*c.Control));
        ASSERT_NE(hwnd, nullptr);
        wchar_t cls[64] = {};
        GetClassNameW(hwnd, cls, 64);
        EXPECT_EQ(_wcsicmp(cls, c.Class), 0);
        EXPECT_EQ(TextOf(hwnd), c.Text);
        RECT r{};
        GetWindowRect(hwnd, &r);
        MapWindowPoints(HWND_DESKTOP, H(native.Handle()), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, c.Control->Left);
        EXPECT_EQ(r.top, c.Control->Top);
        EXPECT_EQ(r.right - r.left, c.Control->Width);
        EXPECT_EQ(r.bottom - r.top, c.Control->Height);
    }
    RECT client{};
    GetClientRect(H(native.Handle()), &client);
    EXPECT_EQ(client.right, 274);
    EXPECT_EQ(client.bottom, 271);
    EXPECT_EQ(TextOf(H(native.Handle())), "Réglages");
    // No system menu: no close, minimize or maximize box.
    EXPECT_EQ(GetWindowLongPtrW(H(native.Handle()), GWL_STYLE) & WS_SYSMENU, 0);

    // The radio buttons: two columns filled column by column, inside the group's frame.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        HWND radio = H(native.RadioHandle(dialog->Group, i));
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(TextOf(radio), dialog->Group.Items[static_cast<std::size_t>(i)]);
        RECT r{};
        GetWindowRect(radio, &r);
        MapWindowPoints(HWND_DESKTOP, H(native.Handle()), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left < 8 + 257 / 2, i < 4);
        EXPECT_GT(r.top, 125 + 8);
        EXPECT_LE(r.bottom, 125 + 105);
    }
}

TEST_F(Win32BackendTest, LibraryChangesReachTheControlsWithoutComingBackAsInput) {
    Dialog* dialog = app.NewForm<Dialog>();
    dialog->Show();
    ui::win32::Win32Window& native = Native(*dialog);
    const int changes = dialog->Changes;
    dialog->Speed.SetText("42");
    dialog->Group.SetItemIndex(5);
    Settle();
    EXPECT_EQ(TextOf(H(native.ControlHandle(dialog->Speed))), "42");
    EXPECT_EQ(dialog->Changes, changes + 1); // the library's own change, once
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(SendMessageW(H(native.RadioHandle(dialog->Group, i)), BM_GETCHECK, 0, 0),
                  i == 5 ? BST_CHECKED : BST_UNCHECKED);
    }
    EXPECT_EQ(dialog->Group.ItemIndex(), 5);
}

TEST_F(Win32BackendTest, UserActionsOnTheControlsReachTheLibrary) {
    Dialog* dialog = app.NewForm<Dialog>();
    dialog->Show();
    ui::win32::Win32Window& native = Native(*dialog);
    Settle();

    // Typing into the speed box: the box's new text is the library's.
    HWND speed = H(native.ControlHandle(dialog->Speed));
    SendMessageW(speed, EM_SETSEL, 0, -1);
    SendMessageW(speed, WM_CHAR, L'7', 0);
    ASSERT_TRUE(RunUntil([&] { return dialog->Speed.Text() == "7"; }));

    // The up arrow of the up-down control steps the library's position, which writes the box.
    HWND arrows = H(native.ControlHandle(dialog->Arrows));
    PostMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
    PostMessageW(arrows, WM_LBUTTONUP, 0, MAKELPARAM(8, 3));
    ASSERT_TRUE(RunUntil([&] { return dialog->Speed.Text() == "8"; }));
    EXPECT_EQ(TextOf(speed), "8");
    // The down arrow, twice.
    for (int i = 0; i < 2; ++i) {
        PostMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 20));
        PostMessageW(arrows, WM_LBUTTONUP, 0, MAKELPARAM(8, 20));
    }
    ASSERT_TRUE(RunUntil([&] { return dialog->Speed.Text() == "6"; }));

    // A radio button chosen, a button pressed.
    SendMessageW(H(native.RadioHandle(dialog->Group, 2)), BM_CLICK, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return dialog->Group.ItemIndex() == 2; }));
    SendMessageW(H(native.ControlHandle(dialog->Button)), BM_CLICK, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return dialog->Clicks == 1; }));
}

TEST_F(Win32BackendTest, DialogHasTheKeyboardInItsFirstBoxAndTabFollowsTheTabOrder) {
    Dialog* dialog = app.NewForm<Dialog>();
    dialog->Show();
    ui::win32::Win32Window& native = Native(*dialog);
    Settle();
    HWND form = H(native.Handle());
    HWND speed = H(native.ControlHandle(dialog->Speed));
    EXPECT_EQ(GetFocus(), speed);
    DWORD from = 0, to = 0;
    SendMessageW(speed, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 1u); // "0" selected whole

    // The dialog manager moves the focus through the tab stops in the windows' order. A radio
    // button is a stop only while it is checked (the system's rule): with none checked, Tab
    // goes from the speed box to the countdown box; with one, through it between them.
    const auto stops = [&] {
        std::vector<HWND> found;
        for (HWND child = GetWindow(form, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0) {
                found.push_back(child);
            }
        }
        return found;
    };
    HWND count = H(native.ControlHandle(dialog->Count));
    EXPECT_THAT(stops(), ::testing::ElementsAre(speed, count));
    dialog->Group.SetItemIndex(2);
    EXPECT_THAT(stops(),
                ::testing::ElementsAre(speed, H(native.RadioHandle(dialog->Group, 2)), count));
    // Tab from the last stop comes round to the first.
    EXPECT_EQ(GetNextDlgTabItem(form, H(native.ControlHandle(dialog->Count)), FALSE), speed);
}

TEST_F(Win32BackendTest, ArrowKeysInTheBuddyBoxStepTheLibrarysPosition) {
    Dialog* dialog = app.NewForm<Dialog>();
    dialog->Show();
    ui::win32::Win32Window& native = Native(*dialog);
    Settle();
    HWND speed = H(native.ControlHandle(dialog->Speed));
    SetFocus(speed);
    PostMessageW(speed, WM_KEYDOWN, VK_UP, 1);
    PostMessageW(speed, WM_KEYUP, VK_UP, 0xC0000001);
    ASSERT_TRUE(RunUntil([&] { return dialog->Speed.Text() == "1"; }));
    PostMessageW(speed, WM_KEYDOWN, VK_DOWN, 1);
    ASSERT_TRUE(RunUntil([&] { return dialog->Speed.Text() == "0"; }));
}

// Pixels pushed onto the window, read back from the window: inside the drawn rectangle and
// around it.
TEST_F(Win32BackendTest, DrawnPixelsAreOnTheWindowAtOnce) {
    Black* form = app.NewForm<Black>();
    form->Show();
    Settle();
    HWND hwnd = H(Native(*form).Handle());
    struct Case {
        ui::TRect Area;
        ui::TPixel Colour;
    };
    const std::vector<Case> cases = {
        {{0, 0, 17, 17}, ui::Rgb(240, 250, 212)},
        {{40, 17, 57, 34}, ui::Rgb(161, 255, 198)},
        {{183, 103, 200, 120}, ui::Rgb(247, 154, 153)},
    };
    for (const Case& c : cases) {
        form->Canvas().FillRect(c.Area, c.Colour);
    }
    form->FlushPixels();
    HDC dc = GetDC(hwnd);
    for (const Case& c : cases) {
        const COLORREF want = RGB(ui::RedOf(c.Colour), ui::GreenOf(c.Colour), ui::BlueOf(c.Colour));
        EXPECT_EQ(GetPixel(dc, c.Area.Left, c.Area.Top), want);
        EXPECT_EQ(GetPixel(dc, c.Area.Right - 1, c.Area.Bottom - 1), want);
        if (c.Area.Left > 0) {
            EXPECT_EQ(GetPixel(dc, c.Area.Left - 1, c.Area.Top), RGB(0, 0, 0));
        }
        if (c.Area.Right < 200) {
            EXPECT_EQ(GetPixel(dc, c.Area.Right, c.Area.Top), RGB(0, 0, 0));
        }
        if (c.Area.Bottom < 120) {
            EXPECT_EQ(GetPixel(dc, c.Area.Left, c.Area.Bottom), RGB(0, 0, 0));
        }
    }
    ReleaseDC(hwnd, dc);
}

TEST_F(Win32BackendTest, KeysAndClicksOnAWindowWithoutControlsReachIt) {
    Black* form = app.NewForm<Black>();
    std::vector<std::uint16_t> keys;
    int clicks = 0;
    form->OnKeyDown = [&](ui::TObject*, std::uint16_t& key, ui::TShiftState) {
        keys.push_back(key);
    };
    form->OnClick = [&](ui::TObject*) { ++clicks; };
    form->Show();
    Settle();
    HWND hwnd = H(Native(*form).Handle());
    // Tab reaches no key handler (the library takes it for the focus); the others do.
    for (WPARAM key : {WPARAM{VK_TAB}, WPARAM{'X'}, WPARAM{VK_F4}}) {
        PostMessageW(hwnd, WM_KEYDOWN, key, 1);
    }
    PostMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    PostMessageW(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(6, 5));
    ASSERT_TRUE(RunUntil([&] { return clicks == 1 && keys.size() == 2; }));
    EXPECT_THAT(keys, ::testing::ElementsAre(std::uint16_t{'X'}, std::uint16_t{VK_F4}));
}

// A click is the left button's press and its release within the client area: the press
// alone, or a release after the pointer left the window, clicks nothing.
TEST_F(Win32BackendTest, OnlyALeftPressAndItsReleaseOnTheWindowClickIt) {
    Black* form = app.NewForm<Black>();
    int clicks = 0;
    form->OnClick = [&](ui::TObject*) { ++clicks; };
    form->Show();
    Settle();
    HWND hwnd = H(Native(*form).Handle());
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    Settle();
    EXPECT_EQ(clicks, 0) << "the press alone clicked";
    EXPECT_EQ(GetCapture(), hwnd) << "the window did not keep the mouse for the release";
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(31, 41));
    ASSERT_TRUE(RunUntil([&] { return clicks == 1; }));
    EXPECT_EQ(GetCapture(), nullptr);
    // Released left of the window: the captured release has a negative x.
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-5), 40));
    Settle();
    EXPECT_EQ(clicks, 1) << "a release off the window clicked";
}

// A notice or error box as the system's message boxes look, and the library's 1 ms timer
// ticking all the time it is up.
struct NoticeCase {
    ui::MessageIcon Icon;
    bool HasIcon;
};

class NoticeTest : public Win32BackendTest, public ::testing::WithParamInterface<NoticeCase> {};

BOOL CALLBACK CountIcons(HWND child, LPARAM count) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (_wcsicmp(cls, L"Static") == 0 && (GetWindowLongPtrW(child, GWL_STYLE) & SS_ICON) != 0) {
        ++*reinterpret_cast<int*>(count);
    }
    return TRUE;
}

TEST_P(NoticeTest, TimersTickUnderANoticeUntilItsOkIsPressed) {
    Black* form = app.NewForm<Black>();
    form->Show();
    ui::TTimer rain(app, "Rain");
    int ticks = 0;
    int ticksAtAnswer = -1;
    HWND box = nullptr;
    rain.SetInterval(1);
    rain.SetOnTimer([&](ui::TObject*) {
        ++ticks;
        if (box == nullptr) {
            box = FindWindowW(L"PluieNotice", nullptr);
        }
    });
    // OK is pressed once the rain's timer has ticked 20 times under the box: a loop that stood
    // still under it would never get there (how many ticks come in a given time is the timer's
    // and the machine's; bench/windows.sh measures it).
    ui::TTimer answer(app, "Answer");
    answer.SetInterval(5);
    answer.SetOnTimer([&](ui::TObject*) {
        if (box == nullptr || ticks < 20) {
            return;
        }
        answer.SetEnabled(false);
        ticksAtAnswer = ticks;
        // Still waiting for OK: the box is there and the main window disabled under it.
        EXPECT_NE(FindWindowW(L"PluieNotice", nullptr), nullptr);
        EXPECT_FALSE(IsWindowEnabled(H(Native(*form).Handle())));
        HWND ok = FindWindowExW(FindWindowW(L"PluieNotice", nullptr), nullptr, L"Button", L"OK");
        EXPECT_NE(ok, nullptr);
        PostMessageW(ok, BM_CLICK, 0, 0);
    });
    app.ShowNotice("Il vous manque le fichier Ecran.txt.", GetParam().Icon);

    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(IsWindow(box)); // gone once answered
    EXPECT_TRUE(IsWindowEnabled(H(Native(*form).Handle())));
    EXPECT_GE(ticksAtAnswer, 20);
}

TEST_P(NoticeTest, NoticeShowsTheTextTheTitleAndTheIconAsked) {
    HWND box = nullptr;
    std::string text, caption;
    int icons = -1;
    ui::TTimer answer(app, "Answer");
    answer.SetInterval(100);
    answer.SetOnTimer([&](ui::TObject*) {
        answer.SetEnabled(false);
        box = FindWindowW(L"PluieNotice", nullptr);
        caption = TextOf(box);
        icons = 0;
        EnumChildWindows(box, CountIcons, reinterpret_cast<LPARAM>(&icons));
        HWND label = FindWindowExW(box, nullptr, L"Static", nullptr);
        while (label != nullptr && (GetWindowLongPtrW(label, GWL_STYLE) & SS_ICON) != 0) {
            label = FindWindowExW(box, label, L"Static", nullptr);
        }
        text = TextOf(label);
        PostMessageW(box, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(FindWindowExW(box, nullptr, L"Button", L"OK"), WM_KEYDOWN, VK_RETURN, 1);
    });
    app.ShowNotice("Il manque le fichier Ecran.txt ou il est vide!..", GetParam().Icon);
    EXPECT_EQ(caption, "pluie");
    EXPECT_EQ(text, "Il manque le fichier Ecran.txt ou il est vide!..");
    EXPECT_EQ(icons, GetParam().HasIcon ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, NoticeTest,
                         ::testing::Values(NoticeCase{ui::MessageIcon::None, false},
                                           NoticeCase{ui::MessageIcon::Stop, true}));

} // namespace
