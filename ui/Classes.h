#pragma once
// The few shared vocabulary types of the class library: objects, components, events, keys.

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Modifier keys held with a key press.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;

using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

// Virtual key codes the library itself looks at. Letters and digits are their ASCII capitals.
// The values are the system's own virtual keys; the names are not, as windows.h takes those for
// macros.
constexpr std::uint16_t vkTab = 0x09;
constexpr std::uint16_t vkReturn = 0x0D;
constexpr std::uint16_t vkShift = 0x10;
constexpr std::uint16_t vkEscape = 0x1B;
constexpr std::uint16_t vkSpace = 0x20;
constexpr std::uint16_t vkLeft = 0x25;
constexpr std::uint16_t vkUp = 0x26;
constexpr std::uint16_t vkRight = 0x27;
constexpr std::uint16_t vkDown = 0x28;
constexpr std::uint16_t vkF1 = 0x70;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// WheelDelta: the notches turned, + away from the user.
using TMouseWheelEvent = std::function<void(TObject* Sender, int WheelDelta)>;

// Results of a modal window.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

// A component belongs to a form (its owner) and is destroyed with it.
class TComponent : public TObject {
public:
    explicit TComponent(std::string name) : Name(std::move(name)) {}
    std::string Name;
};

} // namespace ui
