#include "ui/Backend.h"

#include "ui/Controls.h"

namespace ui {

InputEvent InputEvent::MouseClick(TForm& form, TMouseButton button, int x, int y) {
    InputEvent e;
    e.kind = Kind::MouseClick;
    e.Form = &form;
    e.Button = button;
    e.X = x;
    e.Y = y;
    return e;
}

InputEvent InputEvent::MouseDown(TForm& form, TMouseButton button, int x, int y) {
    InputEvent e = MouseClick(form, button, x, y);
    e.kind = Kind::MouseDown;
    return e;
}

InputEvent InputEvent::MouseUp(TForm& form, TMouseButton button, int x, int y) {
    InputEvent e = MouseClick(form, button, x, y);
    e.kind = Kind::MouseUp;
    return e;
}

InputEvent InputEvent::KeyDown(TForm& form, std::uint16_t key, TShiftState shift) {
    InputEvent e;
    e.kind = Kind::KeyDown;
    e.Form = &form;
    e.Key = key;
    e.Shift = shift;
    return e;
}

InputEvent InputEvent::KeyDown(TControl& control, std::uint16_t key, TShiftState shift) {
    InputEvent e = KeyDown(control.Parent(), key, shift);
    e.Control = &control;
    return e;
}

InputEvent InputEvent::CloseRequest(TForm& form) {
    InputEvent e;
    e.kind = Kind::CloseRequest;
    e.Form = &form;
    return e;
}

InputEvent InputEvent::ControlClick(TControl& control, int value) {
    InputEvent e;
    e.kind = Kind::ControlClick;
    e.Form = &control.Parent();
    e.Control = &control;
    e.Value = value;
    return e;
}

InputEvent InputEvent::TextEdited(TControl& edit, std::string text) {
    InputEvent e;
    e.kind = Kind::TextEdited;
    e.Form = &edit.Parent();
    e.Control = &edit;
    e.Text = std::move(text);
    return e;
}

InputEvent InputEvent::Expose(TForm& form, const TRect& area) {
    InputEvent e;
    e.kind = Kind::Expose;
    e.Form = &form;
    e.Area = area;
    return e;
}

} // namespace ui
