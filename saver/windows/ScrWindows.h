#pragma once
// The native side of pluie.scr: the full-screen window that any input ends, and the window it
// draws into inside the system's preview. Handles are passed as void*, so that this header
// does not include windows.h. Where its settings live: launcher/windows/AppDataSettings.h.

#include "ui/Backend.h"
#include "ui/Forms.h"

#include <filesystem>
#include <memory>
#include <string>

namespace saver::windows {

// Wraps a window of the Win32 backend for the full-screen run: on top of every other window,
// no mouse cursor, and any key, button, wheel turn, mouse movement beyond a few pixels or
// another program's window taking the activation requests the end of the run.
std::unique_ptr<ui::NativeWindow> EndOnInput(std::unique_ptr<ui::NativeWindow> window);

// A child window filling the client area of parent (the system's preview), drawn from the
// form's surface; when parent is resized, the window follows it. It takes no input. When the
// parent goes away the run is asked to end. Throws ui::Exception when parent is no window.
std::unique_ptr<ui::NativeWindow> OpenPreviewWindow(ui::TForm& form, void* parent);

// While it lives, the top-level window of form belongs to owner (the system's settings page)
// and is modal to it: it stays above owner, and owner takes no input (it is disabled) until
// the window is hidden or destroyed, or at the latest until this object ends. Nothing when
// owner is no window; an owner that was disabled already is left so.
class ModalOwner {
public:
    ModalOwner(ui::TForm& form, void* owner);
    ~ModalOwner();
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

private:
    void* owner_ = nullptr; // the window this object disabled, if any
};

} // namespace saver::windows
