// Stands in for the system's settings page in the tests of pluie.scr: a borderless grey window
// at (100, 50) of 320 x 240 with a magenta preview child of 152 x 112 at (20, 30) in it. The
// child's handle is printed in decimal on the first line of the output, the top-level
// window's on the second, the desktop window's (GetDesktopWindow) on the third and the shell's
// desktop window's (GetShellWindow, 0 when there is none) on the fourth. Files that appear in the
// current folder are requests, each taken once (the file is removed, so that it can be made again):
// - "resize-preview": the preview child becomes 240 x 180, as a settings page laid out again;
// - "activate": the top-level window takes the activation, as when the user clicks another
//   program;
// - "report-owner": one line "owner enabled" or "owner disabled" for the top-level window,
//   then one line "owned CLASS" per visible window that it owns;
// - "list-preview": one line per window inside the preview ("child CLASS WxH+X+Y PROCESS
//   VISIBLE": its place in the preview's client area, "own" or "other" process);
// - "close-preview": the same list, then the top-level window is destroyed while this program
//   goes on;
// - "end-host" (or two minutes): the program ends.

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

BOOL CALLBACK PrintOwned(HWND window, LPARAM owner) {
    if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner) && IsWindowVisible(window)) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        std::printf("owned %ls\n", name);
    }
    return TRUE;
}

bool Exists(const wchar_t* name) {
    return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
}

// True once for each time the file appears: it is removed.
bool Requested(const wchar_t* name) {
    return Exists(name) && DeleteFileW(name);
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
    const auto number = [](HWND window) {
        return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window));
    };
    std::printf("%llu\n%llu\n%llu\n%llu\n", number(preview), number(top),
                number(GetDesktopWindow()), number(GetShellWindow()));
    std::fflush(stdout);

    const ULONGLONG end = GetTickCount64() + 120'000;
    while (GetTickCount64() < end && !Exists(L"end-host")) {
        if (top != nullptr && Requested(L"resize-preview")) {
            SetWindowPos(preview, nullptr, 0, 0, 240, 180,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (top != nullptr && Requested(L"activate")) {
            SetForegroundWindow(top);
            SetActiveWindow(top);
        }
        if (top != nullptr && Requested(L"report-owner")) {
            std::printf("owner %s\n", IsWindowEnabled(top) ? "enabled" : "disabled");
            EnumWindows(PrintOwned, reinterpret_cast<LPARAM>(top));
            std::fflush(stdout);
        }
        if (top != nullptr && Requested(L"list-preview")) {
            EnumChildWindows(preview, PrintChild, reinterpret_cast<LPARAM>(preview));
            std::fflush(stdout);
        }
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
