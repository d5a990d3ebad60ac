#pragma once
// A form's controls as system windows: what Win32Window keeps of each (Win32Controls.cpp builds
// and updates them, Win32Window.cpp answers their messages).

#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <vector>

namespace ui::win32 {

// One control's system window(s) and the drawing objects they use.
struct Win32Window::Mirror {
    TControl* Control = nullptr;
    HWND Window = nullptr;
    std::vector<HWND> Radios;
    HFONT Font = nullptr;
    HBRUSH Background = nullptr; // an edit box's own colour
    HIMAGELIST Glyph = nullptr;  // a flat button's picture, its background masked out
    bool Hot = false;

    ~Mirror() {
        if (Font != nullptr) {
            DeleteObject(Font);
        }
        if (Background != nullptr) {
            DeleteObject(Background);
        }
        if (Glyph != nullptr) {
            ImageList_Destroy(Glyph);
        }
    }
};

// The text of a system window.
std::wstring TextOf(HWND hwnd);

} // namespace ui::win32
