// window-texts CAPTION: prints what the visible top-level windows captioned CAPTION show, one
// line per child control in creation order: its class, a tab, its text (UTF-8). A static
// control that shows an icon prints "icon" in place of its text; a checked radio button has
// a tab and "checked" after its text. The end-to-end scripts run it
// beside pluie.exe in the same Wine session to read the texts of the program's message boxes
// and dialog exactly, where a screenshot would only show pixels. Exit code 1 when no such
// window is shown.
//
// window-texts --restore CAPTION: restores the top-level windows captioned CAPTION
// (ShowWindow with SW_RESTORE, as a click on a minimized window's button in a task bar does),
// for the runs where no task bar or window manager is there to do it. Exit code 1 when there
// is no such window.
#include "tests/wine/Utf16.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

// The text of a window of another process: WM_GETTEXT is carried across processes.
std::wstring TextOf(HWND hwnd) {
    const LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    const std::wstring cls = ClassOf(child);
    std::string line = Utf8(cls) + "\t";
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        line += SendMessageW(child, STM_GETICON, 0, 0) != 0 ? "icon" : "no icon";
    } else {
        line += Utf8(TextOf(child));
    }
    const LONG type = style & BS_TYPEMASK;
    if (_wcsicmp(cls.c_str(), L"Button") == 0 &&
        (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) &&
        SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        line += "\tchecked";
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return TRUE;
}

struct Search {
    std::wstring caption;
    int found = 0;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(hwnd) || TextOf(hwnd) != search.caption) {
        return TRUE;
    }
    ++search.found;
    EnumChildWindows(hwnd, PrintChild, 0);
    return TRUE;
}

BOOL CALLBACK Restore(HWND hwnd, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    if (TextOf(hwnd) == search.caption && GetWindow(hwnd, GW_OWNER) == nullptr) {
        ++search.found;
        ShowWindow(hwnd, SW_RESTORE);
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const bool restore = argc == 3 && std::wstring(argv[1]) == L"--restore";
    if (argc != 2 && !restore) {
        std::fputs("usage: window-texts [--restore] CAPTION\n", stderr);
        return 2;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    Search search{argv[argc - 1]};
    EnumWindows(restore ? Restore : Visit, reinterpret_cast<LPARAM>(&search));
    std::fflush(stdout);
    return search.found > 0 ? 0 : 1;
}
