#pragma once
// A form's window made modal to a window of another program (a system settings page that
// starts a program's dialog). Without windows.h: the owner is passed as void*.

namespace ui {
class TForm;
}

namespace ui::win32 {

// While it lives, the top-level window of form belongs to owner and is modal to it: it stays
// above owner, and owner takes no input (it is disabled) until the window is hidden or
// destroyed, or at the latest until this object ends. Nothing when owner is no window, or the
// form's window is not the backend's own; an owner that was disabled already is left so.
class ModalOwner {
public:
    ModalOwner(TForm& form, void* owner);
    ~ModalOwner();
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

private:
    void* owner_ = nullptr; // the window this object disabled, if any
};

} // namespace ui::win32
