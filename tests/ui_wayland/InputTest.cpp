// The seat's input as the library's events take it: buttons, wheel steps, and coordinates.

#include "ui/wayland/Input.h"

#include <gtest/gtest.h>

namespace ui::wayland {
namespace {

TEST(WaylandInput, ButtonsByTheirCodes) {
    struct Case {
        std::uint32_t code;
        TMouseButton button;
    };
    const Case cases[] = {
        {0x110, TMouseButton::mbLeft},   {0x111, TMouseButton::mbRight},
        {0x112, TMouseButton::mbMiddle}, {0x113, TMouseButton::mbMiddle}, // side
        {0x114, TMouseButton::mbMiddle},                                  // extra
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ButtonOf(c.code), c.button) << std::hex << c.code;
    }
}

TEST(WaylandInput, WheelNotchesAwayFromTheUserArePositive) {
    struct Case {
        std::int32_t discrete, value;
        int notches;
    };
    const int step = 10 * 256; // one step of a wheel, 10 units in wl_fixed_t
    const Case cases[] = {
        {1, step, -1},      // one step towards the user
        {-2, -2 * step, 2}, // two steps away
        {0, step / 4, -1},  // a touchpad's motion, no steps: one notch its way
        {0, -1, 1},
        {0, 0, 0},          // no motion
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WheelNotches(c.discrete, c.value), c.notches)
            << "discrete " << c.discrete << ", value " << c.value;
    }
}

TEST(WaylandInput, CoordinatesFallInTheFormPixelTheyAreIn) {
    struct Case {
        std::int32_t fixed;
        int pixel;
    };
    const Case cases[] = {
        {0, 0}, {255, 0}, {256, 1}, {10 * 256 + 128, 10}, {-1, -1}, {-256, -1}, {-257, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormPixel(c.fixed), c.pixel) << c.fixed;
    }
}

} // namespace
} // namespace ui::wayland
