#pragma once
// The native side of pluie.scr: the full-screen window that any input ends (on its monitor, at
// the scale of its DPI), the DPI awareness of its other windows, and the window it
// draws into inside the system's preview. Handles are passed as void*, so that this header
// does not include windows.h. Where its settings live: settings/windows/AppDataSettings.h.

#include "ui/Backend.h"
#include "ui/Forms.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace saver::windows {

// Where a full-screen window goes: its monitor, whether it takes the keyboard (the first
// monitor's window; the others never take the activation, so that the keys stay with it), and
// the mark of its run (MonitorGroup::Run), which tells the run's windows from other programs'.
struct FullScreenPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool TakesKeyboard = true;
    std::uint32_t Run = 0;
};

// Wraps a window of the Win32 backend for the full-screen run: on its monitor, on top of every
// other window, no mouse cursor, its pixels drawn at the whole-number scale of the monitor's
// DPI (ScrPixelScale; the form sees the monitor's size divided by it), and any
// key, button, wheel turn, mouse movement beyond a few pixels or another program's window
// taking the activation requests the end of the run.
std::unique_ptr<ui::NativeWindow> EndOnInput(std::unique_ptr<ui::NativeWindow> window,
                                             const FullScreenPlace& place);

// The thread's windows made from now on are not DPI aware: the system stretches them as it
// does the program's (the settings dialog keeps its pixel layout). Nothing where the system
// has no such setting.
void UseUnawareWindows();

// The thread's windows made from now on have the DPI awareness of window (the system's
// preview, which the saver's own window goes into). Nothing where the system has none.
void UseAwarenessOf(void* window);

// A child window filling the client area of parent (the system's preview), drawn from the
// form's surface; when parent is resized, the window follows it. It takes no input. When the
// parent goes away the run is asked to end. Throws ui::Exception when parent is no window, or
// one that no settings page gives and nothing would end: the desktop window, a top-level
// window, or a window of the shell's desktop.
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
