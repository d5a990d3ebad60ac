// Stands in for the system's settings page in the tests of pluie.scr /p: a borderless grey
// window at (100, 50) of 320 x 240 with a magenta child of 152 x 112 at (20, 30) in it, the
// child's handle printed in decimal on the first line of the output. When a file named
// "close-preview" appears in the current folder, one line per window inside the preview is
// printed ("child CLASS WxH+X+Y PROCESS VISIBLE": its place in the preview's client area,
// "own" or "other" process), then the window is destroyed while this program goes on; when
// "end-host" appears (or after two minutes), it ends.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

HBRUSH grey = nullptr;
HBRUSH magenta = nullptr;

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        const bool child = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0;
        FillRect(reinterpret_cast<HDC>(wParam), &r, child ? magenta : grey);
        return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM parent) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, reinterpret_cast<HWND>(parent), reinterpret_cast<POINT*>(&r), 2);
    DWORD process = 0;
    GetWindowThreadProcessId(child, &process);
    std::printf("child %ls %ldx%ld+%ld+%ld %s %s\n", name, r.right - r.left, r.bottom - r.top,
                r.left, r.top, process == GetCurrentProcessId() ? "own" : "other",
                IsWindowVisible(child) ? "visible" : "hidden");
    return TRUE;
}

bool Exists(const wchar_t* name) {
    return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int main() {
    grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    magenta = CreateSolidBrush(RGB(0xFF, 0x00, 0xFF));
    WNDCLASSW cls{};
    cls.lpfnWndProc = Proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.lpszClassName = L"PreviewHost";
    RegisterClassW(&cls);
    HWND top =
        CreateWindowExW(0, L"PreviewHost", L"preview host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                        100, 50, 320, 240, nullptr, nullptr, cls.hInstance, nullptr);
    HWND preview = CreateWindowExW(0, L"PreviewHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                   20, 30, 152, 112, top, nullptr, cls.hInstance, nullptr);
    if (top == nullptr || preview == nullptr) {
        std::fprintf(stderr, "preview host: no window (%lu)\n", GetLastError());
        return 1;
    }
    std::printf("%llu\n",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(preview)));
    std::fflush(stdout);

    const ULONGLONG end = GetTickCount64() + 120'000;
    while (GetTickCount64() < end && !Exists(L"end-host")) {
        if (top != nullptr && Exists(L"close-preview")) {
            EnumChildWindows(preview, PrintChild, reinterpret_cast<LPARAM>(preview));
            std::fflush(stdout);
            DestroyWindow(top);
            top = nullptr;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    }
    return 0;
}
