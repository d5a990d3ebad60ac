#pragma once
// The command line with which the system starts a screen saver on Windows (pluie.scr).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace saver {

enum class ScrMode {
    Configure,  // "/c" or "/c:HWND", and no argument at all: the settings dialog alone
    FullScreen, // "/s": the rain on the whole screen until the user does anything
    Preview,    // "/p HWND": the rain in the system's small preview window
};

struct ScrOptions {
    ScrMode Mode = ScrMode::Configure;
    // The preview's parent window, or the window that the dialog belongs to (0: none).
    std::uint32_t Window = 0;
    std::string Error; // not empty: the command line cannot be used; the text says why
};

// The arguments after the program name. The letter may be upper or lower case and come after
// "/" or "-"; a window handle in decimal (or 0x hexadecimal) follows it after ":" or as the
// next argument ("/p 1234", "/p:1234"). "/p" needs one, "/c" may have one, "/s" has none.
ScrOptions ParseScrOptions(std::span<const std::string_view> args);

// The usage text shown when the command line cannot be used.
std::string ScrUsage();

} // namespace saver
