#pragma once
// A form drawn into a window that someone else made: the window an idle-time daemon gives its
// screen saver, a preview window, or the screen's root window. The pixels go there through a
// connection of the form's own to the X server, as plain image puts of the form's surface, so
// the toolkit never takes the window over. Nothing of that window is changed: it is never
// mapped, raised, resized or destroyed, no input of it is selected (only the notices of its
// structure and its exposes, read at each push) and nothing is grabbed. The window's size is
// the form's client size, followed when its owner resizes it; what lies beyond is clipped.

#include "ui/Backend.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ui::qt {

// Opens the window `windowId` of the display `display` (null: $DISPLAY), or the root window of
// its default screen when windowId is 0. Throws ui::Exception with a plain text when the
// display cannot be reached, the window does not exist, takes no drawing, or stores pixels in
// a form that this code does not write (anything but 24-bit true colour in 32-bit pixels).
// `gone` is called, from a later push, once the window has been destroyed or the connection
// has broken.
std::unique_ptr<NativeWindow> OpenForeignWindow(TForm& form, std::uint32_t windowId,
                                                const char* display, std::function<void()> gone);

} // namespace ui::qt
