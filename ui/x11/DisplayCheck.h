#pragma once
// The check of the display before the toolkit opens it. When Qt cannot open a display it ends
// the process with an abort (a core file where cores are on, and advice to reinstall the
// program), and on a display whose colours are a palette of 8 bits it crashes as it paints the
// first window. So the programs ask first, before any window exists, and end with one line of
// their own instead.

#include <string>

struct xcb_connection_t;

namespace ui::x11 {

// What Qt will be started with, taken from the command line (-platform, -display, with one
// dash or two) and the environment (QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY).
struct DisplayChoice {
    // The platforms that Qt tries in order; the backend asks for X first when DISPLAY is set
    // and no platform is named (see QtBackend.cpp). Empty: Qt's default, X.
    std::string Platforms;
    std::string XDisplay;       // the X display's name, empty when none is given
    std::string WaylandDisplay; // WAYLAND_DISPLAY, empty when unset
};
DisplayChoice ChooseDisplay(int argc, char** argv);

// The check of the chosen display. Problem() is empty when the display can be used or when
// Qt is to open something else than an X display (a Wayland compositor, the offscreen
// platform), which Qt reports itself. Otherwise it is one line in French, as every line of the
// programs, without the program's name, that says which display could not be opened and why:
// - no X display is named (DISPLAY unset or empty) and no other platform can stand in;
// - the X display cannot be reached (no server there, or it refuses the connection), and no
//   Wayland display follows it in the platforms;
// - its screen's default visual is no true-colour visual of 15 bits or more (an 8-bit
//   palette display, say): its depth is named as not supported.
// The connection of the check stays open while the object lives: an X server with no client
// left resets itself, and Qt's own connection must not come in the middle of that.
class DisplayCheck {
public:
    explicit DisplayCheck(const DisplayChoice& choice);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    const std::string& Problem() const { return problem_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::string problem_;
};

} // namespace ui::x11
