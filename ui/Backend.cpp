/*
 * Builds the events a backend reports and turns a display's density into a whole-number scale.
 * Each factory fills the fields of its kind and leaves the rest at their defaults. All of them set
 * Form, taken from the parent when a control is addressed, because TApplication drops an event
 * without one.
 */
#include "ui/Backend.h"

#include <algorithm>
#include <cmath>

#include "ui/Controls.h"

namespace ui {

WindowEvent WindowEvent::MouseClick(TForm& form, TMouseButton button, int x, int y) {
    WindowEvent e;
    e.kind = Kind::MouseClick;
    e.Form = &form;
    e.Button = button;
    e.X = x;
    e.Y = y;
    return e;
}

WindowEvent WindowEvent::MouseDown(TForm& form, TMouseButton button, int x, int y) {
    // MouseClick fills the shared fields and only the kind is replaced, so a field added there
    // reaches presses and releases too.
    WindowEvent e = MouseClick(form, button, x, y);
    e.kind = Kind::MouseDown;
    return e;
}

WindowEvent WindowEvent::MouseUp(TForm& form, TMouseButton button, int x, int y) {
    WindowEvent e = MouseClick(form, button, x, y);
    e.kind = Kind::MouseUp;
    return e;
}

WindowEvent WindowEvent::KeyDown(TForm& form, std::uint16_t key, TShiftState shift) {
    WindowEvent e;
    e.kind = Kind::KeyDown;
    e.Form = &form;
    e.Key = key;
    e.Shift = shift;
    return e;
}

WindowEvent WindowEvent::KeyDown(TControl& control, std::uint16_t key, TShiftState shift) {
    // The form's overload sets the key and shift state; adding Control marks which control had the
    // focus.
    WindowEvent e = KeyDown(control.Parent(), key, shift);
    e.Control = &control;
    return e;
}

WindowEvent WindowEvent::CloseRequest(TForm& form) {
    WindowEvent e;
    e.kind = Kind::CloseRequest;
    e.Form = &form;
    return e;
}

WindowEvent WindowEvent::ControlClick(TControl& control, int value) {
    WindowEvent e;
    e.kind = Kind::ControlClick;
    e.Form = &control.Parent();
    e.Control = &control;
    e.Value = value;
    return e;
}

WindowEvent WindowEvent::TextEdited(TControl& edit, std::string text) {
    WindowEvent e;
    e.kind = Kind::TextEdited;
    e.Form = &edit.Parent();
    e.Control = &edit;
    e.Text = std::move(text);
    return e;
}

// TApplication handles this kind before its check for an open notice, so repainting goes on while
// input is dropped.
WindowEvent WindowEvent::Expose(TForm& form, const TRect& area) {
    WindowEvent e;
    e.kind = Kind::Expose;
    e.Form = &form;
    e.Area = area;
    return e;
}

WindowEvent WindowEvent::PointerMoved(TForm& form, int x, int y) {
    WindowEvent e;
    e.kind = Kind::PointerMoved;
    e.Form = &form;
    e.X = x;
    e.Y = y;
    return e;
}

WindowEvent WindowEvent::Wheel(TForm& form, int notches) {
    WindowEvent e;
    e.kind = Kind::Wheel;
    e.Form = &form;
    e.Value = notches;
    return e;
}

WindowEvent WindowEvent::ActivationLost(TForm& form) {
    WindowEvent e;
    e.kind = Kind::ActivationLost;
    e.Form = &form;
    return e;
}

WindowEvent WindowEvent::WindowGone(TForm& form) {
    WindowEvent e;
    e.kind = Kind::WindowGone;
    e.Form = &form;
    return e;
}

int WholePixelScale(double devicePixelsPerPixel) {
    // Not a number, or below 1.5, gives 1; beyond any screen's density is held at 64.
    if (!(devicePixelsPerPixel >= 1.5)) {
        return 1;
    }
    // The cap is applied before rounding, so even an infinite ratio fits an int. lround takes
    // halves up here: 1.5 gives 2, 2.4 gives 2 and 2.5 gives 3.
    return static_cast<int>(std::lround(std::min(devicePixelsPerPixel, 64.0)));
}

// 144 dpi is 1.5 and gives 2, while 120 dpi is 1.25 and gives 1. A density of 0 also gives 1.
int WholePixelScaleOfDpi(unsigned dpi) {
    return WholePixelScale(static_cast<double>(dpi) / 96.0);
}

} // namespace ui
