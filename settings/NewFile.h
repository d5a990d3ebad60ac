#pragma once
// A new file that appears whole or not at all. Its bytes are written first into a file that
// the folder does not show under the wanted name: on Linux an unnamed one (O_TMPFILE), else a
// hidden one of a fresh name beside it. Only once every byte is in and on the disk does that
// file get the wanted name, by a link or a rename that never replaces an entry that is there.
// So a reader never finds the name with fewer bytes than the writer meant, and a writer stopped
// half-way (killed, out of space) leaves the name free, for the next start to try again.

#include <filesystem>
#include <string_view>

namespace settings {

struct NewFileResult {
    enum class Outcome {
        Made,         // the file is there, holding exactly the bytes
        AlreadyThere, // an entry of that name was there first (of any type); it was not touched
        Failed,       // nothing was made; Error tells why
    };
    Outcome Result = Outcome::Failed;
    int Error = 0; // an errno value, when Failed
};

// Makes the file at `path` holding exactly `bytes`, with the access mode `mode` less the
// process's umask, when the folder holds no entry of that name. The temporary file is removed
// on every failure.
NewFileResult MakeNewFile(const std::filesystem::path& path, std::string_view bytes, int mode);

} // namespace settings
