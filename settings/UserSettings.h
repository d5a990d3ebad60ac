#pragma once

// Where a desktop user's settings live. The program itself reads Ecran.txt in the folder it is
// started in; the menu's launcher (and any other program started from the desktop rather than
// from a terminal) runs it in the per-user folder that this file defines:
//
//   $XDG_CONFIG_HOME/pluie   when XDG_CONFIG_HOME holds an absolute path,
//   $HOME/.config/pluie      otherwise (the password database's home folder when HOME is
//                            unset or empty).
//
// A new user has no settings file there; PrepareUserSettings puts the starting one in place
// (StartingSettingsFor, settings/Presets.h).

#include "settings/SettingsFile.h"

#include <filesystem>
#include <string>

namespace pluie::desktop {

// The per-user settings folder for the given values of XDG_CONFIG_HOME and HOME (either may
// be null). An empty or relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules
// ask. Returns an empty path when no home folder can be found.
std::filesystem::path UserSettingsFolder(const char* xdgConfigHome, const char* home);

// The same, from this process's environment and password database entry.
std::filesystem::path UserSettingsFolder();

struct PrepareResult {
    bool Ok = false;
    // Whether the starting settings file was written (false when one was already there).
    bool WroteStartingFile = false;
    // When !Ok: the path that could not be made or written, and why (settings/SystemReason.h).
    std::filesystem::path FailedPath;
    std::string Reason;
};

// Makes `folder` (missing parts with mode 0700) and writes `starting` as the settings file into
// it when the folder holds no entry of that name, whole or not at all (settings::MakeNewFile: a
// reader never finds it empty, a start stopped half-way leaves no file). A file that is there,
// or that appears meanwhile, is never touched, whatever it holds: the program reports on its
// contents itself.
PrepareResult PrepareUserSettings(const std::filesystem::path& folder, const std::string& starting);

// Whether the folder holds an entry of the settings file's name (of any type: a folder there
// is kept as well).
bool HasSettingsEntry(const std::filesystem::path& folder);

} // namespace pluie::desktop
