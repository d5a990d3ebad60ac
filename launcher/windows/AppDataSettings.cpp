/*
 * Finds the roaming application data folder and puts a first settings file in it, keeping a file
 * that is already there. Results travel as plain values: an empty path means no folder was found,
 * and an empty string from PrepareSettingsFolder means success, whether the file was written or
 * kept.
 */
#include "launcher/windows/AppDataSettings.h"

#include "launcher/UserSettings.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <system_error>

namespace pluie::desktop::windows {

namespace fs = std::filesystem;

// The system's text usually ends in a full stop and a line break, which are stripped so that it
// fits inside a longer message. An error without a text, say 5, becomes "erreur 5".
std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n > 0 ? std::wstring(text, n) : L"erreur " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
        message.pop_back();
    }
    return ui::win32::Utf8(message);
}

fs::path SettingsFolder() {
    wchar_t* path = nullptr;
    fs::path out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) &&
        path != nullptr && path[0] != L'\0') {
        out = fs::path(path) / L"pluie";
    }
    // The buffer must be freed even when the call failed; freeing null does nothing.
    CoTaskMemFree(path);
    return out;
}

std::string PrepareSettingsFolder(const fs::path& folder, std::string_view starting) {
    std::error_code error;
    fs::create_directories(folder, error);
    // is_directory runs only after a successful creation and sets error anew, so a clear error
    // here means that the path exists but is no folder.
    if (error || !fs::is_directory(folder, error)) {
        return ui::win32::Utf8(folder.wstring()) + " : " +
               (error ? error.message() : std::string("ce n'est pas un dossier"));
    }
    const fs::path file = folder / SettingsFileName;
    // CREATE_NEW: a file that appears meanwhile (a second start at the same moment) is kept.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            return {};
        }
        return ui::win32::Utf8(file.wstring()) + " : " + SystemMessage(code);
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(handle, starting.data(), static_cast<DWORD>(starting.size()), &written, nullptr) &&
        written == starting.size();
    // Read before CloseHandle, which may replace the last error.
    const DWORD code = GetLastError();
    // The handle shares nothing, so the file cannot be deleted until it is closed.
    CloseHandle(handle);
    if (!ok) {
        // No half-written file is left behind: the next start tries again.
        DeleteFileW(file.c_str());
        return ui::win32::Utf8(file.wstring()) + " : " + SystemMessage(code);
    }
    return {};
}

} // namespace pluie::desktop::windows
