#pragma once
// What the parts of the Win32 backend share: the system headers and a few helpers. Also for
// the Windows-only code of the programs beside the backend (their entry points).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <commctrl.h>

#include "ui/Classes.h"
#include "ui/Graphics.h"

#include <cstdint>
#include <memory>

namespace ui {
class NativeWindow;
class TForm;
} // namespace ui

namespace ui::win32 {

constexpr const wchar_t* kFormClass = L"PluieForm";
constexpr const wchar_t* kNoticeClass = L"PluieNotice";

inline COLORREF ColorRefOf(TPixel p) {
    return RGB(RedOf(p), GreenOf(p), BlueOf(p));
}

// The header of a 32-bit top-down picture of width x height: the library's pixels (0xFFRRGGBB)
// are the system's BGRX layout already.
inline BITMAPINFO TopDownBitmapInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

inline HWND Hwnd(void* handle) {
    return static_cast<HWND>(handle);
}

// The application's icon from the program's resources (null when it has none).
HICON ProgramIcon(int size);

// The shift keys held now, as the library counts them.
TShiftState KeyboardShift();

// Registers the window classes of the backend once.
void RegisterClasses();

// Puts the rows of area of surface on the client area of hwnd at once (children clipped out),
// each pixel as scale x scale pixels of the window, then looks at the thread's queue: under
// Wine the drawing reaches the display only then, and during a long handler nobody else looks.
void PushSurface(HWND hwnd, const TBitmap& surface, const TRect& area, int scale = 1);

// Answers WM_PAINT: the area the system asks for shows what the surface holds (`background`
// beyond it), each pixel of the surface as scale x scale pixels of the window, and is returned
// in the surface's pixels, for the library to be told of the expose; the library decides what
// the area shows from then on.
TRect PaintFromSurface(HWND hwnd, const TBitmap& surface, HBRUSH background, int scale = 1);

class Win32Backend;

// The window of a form placed over one monitor (WindowPlace::Covering;
// Win32CoveringWindow.cpp).
std::unique_ptr<NativeWindow> OpenCoveringWindow(Win32Backend& backend, TForm& form);

// The window of a form inside the window `parent` that the system gives, the parent of a
// screen saver's preview (WindowPlace::Given; Win32PreviewWindow.cpp). Throws ui::Exception
// when parent is no window, or one that no settings page gives and nothing would end: the
// desktop window, a top-level window, or a window of the shell's desktop.
std::unique_ptr<NativeWindow> OpenPreviewWindow(Win32Backend& backend, TForm& form,
                                                std::uint64_t parent);

} // namespace ui::win32
