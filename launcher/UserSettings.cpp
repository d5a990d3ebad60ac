/*
 * Works out the per-user settings folder from the environment and puts a first settings file in it
 * without touching one already there. UserSettingsFolder gives an empty path when no home is
 * known, and PrepareUserSettings reports that as a failure. Otherwise it makes the folders,
 * creates the file exclusively and writes the text, and each failing step hands back its path and
 * errno.
 */
#include "launcher/UserSettings.h"

#include "settings/SystemReason.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace pluie::desktop {

namespace fs = std::filesystem;

fs::path UserSettingsFolder(const char* xdgConfigHome, const char* home) {
    // Only an absolute value counts: "/cfg" gives "/cfg/pluie", while a relative or empty one is
    // ignored and a home of "/home/u" gives "/home/u/.config/pluie".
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
        // The entry lives in storage that a later lookup may overwrite, so its pw_dir is turned
        // into a path before this function returns.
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
        // EEXIST is also the answer for a plain file of that name. In mid-path the next mkdir then
        // fails with ENOTDIR; as the last part it is caught by the S_ISDIR check below.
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

// Writes the whole buffer, going on after short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

bool HasSettingsEntry(const fs::path& folder) {
    // lstat does not follow links, so even a dangling link counts as an entry, just as O_EXCL
    // refuses it in PrepareUserSettings.
    struct stat info {};
    return lstat((folder / SettingsFileName).c_str(), &info) == 0;
}

PrepareResult PrepareUserSettings(const fs::path& folder, const std::string& starting) {
    if (folder.empty()) {
        return Failure("~", ENOENT);
    }
    fs::path failed;
    if (const int error = MakeFolders(folder, failed); error != 0) {
        return Failure(failed, error);
    }

    const fs::path file = folder / SettingsFileName;
    // O_EXCL: a file that appears meanwhile (a second start at the same moment) is kept.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) {
            PrepareResult kept;
            kept.Ok = true;
            return kept;
        }
        return Failure(file, errno);
    }
    const bool written = WriteAll(fd, starting);
    // Saved before close can overwrite errno; the errno of close itself is reported only when
    // every byte was written.
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        // No half-written file is left behind: the next start tries again.
        unlink(file.c_str());
        return Failure(file, error);
    }
    PrepareResult result;
    result.Ok = true;
    result.WroteStartingFile = true;
    return result;
}

} // namespace pluie::desktop
