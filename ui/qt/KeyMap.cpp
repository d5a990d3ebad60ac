#include "ui/qt/KeyMap.h"

#include <QKeyEvent>

#include <array>

namespace ui::qt {

namespace {

struct KeyCode {
    int Qt;               // Qt::Key
    std::uint16_t Main;   // the code of the key on the main block
    std::uint16_t Keypad; // the code when it comes from the keypad (0: the same)
};

// Every Qt key other than the letters, the digits and F1..F24, with its code. Shifted symbols
// of the US layout are reported as the key that makes them.
constexpr std::array<KeyCode, 60> kKeyCodes{{
    {Qt::Key_Tab, vkTab, 0},      {Qt::Key_Backtab, vkTab, 0},   {Qt::Key_Return, vkReturn, 0},
    {Qt::Key_Enter, vkReturn, 0}, {Qt::Key_Escape, vkEscape, 0}, {Qt::Key_Space, vkSpace, 0},
    {Qt::Key_Left, vkLeft, 0},    {Qt::Key_Up, vkUp, 0},         {Qt::Key_Right, vkRight, 0},
    {Qt::Key_Down, vkDown, 0},    {Qt::Key_Backspace, 0x08, 0},   {Qt::Key_Shift, vkShift, 0},
    {Qt::Key_Control, 0x11, 0},    {Qt::Key_Alt, 0x12, 0},         {Qt::Key_AltGr, 0x12, 0},
    {Qt::Key_Pause, 0x13, 0},      {Qt::Key_CapsLock, 0x14, 0},    {Qt::Key_PageUp, 0x21, 0},
    {Qt::Key_PageDown, 0x22, 0},   {Qt::Key_End, 0x23, 0},         {Qt::Key_Home, 0x24, 0},
    {Qt::Key_Print, 0x2C, 0},      {Qt::Key_Insert, 0x2D, 0},      {Qt::Key_Delete, 0x2E, 0},
    {Qt::Key_Meta, 0x5B, 0},       {Qt::Key_Menu, 0x5D, 0},        {Qt::Key_NumLock, 0x90, 0},
    {Qt::Key_ScrollLock, 0x91, 0}, {Qt::Key_Asterisk, '8', 0x6A},  {Qt::Key_Plus, 0xBB, 0x6B},
    {Qt::Key_Minus, 0xBD, 0x6D},   {Qt::Key_Period, 0xBE, 0x6E},   {Qt::Key_Slash, 0xBF, 0x6F},
    {Qt::Key_Exclam, '1', 0},      {Qt::Key_At, '2', 0},           {Qt::Key_NumberSign, '3', 0},
    {Qt::Key_Dollar, '4', 0},      {Qt::Key_Percent, '5', 0},      {Qt::Key_AsciiCircum, '6', 0},
    {Qt::Key_Ampersand, '7', 0},   {Qt::Key_ParenLeft, '9', 0},    {Qt::Key_ParenRight, '0', 0},
    {Qt::Key_Semicolon, 0xBA, 0},  {Qt::Key_Colon, 0xBA, 0},       {Qt::Key_Equal, 0xBB, 0},
    {Qt::Key_Comma, 0xBC, 0},      {Qt::Key_Less, 0xBC, 0},        {Qt::Key_Underscore, 0xBD, 0},
    {Qt::Key_Greater, 0xBE, 0},    {Qt::Key_Question, 0xBF, 0},    {Qt::Key_QuoteLeft, 0xC0, 0},
    {Qt::Key_AsciiTilde, 0xC0, 0}, {Qt::Key_BracketLeft, 0xDB, 0}, {Qt::Key_BraceLeft, 0xDB, 0},
    {Qt::Key_Backslash, 0xDC, 0},  {Qt::Key_Bar, 0xDC, 0},         {Qt::Key_BracketRight, 0xDD, 0},
    {Qt::Key_BraceRight, 0xDD, 0}, {Qt::Key_Apostrophe, 0xDE, 0},  {Qt::Key_QuoteDbl, 0xDE, 0},
}};

constexpr std::uint16_t kKeypadDigit0 = 0x60;
constexpr std::uint16_t kUnknownKey = 0xFF;

} // namespace

std::uint16_t VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<std::uint16_t>(key);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<std::uint16_t>(keypad ? kKeypadDigit0 + (key - Qt::Key_0) : key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return static_cast<std::uint16_t>(vkF1 + (key - Qt::Key_F1));
    }
    for (const KeyCode& code : kKeyCodes) {
        if (code.Qt == key) {
            return keypad && code.Keypad != 0 ? code.Keypad : code.Main;
        }
    }
    return kUnknownKey;
}

TShiftState ShiftStateOf(const QKeyEvent& event) {
    TShiftState shift = 0;
    // Qt leaves a modifier key's own modifier out of its press; the key is held all the same.
    const Qt::KeyboardModifiers mods = event.modifiers();
    const int key = event.key();
    if ((mods & Qt::ShiftModifier) != 0 || key == Qt::Key_Backtab || key == Qt::Key_Shift) {
        shift |= ssShift;
    }
    if ((mods & Qt::ControlModifier) != 0 || key == Qt::Key_Control) {
        shift |= ssCtrl;
    }
    if ((mods & Qt::AltModifier) != 0 || key == Qt::Key_Alt) {
        shift |= ssAlt;
    }
    return shift;
}

} // namespace ui::qt
