#pragma once
// The saver's command line and environment: where the rain goes.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace saver {

enum class Target {
    OwnWindow, // a window of its own, full screen; a left click or a key ends the run
    Root,      // the screen's root window
    Given,     // a window made by someone else (the idle-time daemon, a preview)
};

// The display the saver draws on: the one the environment says, or the one forced.
enum class DisplayPath {
    FromEnvironment,
    Wayland, // --wayland: surfaces of its own over every output of the Wayland compositor
    X11,     // --x11: the X display, also in a Wayland session (through its X server)
};

struct SaverOptions {
    Target Where = Target::OwnWindow;
    DisplayPath Path = DisplayPath::FromEnvironment;
    std::uint32_t WindowId = 0; // for Target::Given
    bool Help = false;
    // Not empty: the run cannot start as asked; the text says why. Either the command line
    // cannot be used (the usage follows, exit code 2), or, with ErrorInEnvironment, the
    // window that XSCREENSAVER_WINDOW names is no window id: the daemon set it, the command
    // line is right, so one line says so and the exit code is 1, as for a window that does
    // not exist.
    std::string Error;
    bool ErrorInEnvironment = false;
    // Options that belong to the toolkit ("-display NAME"), passed on to it unchanged.
    std::optional<std::string> Display;
};

// A window id as X tools print them: decimal, or hexadecimal after "0x" or "0X"; not 0, at
// most 32 bits, nothing before or after. Empty when the text is no such id.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// The arguments after the program name, and the value of XSCREENSAVER_WINDOW (null when it is
// not set). An id given on the command line wins over the environment's; the environment's
// wins over -root, because the daemon runs its saver with -root and names in that variable the
// window that stands for the root while it is running.
SaverOptions ParseSaverOptions(std::span<const std::string_view> args, const char* envWindow);

// The path a start tries first: Wayland when forced, or when no window is given (no window id,
// no XSCREENSAVER_WINDOW, not -root) and WAYLAND_DISPLAY (waylandDisplay, null when unset)
// names a compositor; X11 otherwise.
DisplayPath FirstPath(const SaverOptions& options, const char* waylandDisplay);

// When the Wayland path cannot be taken (no compositor answers, or it offers no layer-shell):
// whether the X11 path is taken instead, which it is when Wayland was not forced and an X
// display is named (DISPLAY, xDisplay here, null when unset, or -display). Otherwise the saver
// says what is missing in one line and ends with exit code 1.
bool FallsBackToX11(const SaverOptions& options, const char* xDisplay);

// The usage text, one option a line.
std::string SaverUsage(const std::string& program);

// The answer to a command line that starts no run: the usage on `out` for the help (exit code
// 0), or the error and the usage on `err` for one that cannot be used (exit code 2). None for a
// command line that starts a run (also one whose window, named by the environment, is no
// window: the run then fails on its own).
std::optional<int> AnswerWithoutRun(const SaverOptions& options, const std::string& program,
                                    std::ostream& out, std::ostream& err);

} // namespace saver
