#include "settings/UserSettings.h"

#include "settings/NewFile.h"
#include "settings/SystemReason.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pluie::desktop {

namespace fs = std::filesystem;

fs::path UserSettingsFolder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        return fs::path(xdgConfigHome) / "pluie";
    }
    if (home == nullptr || home[0] == '\0') {
        return {};
    }
    return fs::path(home) / ".config" / "pluie";
}

fs::path UserSettingsFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return UserSettingsFolder(std::getenv("XDG_CONFIG_HOME"), home);
}

namespace {

PrepareResult Failure(const fs::path& path, int error) {
    PrepareResult result;
    result.FailedPath = path;
    result.Reason = settings::SystemReason(error);
    return result;
}

// Makes every missing folder of `folder`, outermost first. mkdir is asked directly (rather than
// through std::filesystem::create_directories) for the 0700 mode of the XDG rules.
int MakeFolders(const fs::path& folder, fs::path& failed) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) {
            continue;
        }
        failed = partial;
        return errno;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        failed = folder;
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        failed = folder;
        return ENOTDIR;
    }
    return 0;
}

} // namespace

bool HasSettingsEntry(const fs::path& folder) {
    struct stat info {};
    return lstat((folder / settings::SettingsFileName).c_str(), &info) == 0;
}

PrepareResult PrepareUserSettings(const fs::path& folder, const std::string& starting) {
    if (folder.empty()) {
        return Failure("~", ENOENT);
    }
    fs::path failed;
    if (const int error = MakeFolders(folder, failed); error != 0) {
        return Failure(failed, error);
    }

    const fs::path file = folder / settings::SettingsFileName;
    // Whole or not at all: a saver that reads the file meanwhile never finds it empty, and a
    // start stopped half-way leaves no empty file, which every later start would keep. A file
    // that appears meanwhile (a second start at the same moment) is kept.
    const settings::NewFileResult made = settings::MakeNewFile(file, starting, 0644);
    if (made.Result == settings::NewFileResult::Outcome::Failed) {
        return Failure(file, made.Error);
    }
    PrepareResult result;
    result.Ok = true;
    result.WroteStartingFile = made.Result == settings::NewFileResult::Outcome::Made;
    return result;
}

} // namespace pluie::desktop
