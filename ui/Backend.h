#pragma once
// The small interface between the class library and a windowing system. Three
// implementations: ui/headless (virtual clock, pixels in memory, scripted input), ui/qt (the
// Linux desktop) and ui/win32 (Windows); ui/Forwarding.h is the base of a wrapper around one.
//
// The library keeps all state (texts, positions, pixels); a backend mirrors it on screen and
// reports what the user does, and what the system asks to be painted again, as InputEvents.
// Only the library's loops call into a backend, always on the one GUI thread.

#include "ui/Classes.h"
#include "ui/Clock.h"
#include "ui/Graphics.h"
#include "ui/Locale.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class TForm;
class TControl;

struct TSize {
    int Width = 0, Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

enum class ShowState { Normal, Maximized, Minimized };

// The backend cannot go on: the run must end (a headless run whose loop would wait for ever,
// or that went past its virtual time limit). It is not an error of the program, so the library
// never shows it in its error box: it passes through every handler and loop to the caller of
// the run, which sees its cause.
class BackendFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Something the user did, addressed to a window or one of its controls. Backends make them
// with the factory of their kind, which fills the fields that kind uses and no other.
struct InputEvent {
    enum class Kind {
        MouseClick,   // a whole click on the window's client area: Button, X, Y
        MouseDown,    // a mouse button pressed on the window's client area: Button, X, Y
        MouseUp,      // a mouse button released: Button, X, Y (client coordinates, maybe outside)
        KeyDown,      // Key, Shift; Control set when a control had the focus
        CloseRequest, // the system asks the window to close
        ControlClick, // a button pressed, a radio item chosen (Value), an arrow stepped (Value)
                      // or a click into an edit box (which then has the keyboard, no selection)
        TextEdited,   // the user changed an edit box: Text is its whole new text. A native box
                      // selects its whole text when it gets the keyboard from Tab, Shift+Tab
                      // or its window appearing, not from a click, so that typing replaces it
        Expose,       // the system asks for Area of the client area to be painted again (a
                      // window that covered it went away): the library decides what it shows
    };
    Kind kind = Kind::MouseClick;
    TForm* Form = nullptr;
    TControl* Control = nullptr;
    TMouseButton Button = TMouseButton::mbLeft;
    int X = 0, Y = 0;
    std::uint16_t Key = 0;
    TShiftState Shift = 0;
    int Value = 0;
    std::string Text;
    TRect Area;

    // A click is a press and a release of the left button: a backend that sees both reports
    // them as MouseDown, then MouseUp (sent to the window that had the press, wherever the
    // pointer is then); the window's OnClick fires at the release when the press was on its
    // client area and the release is within it. A press alone clicks nothing. MouseClick is
    // for a backend that learns only of whole clicks.
    static InputEvent MouseClick(TForm& form, TMouseButton button, int x, int y);
    static InputEvent MouseDown(TForm& form, TMouseButton button, int x, int y);
    static InputEvent MouseUp(TForm& form, TMouseButton button, int x, int y);
    static InputEvent KeyDown(TForm& form, std::uint16_t key, TShiftState shift);
    // A key pressed while `control` had the focus.
    static InputEvent KeyDown(TControl& control, std::uint16_t key, TShiftState shift);
    static InputEvent CloseRequest(TForm& form);
    // `value`: the radio item chosen, the arrow's direction (+1 up, -1 down); 0 for a button.
    static InputEvent ControlClick(TControl& control, int value = 0);
    static InputEvent TextEdited(TControl& edit, std::string text);
    // A backend shows what the surface holds in the area meanwhile; the library then paints
    // the area with the form's colour and pushes it. It is not the user's doing: it is painted
    // under a notice and on a disabled window too, and runs no handler.
    static InputEvent Expose(TForm& form, const TRect& area);
};

// How long a display shows one picture when the backend cannot tell: a 60 Hz screen.
inline constexpr Duration DefaultFramePeriod = std::chrono::nanoseconds(1'000'000'000 / 60);

class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void PostInput(InputEvent event) = 0;
};

// The input that a backend's native callbacks have seen, kept until the library's next Poll or
// Wait: a callback only queues, so that no handler runs inside the system's own dispatch.
class PendingInput {
public:
    void Add(InputEvent event) { events_.push_back(std::move(event)); }
    bool Empty() const { return events_.empty(); }
    // Hands everything kept to the sink, in the order it came. Input added meanwhile (a sink
    // may run the system's dispatch) waits for the next call.
    void Deliver(InputSink& sink) {
        std::vector<InputEvent> events;
        events.swap(events_);
        for (InputEvent& e : events) {
            sink.PostInput(std::move(e));
        }
    }

private:
    std::vector<InputEvent> events_;
};

// The native side of one form: a window and, for a dialog, its controls.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void Show(ShowState state) = 0;
    virtual void Hide() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // The client area's size on screen (after Show: the screen's size for a maximized window).
    virtual TSize ClientSize() const = 0;
    // Puts the pixels of `area` of the form's surface on the screen, now.
    virtual void PushPixels(const TRect& area) = 0;
    // One refresh of the display that shows the window. The library pushes a drawn pixel no
    // later than this after it was drawn, and combines the pushes in between.
    virtual Duration FramePeriod() const { return DefaultFramePeriod; }
    // A control's state (text, position, selection...) changed in the library.
    virtual void ControlChanged(TControl& control) = 0;
    // Memory for the form's surface of `size` that the display reads from itself, so that
    // the pixels are kept once and a push copies none; null when the window has none (the
    // surface then keeps its own pixels and PushPixels copies them). Called when the window
    // appears, after Show; the pixels in it are the surface's from then on.
    virtual std::shared_ptr<TPixel[]> SurfaceMemory(TSize /*size*/) { return nullptr; }
};

enum class MessageIcon { None, Stop };

struct NoticeRequest {
    std::string Text;
    std::string Caption;
    MessageIcon Icon = MessageIcon::None;
};

// An open notice or error box; it closes when the user presses OK.
class NativeNotice {
public:
    virtual ~NativeNotice() = default;
    virtual bool Answered() const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual Clock& GetClock() = 0;
    virtual const TFormatSettings& FormatSettings() const = 0;
    // How the launcher asked the program's first window to be shown.
    virtual ShowState LauncherShowState() const { return ShowState::Normal; }
    // False when the system has no timer left to give.
    virtual bool CanArmTimer() { return true; }

    virtual std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) = 0;
    virtual std::unique_ptr<NativeNotice> OpenNotice(const NoticeRequest& request) = 0;

    // Hands the input that has arrived to the sink, without waiting.
    virtual void Poll(InputSink& sink) = 0;
    // Waits until `deadline` (for ever when empty) or until input arrives or a notice is
    // answered, and hands any input to the sink.
    virtual void Wait(std::optional<Instant> deadline, InputSink& sink) = 0;
    // Called after every handler the library dispatched (a headless run may charge it time).
    virtual void HandlerFinished() {}
};

} // namespace ui
