#pragma once
// What the seat's devices report, as the library's events take it: tested without a
// connection.

#include "ui/Classes.h"

#include <cstdint>

namespace ui::wayland {

// A pointer button by its evdev code: the left, right and middle ones; every other (side,
// extra) as the middle one, so that it is still a press the program sees.
TMouseButton ButtonOf(std::uint32_t code);

// The notches of one wheel event: `discrete` the steps the compositor counted (0 when it sent
// none, as for a touchpad), `value` the axis's motion (wl_fixed_t, positive towards the user).
// The library counts notches away from the user as positive. A motion without steps counts as
// one notch its way.
int WheelNotches(std::int32_t discrete, std::int32_t value);

// A surface-local coordinate (wl_fixed_t, in the surface's logical pixels, which are the form's
// pixels) as the form's pixel it falls in.
int FormPixel(std::int32_t fixed);

} // namespace ui::wayland
