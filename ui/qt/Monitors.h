#pragma once
// The monitors of an X display, as the X server itself reports them: the toolkit may see one
// screen where there are several (a nested server's Xinerama heads), and a screen saver must
// cover each.

#include "ui/Backend.h"

#include <vector>

namespace ui::qt {

// The monitors' areas on the root window of the display's default screen (null: $DISPLAY), in
// device pixels: the RandR 1.5 monitors, or the Xinerama heads where they are more (RandR gives
// none, or only the first screen of a server whose screens Xinerama joins). Empty when the
// display cannot be reached or the server reports neither.
std::vector<TRect> ReportedMonitors(const char* display);

} // namespace ui::qt
