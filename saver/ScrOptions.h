#pragma once
// The command line with which the system starts a screen saver on Windows (pluie.scr).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace saver {

enum class ScrMode {
    Configure,  // "/c" or "/c:HWND", and no argument at all: the settings dialog alone
    FullScreen, // "/s": the rain on the whole screen until the user does anything
    Preview,    // "/p HWND": the rain in the system's small preview window
};

// One monitor's run of a full-screen run over several monitors: the saver started by the system
// supervises the run and draws nothing; it starts itself once for each monitor with "/s /m:LEFT,
// TOP,WIDTH,HEIGHT,INDEX,EVENT,SUPERVISOR": the monitor's rectangle on the desktop, its place in
// the list (0 for the first monitor, whose window takes the keyboard, at most 1023), and two
// handles it inherits, the event that ends every monitor's run and the supervisor's process.
//
// The bounds of a monitor that ParseScrOptions reads: no edge farther than kScrFarthest from
// the primary monitor's corner in any direction (the desktop's places travel in 16 bits in
// the system's window messages), no side longer than kScrLargestMonitor pixels (more than
// twice an 8K monitor's width: a rain buffer of at most 1 GB at scale 1). Its run then also
// checks that the rectangle lies on the desktop.
inline constexpr std::int32_t kScrFarthest = 32767;
inline constexpr std::int32_t kScrLargestMonitor = 16384;

struct ScrMonitor {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint32_t Index = 0;
    std::uint64_t EndEvent = 0;
    std::uint64_t Supervisor = 0;

    friend bool operator==(const ScrMonitor&, const ScrMonitor&) = default;
};

struct ScrOptions {
    ScrMode Mode = ScrMode::Configure;
    // The preview's parent window, or the window that the dialog belongs to (0: none).
    std::uint32_t Window = 0;
    // Set for the run of one monitor under the supervisor (FullScreen only).
    std::optional<ScrMonitor> Monitor;
    std::string Error; // not empty: the command line cannot be used; the text says why
};

// The arguments after the program name. The letter may be upper or lower case and come after
// "/" or "-"; a window handle in decimal (or 0x hexadecimal) follows it after ":" or as the
// next argument ("/p 1234", "/p:1234"). "/p" needs one, "/c" may have one, "/s" has none but
// may be followed by the "/m:" argument of one monitor's run (see ScrMonitor).
ScrOptions ParseScrOptions(std::span<const std::string_view> args);

// The "/m:" argument that ParseScrOptions reads back as monitor.
std::string ScrMonitorArgument(const ScrMonitor& monitor);

// The usage text shown when the command line cannot be used.
std::string ScrUsage();

} // namespace saver
