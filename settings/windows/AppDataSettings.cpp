#include "settings/windows/AppDataSettings.h"

#include "settings/SettingsFile.h"
#include "ui/win32/SystemMessage.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <system_error>

namespace pluie::desktop::windows {

namespace fs = std::filesystem;

fs::path SettingsFolder() {
    wchar_t* path = nullptr;
    fs::path out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) &&
        path != nullptr && path[0] != L'\0') {
        out = fs::path(path) / L"pluie";
    }
    CoTaskMemFree(path);
    return out;
}

std::string PrepareSettingsFolder(const fs::path& folder, std::string_view starting) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        return ui::win32::Utf8(folder.wstring()) + " : " +
               (error ? error.message() : std::string("ce n'est pas un dossier"));
    }
    const fs::path file = folder / settings::SettingsFileName;
    // A file that is there (or a folder of that name) is the user's: never touched.
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return {};
    }
    // Whole or not at all: the bytes go into a hidden file of a fresh name beside it, which
    // gets the settings file's name only once they are all on the disk. The saver that reads
    // the file meanwhile never finds it empty, and a start stopped half-way leaves no empty
    // file that every later start would keep.
    fs::path temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder / (L"." + fs::path(settings::SettingsFileName).wstring() + L"-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64() + attempt));
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_HIDDEN, nullptr);
        const DWORD code = GetLastError();
        if (handle == INVALID_HANDLE_VALUE && (code != ERROR_FILE_EXISTS || attempt == 99)) {
            return ui::win32::Utf8(file.wstring()) + " : " + ui::win32::SystemMessage(code);
        }
    }
    DWORD written = 0;
    bool ok =
        WriteFile(handle, starting.data(), static_cast<DWORD>(starting.size()), &written, nullptr);
    DWORD code = GetLastError();
    if (ok && written != starting.size()) {
        ok = false;
        code = ERROR_DISK_FULL;
    }
    if (ok && !FlushFileBuffers(handle)) {
        ok = false;
        code = GetLastError();
    }
    CloseHandle(handle);
    if (ok) {
        SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Without MOVEFILE_REPLACE_EXISTING: a file that appeared meanwhile (a second start at
        // the same moment) is kept.
        ok = MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH);
        code = GetLastError();
    }
    if (ok) {
        return {};
    }
    DeleteFileW(temporary.c_str());
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        return {};
    }
    return ui::win32::Utf8(file.wstring()) + " : " + ui::win32::SystemMessage(code);
}

} // namespace pluie::desktop::windows
