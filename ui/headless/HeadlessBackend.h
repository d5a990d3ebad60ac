#pragma once
// A backend without a display, for tests and previews: a virtual clock that only waits move,
// windows whose screen pixels live in memory, and input and answers to notices scripted at
// virtual instants. Everything is deterministic, so a test can run minutes of a program in a
// fraction of a second and check what a user would have seen.

#include "ui/Backend.h"
#include "ui/Graphics.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui {
class TEdit;
}

namespace ui::headless {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(TSize screen = {1024, 768},
                             std::uint32_t startSeconds = 1'750'000'000u);
    ~HeadlessBackend() override;

    // ---- Backend
    Clock& GetClock() override { return clock_; }
    const TFormatSettings& FormatSettings() const override { return Locale; }
    ShowState LauncherShowState() const override { return Launcher; }
    bool CanArmTimer() override { return !RefuseTimers; }
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    std::unique_ptr<NativeNotice> OpenNotice(const NoticeRequest& request) override;
    void Poll(EventSink& sink) override;
    void Wait(std::optional<Instant> deadline, EventSink& sink) override;
    void HandlerFinished() override;
    // MonitorList when set, else one primary monitor of the screen's size at (0, 0), scale 1.
    std::vector<Monitor> Monitors() override;

    // ---- Settings of the run
    VirtualClock& Virtual() { return clock_; }
    TFormatSettings Locale;
    ShowState Launcher = ShowState::Normal;
    bool RefuseTimers = false;
    // The monitors the run sees, any number, sizes and scales (the primary one first).
    std::vector<Monitor> MonitorList;
    // The size of a window given (WindowPlace::Given) when it is made; its owner may resize it
    // afterwards (ResizeGivenWindow).
    TSize GivenWindowSize{300, 200};
    // Virtual time that every dispatched handler costs (0: handlers take no time).
    Duration HandlerCost{0};
    // Notices are answered with OK this long after they open, unless AutoAnswer is off.
    bool AutoAnswer = true;
    Duration NoticeAnswerDelay = std::chrono::milliseconds(1500);
    // One refresh of the screen that every window is on.
    Duration FramePeriod = DefaultFramePeriod;
    // A run whose loop would wait for ever, or that goes past this virtual time, fails: the
    // backend throws a BackendFailure that names the cause, and throws it again at every later
    // call, so that a run that swallows it cannot go on (a test that hangs fails with why).
    Instant Limit = std::chrono::minutes(20);
    const std::optional<std::string>& Failure() const { return failure_; }

    // ---- Script: the action runs once virtual time reaches `when`, between two handlers.
    void At(Instant when, std::function<void()> action);
    std::size_t PendingActions() const { return actions_.size(); }

    // Input, posted when called (from an action, or before the run).
    // A press and a release of the button at the same place.
    void Click(TForm& form, int x = 1, int y = 1, TMouseButton button = TMouseButton::mbLeft);
    void Press(TForm& form, int x, int y, TMouseButton button = TMouseButton::mbLeft);
    // The release goes to the window that had the press, wherever the pointer is.
    void Release(TForm& form, int x, int y, TMouseButton button = TMouseButton::mbLeft);
    void Key(TForm& form, std::uint16_t key, TShiftState shift = 0);
    void CloseRequest(TForm& form);
    // The pointer moved to (x, y) of the client area.
    void MovePointer(TForm& form, int x, int y);
    // The wheel turned by `notches` (+ away from the user).
    void Wheel(TForm& form, int notches);
    // Another program's window took the activation.
    void LoseActivation(TForm& form);
    // The form's window is destroyed by someone else (a given window by its owner, any window
    // with its display): the screen no longer shows what is pushed to it.
    void DestroyWindow(TForm& form);
    // The owner of the form's given window resizes it: the client size the window reports.
    void ResizeGivenWindow(TForm& form, TSize size);
    // A click on a button, a radio item (value), an arrow (value), or into an edit box.
    void ClickControl(TControl& control, int value = 0);
    // Types the characters one by one at the end of the box's text, or over it when it is
    // wholly selected (as the box with the keyboard is when its window appears).
    void Type(TEdit& edit, const std::string& text);
    // Replaces the box's whole text, as a paste over a selection would.
    void ReplaceText(TEdit& edit, const std::string& text);
    void KeyIn(TControl& control, std::uint16_t key, TShiftState shift = 0);
    // Answers the open notice (the newest) with OK now.
    void AnswerNotice();
    // Another window that covered `area` of the form's client area went away: until the
    // library paints the area again, the screen there holds what that window left (white).
    void Expose(TForm& form, const TRect& area);
    static constexpr TPixel LeftByCoveringWindow = Rgb(0xFF, 0xFF, 0xFF);

    // ---- What the user saw
    struct Notice {
        std::string Text, Caption;
        MessageIcon Icon = MessageIcon::None;
        Instant Opened{0};
        std::optional<Instant> Answered;
    };
    std::vector<Notice> Notices;

    struct Window {
        TForm* Form = nullptr; // null once the window is destroyed
        std::string Caption;
        bool Visible = false;
        bool Enabled = true;
        bool Destroyed = false; // the form let go of its window
        bool Gone = false;      // destroyed by someone else (DestroyWindow)
        WindowPlace Place;      // where the form asked for it
        // The client size of a Given window (as its owner made it) and of a Covering one (the
        // monitor's area divided by its scale, rounded up); an Own window's follows the form.
        TSize Size;
        ShowState State = ShowState::Normal;
        TBitmap Screen; // what is on screen while visible
        int Shows = 0;
        long long PixelPushes = 0;      // rectangles pushed
        std::vector<Instant> PushTimes; // the instants at which pixels were pushed, each once
    };
    // Every native window ever created, in creation order.
    const std::deque<Window>& Windows() const { return windows_; }
    const Window* Find(const TForm& form) const;
    // "show <caption>", "hide <caption>", "notice <text>", "ok <text>", in order.
    std::vector<std::string> Log;
    TSize ScreenSize() const { return screen_; }

private:
    class Native;
    class NoticeHandle;
    struct Action {
        Instant When;
        std::uint64_t Order;
        std::function<void()> Run;
    };
    // A character typed at the end of a box: the edit it makes is known only when it is
    // delivered, after the characters typed before it have changed the box's text.
    struct TypedCharacter {
        TForm* Form; // compared only: the box is reached once its window is known to be there
        TEdit* Edit;
        std::string Character;
    };
    using PendingEvents = std::variant<WindowEvent, TypedCharacter>;
    void Post(PendingEvents input);
    void RunDueActions();
    [[noreturn]] void Fail(const std::string& cause);
    void ThrowIfFailed() const;
    std::optional<Instant> NextEvent() const;

    VirtualClock clock_;
    TSize screen_;
    std::deque<Window> windows_;
    std::vector<Action> actions_;
    std::uint64_t next_order_ = 0;
    std::deque<PendingEvents> pending_;
    std::optional<std::size_t> open_notice_;
    std::optional<std::string> failure_;
};

} // namespace ui::headless
