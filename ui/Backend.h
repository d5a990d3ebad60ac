#pragma once
// The small interface between the class library and a windowing system. Four
// implementations: ui/headless (virtual clock, pixels in memory, scripted input), ui/qt (the
// Linux desktop), ui/win32 (Windows) and ui/wayland (the saver's surfaces on a Wayland
// compositor); ui/Forwarding.h is the base of a wrapper around one.
//
// The library keeps all state (texts, positions, pixels); a backend mirrors it on screen and
// reports what the user does, and what the system asks to be painted again, as WindowEvents.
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

// What happens to a window, addressed to it or one of its controls: what the user did (input),
// what the system asks to be painted again, a close request, and what a screen saver looks at
// (the pointer moved, the wheel, the activation lost, the window gone). Every event of every
// window reaches the library through Backend::Poll and Wait. Backends make them with the
// factory of their kind, which fills the fields that kind uses and no other.
struct WindowEvent {
    enum class Kind {
        MouseClick,     // a whole click on the window's client area: Button, X, Y
        MouseDown,      // a mouse button pressed on the window's client area: Button, X, Y
        MouseUp,        // a mouse button released: Button, X, Y (client coordinates, maybe outside)
        KeyDown,        // Key, Shift; Control set when a control had the focus
        CloseRequest,   // the system asks the window to close
        ControlClick,   // a button pressed, a radio item chosen (Value), an arrow stepped (Value)
                        // or a click into an edit box (which then has the keyboard, no selection)
        TextEdited,     // the user changed an edit box: Text is its whole new text. A native box
                        // selects its whole text when it gets the keyboard from Tab, Shift+Tab
                        // or its window appearing, not from a click, so that typing replaces it
        Expose,         // the system asks for Area of the client area to be painted again (a
                        // window that covered it went away): the library decides what it shows
        PointerMoved,   // the pointer moved over the client area: X, Y (client coordinates);
                        // a Win32 covering window also reports where the pointer is as it
                        // appears, wherever that is (maybe outside it)
        Wheel,          // the wheel turned over the window: Value, the notches (+ away from the
                        // user, - towards)
        ActivationLost, // another program's window took the keyboard from this one
        WindowGone,     // the window no longer exists (destroyed by its owner, or its
                        // connection to the display broken): nothing drawn shows any more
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
    static WindowEvent MouseClick(TForm& form, TMouseButton button, int x, int y);
    static WindowEvent MouseDown(TForm& form, TMouseButton button, int x, int y);
    static WindowEvent MouseUp(TForm& form, TMouseButton button, int x, int y);
    static WindowEvent KeyDown(TForm& form, std::uint16_t key, TShiftState shift);
    // A key pressed while `control` had the focus.
    static WindowEvent KeyDown(TControl& control, std::uint16_t key, TShiftState shift);
    static WindowEvent CloseRequest(TForm& form);
    // `value`: the radio item chosen, the arrow's direction (+1 up, -1 down); 0 for a button.
    static WindowEvent ControlClick(TControl& control, int value = 0);
    static WindowEvent TextEdited(TControl& edit, std::string text);
    // A backend shows what the surface holds in the area meanwhile; the library then paints
    // the area with the form's colour and pushes it. It is not the user's doing: it is painted
    // under a notice and on a disabled window too, and runs no handler.
    static WindowEvent Expose(TForm& form, const TRect& area);
    static WindowEvent PointerMoved(TForm& form, int x, int y);
    static WindowEvent Wheel(TForm& form, int notches);
    static WindowEvent ActivationLost(TForm& form);
    static WindowEvent WindowGone(TForm& form);
};

// How long a display shows one picture when the backend cannot tell: a 60 Hz screen.
inline constexpr Duration DefaultFramePeriod = std::chrono::nanoseconds(1'000'000'000 / 60);

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void PostEvent(WindowEvent event) = 0;
};

// The input that a backend's native callbacks have seen, kept until the library's next Poll or
// Wait: a callback only queues, so that no handler runs inside the system's own dispatch.
class PendingEvents {
public:
    void Add(WindowEvent event) { events_.push_back(std::move(event)); }
    bool Empty() const { return events_.empty(); }
    // Hands everything kept to the sink, in the order it came. Input added meanwhile (a sink
    // may run the system's dispatch) waits for the next call.
    void Deliver(EventSink& sink) {
        std::vector<WindowEvent> events;
        events.swap(events_);
        for (WindowEvent& e : events) {
            sink.PostEvent(std::move(e));
        }
    }

private:
    std::vector<WindowEvent> events_;
};

// One monitor of the display.
struct Monitor {
    TRect Area;    // on the desktop (X: the root window), in device pixels
    int Scale = 1; // the whole-number pixel scale of its density (WholePixelScale)
    bool Primary = false;
    // The display's own name for the monitor, the same for every client of the display
    // (Wayland: the output's global name in the registry); 0 where the display has none.
    std::uint32_t Id = 0;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

// The one rule that turns a display's density into the whole-number scale at which the
// library's pixels are drawn on it (each pixel of a form as a square of that many device
// pixels a side, so that pixels stay sharp): `devicePixelsPerPixel` (1.0 at 96 dpi) rounded
// to the nearest whole number, halves up (as Qt rounds a ratio itself), from 1 to 64.
int WholePixelScale(double devicePixelsPerPixel);
// The same for a density in dots per inch (96 dpi is 1.0).
int WholePixelScaleOfDpi(unsigned dpi);

// Where a form's native window goes; set on the form (TForm::Placement) before its window exists,
// read by Backend::CreateNativeWindow.
struct WindowPlace {
    enum class Kind {
        Own,      // the program's own top-level window, placed as the backend places windows
        Given,    // a window the system gives, drawn into and followed in size: Handle is an X
                  // window id (0: the root window of the screen) or the parent HWND of a
                  // Windows preview, which a child window of the backend's fills
        Covering, // a borderless window over Covered, above every other, without the
                  // mouse pointer, drawn at the monitor's scale
    };
    Kind kind = Kind::Own;
    std::uint64_t Handle = 0; // Given
    Monitor Covered;          // Covering
    // Covering: the keyboard goes to this window (X: grabbed; Windows: it takes the
    // activation); the other monitors' windows never take it.
    bool TakesKeyboard = false;
    // Covering: the mark shared by the windows of one run over several monitors, so that one
    // of them taking the activation is no loss of it for another; 0: none.
    std::uint32_t Group = 0;

    static WindowPlace Own() { return {}; }
    static WindowPlace Given(std::uint64_t handle) {
        WindowPlace p;
        p.kind = Kind::Given;
        p.Handle = handle;
        return p;
    }
    static WindowPlace Covering(const Monitor& monitor, bool takesKeyboard,
                                std::uint32_t group = 0) {
        WindowPlace p;
        p.kind = Kind::Covering;
        p.Covered = monitor;
        p.TakesKeyboard = takesKeyboard;
        p.Group = group;
        return p;
    }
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

    // The form's window, where form.Placement says. A Given window that cannot be used (no such
    // window, one that takes no drawing) throws ui::Exception with a plain text.
    virtual std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) = 0;
    // The display's monitors, the primary one first; never empty while a display is there.
    virtual std::vector<Monitor> Monitors() = 0;
    virtual std::unique_ptr<NativeNotice> OpenNotice(const NoticeRequest& request) = 0;

    // Hands the input that has arrived to the sink, without waiting.
    virtual void Poll(EventSink& sink) = 0;
    // Waits until `deadline` (for ever when empty) or until input arrives or a notice is
    // answered, and hands any input to the sink.
    virtual void Wait(std::optional<Instant> deadline, EventSink& sink) = 0;
    // Called after every handler the library dispatched (a headless run may charge it time).
    virtual void HandlerFinished() {}
};

} // namespace ui
