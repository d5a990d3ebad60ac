#include "ui/win32/Win32ModalOwner.h"

#include "ui/Forms.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

namespace ui::win32 {

namespace {

// On the owned window: the owner takes input again as soon as the window goes away, before the
// system looks for a window to activate, so that the activation returns to the owner.
LRESULT CALLBACK OwnedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                           DWORD_PTR owner) {
    if ((message == WM_SHOWWINDOW && wParam == FALSE) || message == WM_DESTROY) {
        EnableWindow(reinterpret_cast<HWND>(owner), TRUE);
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, OwnedProc, 1);
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace

ModalOwner::ModalOwner(TForm& form, void* owner) {
    form.HandleNeeded();
    auto* window = dynamic_cast<Win32Window*>(form.Native());
    HWND hwnd = static_cast<HWND>(owner);
    if (window == nullptr || hwnd == nullptr || !IsWindow(hwnd)) {
        return;
    }
    HWND own = static_cast<HWND>(window->Handle());
    SetWindowLongPtrW(own, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd));
    // EnableWindow answers whether the window was disabled before.
    if (EnableWindow(hwnd, FALSE) == FALSE) {
        owner_ = hwnd;
        SetWindowSubclass(own, OwnedProc, 1, reinterpret_cast<DWORD_PTR>(hwnd));
    }
}

ModalOwner::~ModalOwner() {
    HWND owner = static_cast<HWND>(owner_);
    if (owner != nullptr && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
    }
}

} // namespace ui::win32
