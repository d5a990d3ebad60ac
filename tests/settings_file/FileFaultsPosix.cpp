/*
 * Produces file errors in two ways: through real system state (a bound socket, a lowered size
 * limit) and through read, write, open and renameat2 defined here in the test program's own code.
 * Constructors of the latter kind of guard set namespace variables, the four functions consult
 * them on each call, and the destructors clear them. That state is shared by the whole process, so
 * guards of one kind must not overlap: the first one destroyed ends the fault for both.
 */
#include "FileFaults.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace filefaults {

namespace fs = std::filesystem;

struct UnopenableFile::State {
    fs::path path;
    // Tells the entry made here from another socket later put at the same path.
    ino_t inode = 0;
};

UnopenableFile::UnopenableFile(const fs::path& path) : state_(std::make_unique<State>()) {
    state_->path = path;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // The path needs room for its closing zero byte, so a name exactly as long as sun_path is
    // refused too.
    if (name.size() >= sizeof(address.sun_path)) {
        ::close(fd);
        throw std::runtime_error("socket path too long: " + name);
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    // Binding creates the entry on disk, and it outlives the descriptor. A path that already
    // exists makes bind fail.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    struct stat info {};
    if (bound != 0 || ::lstat(name.c_str(), &info) != 0) {
        throw std::runtime_error("bind failed: " + name);
    }
    state_->inode = info.st_ino;
}

// Frees the state only; the socket's entry stays on disk for the caller to remove.
UnopenableFile::~UnopenableFile() = default;

bool UnopenableFile::Intact() const {
    struct stat info {};
    // lstat does not follow links, so a symbolic link put in the socket's place counts as a
    // change.
    return ::lstat(state_->path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
           info.st_ino == state_->inode;
}

namespace {

// The signal that the system sends when a write passes the limit is ignored, so the write
// just fails.
class FileSizeLimit : public FailingSave {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Set before the limit is lowered and restored after it is raised, since the signal's
        // default action would end the process.
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit changes; with the hard limit untouched, the destructor may raise it
        // again without special rights.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() override {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};

} // namespace

std::unique_ptr<FailingSave> FailingSave::Arrange(const fs::path&, std::size_t newSize) {
    // A size of 1 would give a limit of 0, letting no byte through, and 0 - 1 would wrap to the
    // largest size. A size of 8 gives 7: seven bytes fit and the eighth fails.
    if (newSize < 2) {
        return nullptr;
    }
    return std::make_unique<FileSizeLimit>(static_cast<rlim_t>(newSize - 1));
}

std::size_t OpenFileCount() {
    // The listing holds an entry for the descriptor it is itself read through, so compare two
    // counts rather than rely on one.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

namespace {

std::atomic<int> interrupted_reads = 0;
std::atomic<int> interrupted_writes = 0;

// Takes one interruption from `left` when there is one.
bool TakeInterruption(std::atomic<int>& left) {
    int n = left.load();
    while (n > 0) {
        // On failure the exchange reloads n, so the loop tests the current count again. Two
        // threads seeing 1 cannot both take it, and the count never drops below zero.
        if (left.compare_exchange_weak(n, n - 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

InterruptedCalls::InterruptedCalls(int reads, int writes) {
    interrupted_reads = reads;
    interrupted_writes = writes;
}

InterruptedCalls::~InterruptedCalls() {
    interrupted_reads = 0;
    interrupted_writes = 0;
}

int InterruptedCalls::ReadsLeft() const {
    return interrupted_reads;
}

int InterruptedCalls::WritesLeft() const {
    return interrupted_writes;
}

namespace {

// A plain pointer, so that a write made after this file's objects are destroyed at exit finds
// no watch.
std::function<void(int)>* write_watch = nullptr;
// Keeps a write made by the watch itself from calling the watch again; being per thread, it leaves
// other threads' writes watched.
thread_local bool in_write_watch = false;
std::atomic<bool> without_unnamed_files = false;
std::atomic<bool> without_no_replace_rename = false;

} // namespace

WriteWatch::WriteWatch(std::function<void(int fd)> before) {
    write_watch = new std::function<void(int)>(std::move(before));
}

WriteWatch::~WriteWatch() {
    // The pointer is cleared before the function is deleted, so a write during its destruction
    // finds no watch.
    delete std::exchange(write_watch, nullptr);
}

OlderFileSystem::OlderFileSystem(bool withoutNoReplaceRename) {
    without_unnamed_files = true;
    without_no_replace_rename = withoutNoReplaceRename;
}

OlderFileSystem::~OlderFileSystem() {
    without_unnamed_files = false;
    without_no_replace_rename = false;
}

} // namespace filefaults

// The program's read and write: the system's calls, but for the interruptions asked for.
extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    if (filefaults::TakeInterruption(filefaults::interrupted_reads)) {
        errno = EINTR;
        return -1;
    }
    // A direct system call, because calling read by name would come back here; syscall also sets
    // errno on failure.
    return ::syscall(SYS_read, fd, buffer, count);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    if (filefaults::TakeInterruption(filefaults::interrupted_writes)) {
        errno = EINTR;
        return -1;
    }
    // An interrupted write has returned by now, so the watch sees only writes about to reach the
    // system.
    if (fd > 2 && filefaults::write_watch && !filefaults::in_write_watch) {
        filefaults::in_write_watch = true;
        (*filefaults::write_watch)(fd);
        filefaults::in_write_watch = false;
    }
    return ::syscall(SYS_write, fd, buffer, count);
}

// The program's open and renameat2: the system's calls, but for what an older file system
// lacks.
extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode argument is passed only in these two cases, and reading it otherwise is undefined.
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared, or opening a folder
    // would match.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && filefaults::without_unnamed_files) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
    // Renames without this flag still go through, so a caller can fall back to one.
    if ((flags & RENAME_NOREPLACE) != 0 && filefaults::without_no_replace_rename) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}
