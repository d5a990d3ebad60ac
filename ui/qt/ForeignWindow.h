#pragma once
// A form drawn into a window that someone else made: the window an idle-time daemon gives its
// screen saver, a preview window, or the screen's root window. The pixels go there through a
// connection of the form's own to the X server, as plain image puts of the form's surface, so
// the toolkit never takes the window over. Nothing of that window is changed: it is never
// mapped, raised, resized or destroyed, no input of it is selected (only the notices of its
// structure and its exposes) and nothing is grabbed. The window's size is the form's client
// size, followed when its owner resizes it; what lies beyond is clipped.
//
// The same path also draws into a plain window that the form makes itself over one area of
// the root window (one monitor among several, where the toolkit sees only one screen).

#include "ui/Backend.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ui::qt {

class QtBackend;

struct ForeignWindowOptions {
    // Called once the window has been destroyed or the connection has broken.
    std::function<void()> Gone;
    // The scale of the window's screen for a window at the device pixel (x, y) of the root
    // window: each of the form's pixels is drawn as a square of that many device pixels a
    // side, and the form's client size is the window's size divided by it (rounded up).
    // Unset: 1.
    std::function<int(int x, int y)> ScaleAt;
    // When set, the window's events are also read at every Poll of that backend (see
    // QtBackend::AddEventReader), for as long as the window lasts.
    QtBackend* Events = nullptr;
};

// Opens the window `windowId` of the display `display` (null: $DISPLAY), or the root window of
// its default screen when windowId is 0. Throws ui::Exception with a plain text when the
// display cannot be reached, the window does not exist, takes no drawing, or stores pixels in
// a form that this code does not write (anything but 24-bit true colour in 32-bit pixels).
// The window's events (its new sizes, its end) are read whenever its size is asked for, which
// the form does at every tick, whatever was drawn.
std::unique_ptr<NativeWindow> OpenForeignWindow(TForm& form, std::uint32_t windowId,
                                                const char* display, ForeignWindowOptions options);

// Makes a black, borderless window over `area` (device pixels of the root window) that no
// window manager moves, shows it above the others and draws the form into it as above. A left
// click or a key press in it calls `input`; with grabKeyboard the keyboard goes to it
// whichever window had it. The window is destroyed with the form's native window.
std::unique_ptr<NativeWindow> OpenCoveringWindow(TForm& form, TRect area, const char* display,
                                                 ForeignWindowOptions options,
                                                 std::function<void()> input, bool grabKeyboard);

} // namespace ui::qt
