#pragma once
// The display as the desktop's launchers see it before they start the program: whether one is
// named, and the size of its primary monitor, which a first settings file is made for.

#include "ui/Backend.h"

#include <optional>

namespace pluie::desktop {

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY, not empty).
bool HasDisplay();

// The primary monitor's size in the program's window pixels, asked of Qt (with the Qt
// arguments of argv) in a child process: a display that cannot be reached makes Qt end the
// process, and that must not take the caller with it. None without a display or when the
// child cannot say.
std::optional<ui::TSize> PrimaryScreenSize(int argc, char** argv);

} // namespace pluie::desktop
