#pragma once

// Files that cannot be opened, saves that fail once they have begun, and the count of open
// files: what the settings file's tests need from the system, made on each system with what it
// offers (FileFaultsPosix.cpp, FileFaultsWindows.cpp).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace filefaults {

// A file of the given name that exists and is no folder, yet that nobody can open while this
// object lives, not even the superuser. On POSIX systems it is a socket; on Windows a file that
// this process holds open without sharing it.
class UnopenableFile {
public:
    explicit UnopenableFile(const std::filesystem::path& path);
    ~UnopenableFile();
    UnopenableFile(const UnopenableFile&) = delete;
    UnopenableFile& operator=(const UnopenableFile&) = delete;

    // Whether the entry is still the one made here: neither replaced, removed nor written to.
    bool Intact() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// While it lives, a save of newSize bytes over the existing file fails once it has begun to
// change the file, as on a full disk. On POSIX systems the largest file size this process may
// write is lowered below newSize, so the write itself fails at its last byte. Windows has no
// such limit: a view of the file is mapped, so the new bytes are written but the file cannot
// be shortened to their length.
class FailingSave {
public:
    virtual ~FailingSave() = default;

    // Nothing when this system cannot make such a save fail (on Windows: when the new content
    // is not shorter than the file).
    static std::unique_ptr<FailingSave> Arrange(const std::filesystem::path& file,
                                                std::size_t newSize);
};

// How many files this process holds open.
std::size_t OpenFileCount();

#ifndef _WIN32
// While it lives, the next `reads` reads and `writes` writes that this process makes fail with
// EINTR before they move a byte, as when a signal arrives first (POSIX systems only: the
// test program's own read and write stand in for the system's).
class InterruptedCalls {
public:
    InterruptedCalls(int reads, int writes);
    ~InterruptedCalls();
    InterruptedCalls(const InterruptedCalls&) = delete;
    InterruptedCalls& operator=(const InterruptedCalls&) = delete;

    // The interruptions not yet made.
    int ReadsLeft() const;
    int WritesLeft() const;
};

// While it lives, `before` runs ahead of each write that this process makes to a descriptor
// other than the standard streams, with that descriptor: a look at the disk while a writer is
// half-way, or the writer stopped there (POSIX systems only, as InterruptedCalls).
class WriteWatch {
public:
    explicit WriteWatch(std::function<void(int fd)> before);
    ~WriteWatch();
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;
};

// While it lives, this process meets a file system as older or network ones are: no unnamed
// files (an opening with O_TMPFILE fails with EOPNOTSUPP) and, when `withoutNoReplaceRename`,
// no rename that refuses to replace (renameat2 with RENAME_NOREPLACE fails with EINVAL).
class OlderFileSystem {
public:
    explicit OlderFileSystem(bool withoutNoReplaceRename);
    ~OlderFileSystem();
    OlderFileSystem(const OlderFileSystem&) = delete;
    OlderFileSystem& operator=(const OlderFileSystem&) = delete;
};
#endif

} // namespace filefaults
