// pluie-menu.exe: what the Start-menu entry starts. The program reads Ecran.txt in the folder
// it is started in and does not run without it, while the Start menu starts programs in their
// installation folder, which the user may not write to. So this launcher makes the per-user
// settings folder (%APPDATA%\pluie, the screen saver's too), puts the starting settings file
// there when there is none (the smallest resolution that covers the primary monitor, speed 0),
// and starts pluie.exe, which sits beside it, in that folder, with the show state that the
// entry asked for.
//
// The launcher declares no DPI awareness, as the program does: the monitor's size that it
// reads is the one the program's windows are laid out in.
//
// When the folder cannot be made, the file cannot be written or the program cannot be
// started, the reason is shown in a box (a start from the menu has no console) and the exit
// code is 1.

#include "settings/Presets.h"
#include "settings/windows/AppDataSettings.h"
#include "ui/win32/SystemMessage.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace desktop = pluie::desktop;

int Fail(const std::string& text) {
    MessageBoxW(nullptr, ui::win32::Wide(text).c_str(), L"pluie", MB_OK | MB_ICONERROR);
    return 1;
}

// The launcher's own folder, from the path of its executable file.
fs::path OwnFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            return fs::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const fs::path folder = desktop::windows::SettingsFolder();
    if (folder.empty()) {
        return Fail("Pas de dossier de données d'application : les réglages (Ecran.txt) n'ont "
                    "pas de place.");
    }
    // The smallest preset whose grid covers the primary monitor, as the program sees it.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    const std::optional<ui::TSize> screen =
        width > 0 && height > 0 ? std::optional<ui::TSize>(ui::TSize{width, height}) : std::nullopt;
    const std::string starting = StartingSettingsFor(screen);
    if (const std::string problem = desktop::windows::PrepareSettingsFolder(folder, starting);
        !problem.empty()) {
        return Fail("Impossible de préparer le dossier des réglages " +
                    ui::win32::Utf8(folder.wstring()) + " :\n" + problem);
    }

    const fs::path program = OwnFolder() / L"pluie.exe";
    // The entry's show state (normal, minimized, maximized) is handed on to the program.
    STARTUPINFOW own{};
    own.cb = sizeof own;
    GetStartupInfoW(&own);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    if ((own.dwFlags & STARTF_USESHOWWINDOW) != 0) {
        start.dwFlags = STARTF_USESHOWWINDOW;
        start.wShowWindow = own.wShowWindow;
    }
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &start, &process)) {
        const unsigned long code = GetLastError();
        return Fail("Impossible de lancer " + ui::win32::Utf8(program.wstring()) + " :\n" +
                    ui::win32::SystemMessage(code));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
