#pragma once

// A writer of a file looked at half-way (POSIX systems only): what a reader finds at each of
// its writes, and what a writer killed at its first write leaves behind. Built on
// filefaults::WriteWatch.

#include "FileFaults.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filefaults {

// What a reader finds where no entry is.
inline constexpr const char* kNoEntry = "(no entry)";

// Runs `writer` and returns what a reader found at `file` at each of its writes: kNoEntry, or
// the file's bytes.
inline std::vector<std::string> SeenAtEachWrite(const std::filesystem::path& file,
                                                const std::function<void()>& writer) {
    std::vector<std::string> seen;
    {
        const WriteWatch watch([&](int) {
            struct stat info {};
            if (::lstat(file.c_str(), &info) != 0) {
                seen.emplace_back(kNoEntry);
                return;
            }
            std::ifstream in(file, std::ios::binary);
            seen.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        writer();
    }
    return seen;
}

// Runs `writer` in a child process that is killed (SIGKILL) at its first write, before a byte
// of it is written; true when the child was killed there.
inline bool KilledAtFirstWrite(const std::function<void()>& writer) {
    const pid_t child = ::fork();
    if (child == 0) {
        const WriteWatch watch([](int) { ::raise(SIGKILL); });
        writer();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

} // namespace filefaults
