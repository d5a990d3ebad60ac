#pragma once
// The monitors of an X display, as the X server itself reports them: the toolkit may see one
// screen where there are several (a nested server's Xinerama heads), and a screen saver must
// cover each.

#include "ui/Backend.h"

#include <vector>

namespace ui::x11 {

// The monitors' areas on the root window of the display's default screen (null: $DISPLAY), in
// device pixels: the RandR 1.5 monitors, or the Xinerama heads where they are more (RandR gives
// none, or only the first screen of a server whose screens Xinerama joins), cleaned by
// SeenMonitors. Empty when the display cannot be reached or the server reports neither.
std::vector<TRect> ReportedMonitors(const char* display);

// The monitors that show something of a root window of size `root`, each once, in the order
// given: each area clipped to the root window (a monitor shows nothing beyond it), those left
// empty dropped (wholly outside), and those that lie wholly inside another kept one (the same
// area: a mirrored output; a smaller one inside a larger: an output that mirrors part of
// another at a smaller mode). A monitor only shows the root window's pixels in its area, so a
// window over the larger area already covers what the smaller one shows; a window of its own
// there would only hide part of the larger one's rain behind a second, unrelated rain.
// Monitors that only overlap keep their own areas.
std::vector<TRect> SeenMonitors(const std::vector<TRect>& monitors, TSize root);

} // namespace ui::x11
