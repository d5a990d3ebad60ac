#pragma once
// The class library's backend on Qt 6 Widgets: the real desktop.
//
// Map of the mechanism:
// - Every form gets one top-level widget that shows the form's surface. A window without
//   controls on an X server with shared memory is painted directly: its surface is a
//   ShmImage that the server reads itself, and a push is one request naming a rectangle of it.
//   Otherwise paintEvent draws the surface (the library's pixels, wrapped in a QImage without
//   a copy) and PushPixels repaints a rectangle synchronously. Either way pixels reach the
//   screen while a long handler is still drawing. A paint that the system asks for (an
//   expose) shows the surface as it is and is queued for the library as an expose; the
//   library then paints the area with the form's colour and pushes it.
// - The controls of a form are mirrored as child widgets at their designed places; their
//   signals and events only append WindowEvents to the backend's list. Poll and Wait hand the
//   list to the library, so no library code ever runs inside a Qt handler.
// - Wait arms a precise single-shot QTimer at the deadline and runs one
//   processEvents(WaitForMoreEvents): it returns when input, a system event or the timer
//   arrives. A window drawn through a connection of its own (a daemon's window, the root
//   window, a window over one monitor: ui/x11/ForeignWindow) has its socket watched by a
//   QSocketNotifier, so its events wake the wait too; Poll and Wait read them into the same
//   list as the widgets' events.
// - Notices are QMessageBoxes shown without a loop of their own; the library runs its loop
//   around them and asks Answered().
//
// The files: QtBackend (this one: the application, the input queue and the waits), QtWindow
// (one form's window and the mirror of its controls), Widgets (the form's widget and the
// custom controls), KeyMap (Qt keys as virtual key codes), QtNotice (notices). What speaks to
// the X server without Qt is in ui/x11: DisplayCheck (the display asked about before Qt opens
// it), Monitors (the monitors as the server reports them), ShmImage (a window's pixels in
// shared memory), ForeignWindow (a form drawn into a window another program made, or a window
// over one monitor, through a connection of its own), SessionBus and Xcb (what they share).

#include "ui/Backend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ui::x11 {
class ForeignWindow;
}

class QApplication;
class QTimer;
class QWidget;

namespace ui::qt {

// The display cannot be used (ui/x11/DisplayCheck.h): thrown by QtBackend's constructor before
// Qt starts. what() is the one line, without the program's name, that says which and why.
class DisplayUnusable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scale of a window on a screen of the given device pixel ratio: the whole number nearest
// to it (halves upwards, as Qt rounds the ratio itself), at least 1.
int WholeScale(double devicePixelRatio);

class QtBackend final : public Backend {
public:
    // Owns the QApplication; Qt takes its own options out of argv. Throws DisplayUnusable,
    // before the QApplication exists, when the display that Qt would open cannot be used.
    QtBackend(int& argc, char** argv);
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    // ---- Backend
    Clock& GetClock() override { return clock_; }
    const TFormatSettings& FormatSettings() const override { return format_; }
    // Own: a top-level widget (QtWindow). Given: the X window named (0: the root window) on
    // the backend's display, drawn through a connection of its own (x11::ForeignWindow) at
    // the scale of the screen under it. Covering: a window of that connection's own over the
    // monitor, at its scale, without the mouse pointer.
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    std::unique_ptr<NativeNotice> OpenNotice(const NoticeRequest& request) override;
    void Poll(EventSink& sink) override;
    void Wait(std::optional<Instant> deadline, EventSink& sink) override;
    // On X, the monitors as the X server reports them (ReportedMonitors: Qt may see one
    // screen where there are several); otherwise, or when the server reports none, Qt's
    // screens.
    std::vector<Monitor> Monitors() override;

    // The icon of every window (PNG data); an unreadable picture leaves Qt's default.
    void SetApplicationIcon(std::span<const std::uint8_t> png);

    // The primary screen's size in the windows' own pixels (device pixels divided by the
    // screen's scale, as a full-screen window gets it); none when Qt knows no screen.
    std::optional<TSize> PrimaryScreenSize() const;
    // The scale that the windows get on the screen holding the device pixel (x, y) (the
    // primary screen when none does): the whole number nearest to its device pixel ratio,
    // at least 1.
    int ScaleAt(int x, int y) const;

    // Used by the windows: input seen by a widget, handed to the library by Poll or Wait.
    void Queue(WindowEvent event);

    // A top-level widget whose X window another program may destroy (a task manager, a
    // window manager, xdotool windowclose): when the server reports it gone, `destroyed` runs
    // from the backend's event handling (so it may only queue input and note the loss), and
    // the X errors that later requests on that window cause are dropped, since nothing is
    // wrong with the program. Watched until Unwatch; nothing happens on other platforms.
    void Watch(QWidget& widget, std::function<void()> destroyed);
    void Unwatch(QWidget& widget);
    // The family that stands in for the library's font names.
    const std::string& FontFamily() const { return font_family_; }

private:
    class DestroyFilter;
    class ConnectionWindow;
    void ReadForeignEvents();

    int argc_;
    std::string x_display_; // the X display's name as given; empty: $DISPLAY
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QTimer> wake_;
    SteadyClock clock_;
    TFormatSettings format_;
    std::string font_family_;
    PendingEvents pending_;
    std::unique_ptr<DestroyFilter> destroy_filter_;
    // The windows drawn through a connection of their own (Given and Covering placements):
    // their events are read at every Poll and Wait.
    std::vector<x11::ForeignWindow*> foreign_;
};

} // namespace ui::qt
