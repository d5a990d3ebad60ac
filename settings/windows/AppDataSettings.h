#pragma once
// Where a Windows user's settings live: the roaming application-data folder with "pluie" after
// it, shared by the screen saver (which the system starts in a folder of its own) and the
// Start-menu entry's launcher (which runs the program there). Handles and error codes are kept
// out of this header, so that it does not include windows.h.

#include <filesystem>
#include <string>
#include <string_view>

namespace pluie::desktop::windows {

// %APPDATA%\pluie, as the system names the roaming application-data folder; empty when it
// names none.
std::filesystem::path SettingsFolder();

// Makes the folder and, when it holds no entry of the settings file's name, writes `starting`
// there as the settings file, whole or not at all: the bytes go into a hidden file beside it,
// which takes the name once they are on the disk, and never over a file that appeared
// meanwhile (a file that is there is never touched; the hidden file is removed on a failure).
// Empty on success, else the reason in French, naming the path.
std::string PrepareSettingsFolder(const std::filesystem::path& folder, std::string_view starting);

} // namespace pluie::desktop::windows
