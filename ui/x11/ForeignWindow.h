#pragma once
// A form drawn into a window through a connection of its own to the X server, without the
// toolkit: a window that someone else made (the window an idle-time daemon gives its screen
// saver, a preview window, the screen's root window), or a plain window that the form makes
// over one monitor (where the toolkit sees only one screen). The pixels go there as image puts
// of the form's surface, through shared memory where the server offers it and each of the
// form's pixels is one device pixel.
//
// A window of someone else's is never changed: it is never mapped, raised, resized or
// destroyed, no input of it is selected (only the notices of its structure and its exposes)
// and nothing is grabbed. Its size is the form's client size, followed when its owner resizes
// it; what lies beyond is clipped.
//
// The window's events are read by ReadEvents, which its backend calls whenever Descriptor is
// readable, and by TakeQueuedEvents, which it calls whenever it looks for events: they become
// WindowEvents for the form, handed to the backend's queue. Nothing else reads them, and
// nothing here ends a run.

#include "ui/Backend.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ui::x11 {

// Where a window's events go, one WindowEvent at a time, as ReadEvents reads them.
using EventQueue = std::function<void(WindowEvent)>;

class ForeignWindow : public NativeWindow {
public:
    // The connection's socket: readable when the server has sent something to read.
    virtual int Descriptor() const = 0;
    // Reads what the server has sent: a new size of the window becomes the form's client size
    // (which the form follows at its next tick), an expose goes to the queue as an Expose of
    // the form's pixels it touches; on a window of the form's own, a button pressed or
    // released, a wheel notch and a key pressed go as MouseDown, MouseUp, Wheel and KeyDown
    // (the key is not named: Key 0). When the window is destroyed or the connection breaks
    // (an error of a request on the window tells it too), one WindowGone goes to the queue
    // and nothing is read or drawn any more.
    virtual void ReadEvents() = 0;
    // As ReadEvents, but only what the connection has already taken in from the socket (while
    // it waited for a reply or sent requests), without a call to the system: a backend looks
    // for events several times a tick, and a read of an empty socket each time would cost
    // more than the rest of its wait.
    virtual void TakeQueuedEvents() = 0;
    // True once the window is gone (see ReadEvents).
    virtual bool Gone() const = 0;
};

// Opens the window `windowId` of the display `display` (null: $DISPLAY), or the root window of
// its default screen when windowId is 0. `scaleAt` gives the scale of the screen at a device
// pixel of the root window (the one under the window's middle is taken): each of the form's
// pixels is drawn as a square of that many device pixels a side, and the form's client size
// is the window's size divided by it (rounded up); unset: 1. Throws ui::Exception with a
// plain text when the display cannot be reached, the window does not exist, takes no
// drawing, or stores pixels in a form that this code does not write (anything but 24-bit true
// colour in 32-bit pixels).
std::unique_ptr<ForeignWindow> OpenForeignWindow(TForm& form, std::uint32_t windowId,
                                                 const char* display, EventQueue queue,
                                                 const std::function<int(int, int)>& scaleAt);

// Makes a black, borderless window over the monitor (its area, at its scale) that no window
// manager moves, without the mouse pointer, shows it above the others and draws the form into
// it as above. With takesKeyboard the keyboard goes to it whichever window had it. The window
// is destroyed with the form's native window.
std::unique_ptr<ForeignWindow> OpenCoveringWindow(TForm& form, const Monitor& monitor,
                                                  bool takesKeyboard, const char* display,
                                                  EventQueue queue);

} // namespace ui::x11
