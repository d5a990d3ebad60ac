#include "ui/wayland/Input.h"

namespace ui::wayland {

namespace {
// linux/input-event-codes.h
constexpr std::uint32_t kButtonLeft = 0x110;
constexpr std::uint32_t kButtonRight = 0x111;
} // namespace

TMouseButton ButtonOf(std::uint32_t code) {
    if (code == kButtonLeft) {
        return TMouseButton::mbLeft;
    }
    if (code == kButtonRight) {
        return TMouseButton::mbRight;
    }
    return TMouseButton::mbMiddle;
}

int WheelNotches(std::int32_t discrete, std::int32_t value) {
    if (discrete != 0) {
        return -discrete;
    }
    if (value > 0) {
        return -1;
    }
    if (value < 0) {
        return 1;
    }
    return 0;
}

int FormPixel(std::int32_t fixed) {
    // wl_fixed_t has 8 fraction bits; an arithmetic shift floors negative values too.
    return fixed >> 8;
}

} // namespace ui::wayland
