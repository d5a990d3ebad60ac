#pragma once
// Qt key events as the library's virtual key codes and shift states.

#include "ui/Classes.h"

#include <cstdint>

class QKeyEvent;

namespace ui::qt {

// The virtual key code of a key press: letters 'A'..'Z', digits '0'..'9', vk... codes. A key
// that has no code of its own here is 0xFF: every key press counts.
std::uint16_t VirtualKey(const QKeyEvent& event);
TShiftState ShiftStateOf(const QKeyEvent& event);

} // namespace ui::qt
