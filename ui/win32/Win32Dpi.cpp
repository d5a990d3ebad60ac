/*
 * Finds the DPI at a desktop point and switches the calling thread's DPI awareness. System
 * functions that may be absent are fetched by name at run time, and their pointers are tested
 * before use. The awareness calls affect only windows created afterwards on the same thread, so
 * they must come before the creation.
 */
#include "ui/win32/Win32Dpi.h"

#include "ui/win32/Win32Internal.h"

namespace ui::win32 {

unsigned MonitorDpi(int x, int y) {
    // GetDpiForMonitor is in shcore.dll from Windows 8.1 on: looked up, not imported, so that
    // the program still starts where it is missing.
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    // Looked up once, at the first call; the DLL stays loaded, so the kept pointer remains valid.
    static const auto getDpi = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore == nullptr ? nullptr
                                 : reinterpret_cast<GetDpiForMonitor>(reinterpret_cast<void*>(
                                       GetProcAddress(shcore, "GetDpiForMonitor")));
    }();
    // A point on no monitor gets the primary one's DPI.
    HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTOPRIMARY);
    UINT dpiX = 0;
    UINT dpiY = 0;
    constexpr int kEffectiveDpi = 0; // MDT_EFFECTIVE_DPI
    if (getDpi != nullptr && monitor != nullptr &&
        SUCCEEDED(getDpi(monitor, kEffectiveDpi, &dpiX, &dpiY)) && dpiX != 0) {
        return dpiX;
    }
    HDC dc = GetDC(nullptr);
    // The fallback is one value for the whole desktop; 96 means 100% scaling.
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

namespace {

using SetThreadAwareness = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

// Looked up, not imported: the calls are from Windows 10 1607 on.
SetThreadAwareness ThreadAwarenessSetter() {
    return reinterpret_cast<SetThreadAwareness>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
}

} // namespace

void UseUnawareWindows() {
    // The previous context is not kept, so the setting lasts until the thread's awareness is set
    // again.
    if (const auto set = ThreadAwarenessSetter()) {
        set(DPI_AWARENESS_CONTEXT_UNAWARE);
    }
}

void UseAwarenessOf(void* window) {
    using GetWindowAwareness = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    const auto get = reinterpret_cast<GetWindowAwareness>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetWindowDpiAwarenessContext")));
    const auto set = ThreadAwarenessSetter();
    HWND hwnd = static_cast<HWND>(window);
    // A null or already destroyed window leaves the thread's awareness unchanged.
    if (get == nullptr || set == nullptr || hwnd == nullptr || !IsWindow(hwnd)) {
        return;
    }
    if (DPI_AWARENESS_CONTEXT context = get(hwnd); context != nullptr) {
        set(context);
    }
}

} // namespace ui::win32
