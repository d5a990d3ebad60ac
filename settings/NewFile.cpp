#include "settings/NewFile.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

namespace settings {

namespace {

namespace fs = std::filesystem;

using Outcome = NewFileResult::Outcome;

NewFileResult Failure(int error) {
    return {Outcome::Failed, error};
}

bool HasEntry(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Writes all of bytes, going on after short writes and interruptions, and makes them reach the
// disk before the file gets its name: a name that outlives a crash of the system must not stand
// for fewer bytes either.
bool WriteAndSync(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = ::write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
#ifdef _WIN32
    return ::_commit(fd) == 0;
#else
    // EINVAL: a file system that has nothing to synchronize.
    return ::fsync(fd) == 0 || errno == EINVAL;
#endif
}

#ifdef O_TMPFILE
// The unnamed way: the file has no name at all until it is linked, so that even a writer killed
// half-way leaves nothing behind. Nothing when this system or file system has no unnamed
// files, or no way to link one: the named way is taken then.
std::optional<NewFileResult> MakeUnnamed(const fs::path& path, std::string_view bytes, int mode) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        // EISDIR: a kernel that does not know O_TMPFILE took the folder itself.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return std::nullopt;
        }
        return Failure(errno);
    }
    if (!WriteAndSync(fd, bytes)) {
        const int error = errno;
        ::close(fd);
        return Failure(error);
    }
    // linkat fails with EEXIST when the name is taken: it never replaces what is there.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    const int error = errno;
    ::close(fd);
    if (linked == 0) {
        return NewFileResult{Outcome::Made};
    }
    if (error == EEXIST) {
        return NewFileResult{Outcome::AlreadyThere};
    }
    // No /proc to name the file by (or none that this process may look into: the folder let
    // the file be made, so the link is not what is refused), or no links on this file system.
    if (error == ENOENT || error == EACCES || error == EPERM || error == EOPNOTSUPP ||
        error == ENOTSUP) {
        return std::nullopt;
    }
    return Failure(error);
}
#endif

int OpenNew(const fs::path& path, int mode) {
#ifdef _WIN32
    (void)mode;
    return ::_wopen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
#else
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
#endif
}

void Remove(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Gives the complete file `from` the name `to` unless an entry of that name is there: 0, or an
// errno value (EEXIST when the name is taken). `from` is gone on success.
int Publish(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // The run-time library's rename never replaces a file that is there.
    if (::_wrename(from.c_str(), to.c_str()) == 0) {
        return 0;
    }
    const int error = errno;
    return error == EEXIST || HasEntry(to) ? EEXIST : error;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOTSUP) {
        return errno;
    }
    // A file system without the no-replace rename: a second name, which link gives only where
    // there is none, then the temporary name removed.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
#endif
}

// The named way: a hidden file of a fresh name beside the wanted one, renamed once complete.
NewFileResult MakeNamed(const fs::path& path, std::string_view bytes, int mode) {
    std::random_device random;
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        fs::path name = ".";
        name += path.filename();
        name += "-" + std::to_string(random());
        temporary = path.parent_path() / name;
        fd = OpenNew(temporary, mode);
        if (fd < 0 && (errno != EEXIST || attempt == 99)) {
            return Failure(errno);
        }
    }
    if (!WriteAndSync(fd, bytes)) {
        const int error = errno;
        ::close(fd);
        Remove(temporary);
        return Failure(error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        Remove(temporary);
        return Failure(error);
    }
    const int error = Publish(temporary, path);
    if (error != 0) {
        Remove(temporary);
    }
    if (error == EEXIST) {
        return {Outcome::AlreadyThere};
    }
    return error == 0 ? NewFileResult{Outcome::Made} : Failure(error);
}

} // namespace

NewFileResult MakeNewFile(const fs::path& path, std::string_view bytes, int mode) {
    // The usual case of a start that finds its file: nothing is written.
    if (HasEntry(path)) {
        return {Outcome::AlreadyThere};
    }
#ifdef O_TMPFILE
    if (auto made = MakeUnnamed(path, bytes, mode)) {
        return *made;
    }
#endif
    return MakeNamed(path, bytes, mode);
}

} // namespace settings
