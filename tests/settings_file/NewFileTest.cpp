// A new file made whole or not at all: what a reader finds while it is written, what a writer
// stopped half-way or a failed write leaves, and an entry of that name, there first or
// appearing meanwhile, that is kept. Each case on this system and on the file systems that lack
// unnamed files or the no-replace rename.

#include "settings/NewFile.h"

#include "FileFaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include "StoppedWriter.h"
#include "WithoutFileOverride.h"

#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using settings::MakeNewFile;
using Outcome = settings::NewFileResult::Outcome;

// Six bytes: "7", CR, LF, "0", CR, LF. AFailedWriteLeavesNothing hands that count to
// FailingSave::Arrange as a plain 6, so the two change together.
constexpr const char* kBytes = "7\r\n0\r\n";

// A fresh folder for one case, removed with everything in it at the end.
class Folder {
public:
    // create_directory returns false when a folder of that name is there already, so another run's
    // folder is not taken over: the next attempt draws a new number.
    Folder() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() / ("pluie-new-" + std::to_string(random() % 1000000000));
            if (fs::create_directory(candidate)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no fresh temporary folder");
    }
    // The owner's rights come back first: AFolderThatMayNotBeWrittenIsReported takes away the
    // right to write, without which entries could not be removed. The error_code overloads keep a
    // failed clean-up from throwing out of the destructor.
    ~Folder() {
        std::error_code error;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(path_, error);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    fs::path File() const { return path_ / "Ecran.txt"; }
    const fs::path& Path() const { return path_; }

    // The names of its entries, hidden ones too.
    std::vector<std::string> Entries() const {
        // directory_iterator leaves out "." and ".." and promises no order, so comparing with a
        // fixed list is reliable only for at most one name, as the tests here do.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    fs::path path_;
};

// Binary mode keeps CR LF as stored. A file that cannot be opened reads as "", just like an empty
// one, so the tests check existence by other means, such as Entries.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Names = std::vector<std::string>;

TEST(MakeNewFile, MakesTheFileAndKeepsWhatIsThere) {
    Folder folder;
    EXPECT_EQ(MakeNewFile(folder.File(), kBytes, 0644).Result, Outcome::Made);
    EXPECT_EQ(ReadAll(folder.File()), kBytes);
    EXPECT_EQ(folder.Entries(), Names{"Ecran.txt"});

    // The temporary stream closes at the end of the statement, so these bytes are on disk before
    // the second call. They differ from kBytes, or a replaced file would look like a kept one.
    std::ofstream(folder.File(), std::ios::binary) << "5\r\n120\r\n";
    EXPECT_EQ(MakeNewFile(folder.File(), kBytes, 0644).Result, Outcome::AlreadyThere);
    EXPECT_EQ(ReadAll(folder.File()), "5\r\n120\r\n");
    EXPECT_EQ(folder.Entries(), Names{"Ecran.txt"});

    Folder other;
    // A folder that holds the name counts as AlreadyThere too, not as Failed.
    fs::create_directory(other.File());
    EXPECT_EQ(MakeNewFile(other.File(), kBytes, 0644).Result, Outcome::AlreadyThere);
    EXPECT_TRUE(fs::is_directory(other.File()));
    EXPECT_EQ(other.Entries(), Names{"Ecran.txt"});

    const auto missing = MakeNewFile(other.Path() / "nowhere" / "Ecran.txt", kBytes, 0644);
    EXPECT_EQ(missing.Result, Outcome::Failed);
    EXPECT_NE(missing.Error, 0);
}

#ifndef _WIN32
struct FileSystemCase {
    const char* name;
    bool older;                  // no unnamed files
    bool withoutNoReplaceRename; // nor the rename that refuses to replace
};

const FileSystemCase kFileSystems[] = {
    {"this system", false, false},
    {"without unnamed files", true, false},
    {"without unnamed files nor the no-replace rename", true, true},
};

// Null for this system, so nothing is changed there. withoutNoReplaceRename is looked at only when
// older is true. The tests keep the result in a local beside the calls it is meant for.
std::unique_ptr<filefaults::OlderFileSystem> Meet(const FileSystemCase& c) {
    return c.older ? std::make_unique<filefaults::OlderFileSystem>(c.withoutNoReplaceRename)
                   : nullptr;
}

TEST(MakeNewFile, AReaderFindsNoFileOrTheWholeOne) {
    // A fixed mask makes the mode predictable: 0666 without the bits of 022 is 0644, as checked
    // below. The mask belongs to the whole process, hence the old one is put back after the loop.
    const mode_t mask = ::umask(022);
    for (const auto& c : kFileSystems) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const auto fileSystem = Meet(c);
        settings::NewFileResult made;
        const auto seen = filefaults::SeenAtEachWrite(
            folder.File(), [&] { made = MakeNewFile(folder.File(), kBytes, 0666); });
        EXPECT_EQ(made.Result, Outcome::Made);
        // With an empty list the loop below would pass without having checked anything.
        ASSERT_FALSE(seen.empty()) << "no write was watched";
        for (const std::string& found : seen) {
            EXPECT_EQ(found, filefaults::kNoEntry);
        }
        EXPECT_EQ(ReadAll(folder.File()), kBytes);
        EXPECT_EQ(folder.Entries(), Names{"Ecran.txt"});
        EXPECT_EQ(fs::status(folder.File()).permissions(), static_cast<fs::perms>(0644));
    }
    ::umask(mask);
}

TEST(MakeNewFile, AWriterKilledHalfwayLeavesTheNameFree) {
    for (const auto& c : kFileSystems) {
        SCOPED_TRACE(c.name);
        Folder folder;
        // Meet runs inside the lambda, so the older file system is there for the writer that is
        // killed; the second MakeNewFile runs without it.
        EXPECT_TRUE(filefaults::KilledAtFirstWrite([&] {
            const auto fileSystem = Meet(c);
            MakeNewFile(folder.File(), kBytes, 0644);
        }));
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder.File())));
        if (!c.older) {
            // An unnamed file goes with the process that made it.
            EXPECT_EQ(folder.Entries(), Names{});
        }
        // The next start makes it.
        EXPECT_EQ(MakeNewFile(folder.File(), kBytes, 0644).Result, Outcome::Made);
        EXPECT_EQ(ReadAll(folder.File()), kBytes);
    }
}

TEST(MakeNewFile, AFailedWriteLeavesNothing) {
    for (const auto& c : kFileSystems) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const auto fileSystem = Meet(c);
        settings::NewFileResult made;
        {
            const auto full = filefaults::FailingSave::Arrange(folder.File(), 6);
            made = MakeNewFile(folder.File(), kBytes, 0644);
        }
        EXPECT_EQ(made.Result, Outcome::Failed);
        // EFBIG is the error of a write past the file size limit; it must reach the caller, not a
        // later code from the clean-up.
        EXPECT_EQ(made.Error, EFBIG);
        EXPECT_EQ(folder.Entries(), Names{});
    }
}

// A second start at the same moment, say, makes the file first: its file is kept, and the
// temporary one goes.
TEST(MakeNewFile, AFileThatAppearsMeanwhileIsKept) {
    for (const auto& c : kFileSystems) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const auto fileSystem = Meet(c);
        bool appeared = false;
        settings::NewFileResult made;
        {
            // The rival file comes into being at the first watched write, when MakeNewFile is
            // already under way, so a look at the name before writing would not be enough. The
            // flag is set first, so that a watched write by this function itself would not start
            // it again.
            const filefaults::WriteWatch watch([&](int) {
                if (!appeared) {
                    appeared = true;
                    std::ofstream(folder.File(), std::ios::binary) << "5\r\n120\r\n";
                }
            });
            made = MakeNewFile(folder.File(), kBytes, 0644);
        }
        ASSERT_TRUE(appeared);
        EXPECT_EQ(made.Result, Outcome::AlreadyThere);
        EXPECT_EQ(ReadAll(folder.File()), "5\r\n120\r\n");
        EXPECT_EQ(folder.Entries(), Names{"Ecran.txt"});
    }
}

TEST(MakeNewFile, AFolderThatMayNotBeWrittenIsReported) {
    for (const auto& c : kFileSystems) {
        SCOPED_TRACE(c.name);
        Folder folder;
        // The rights to read and search stay, so that Entries can still list the folder; making an
        // entry needs the right to write, which is gone.
        fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        const auto fileSystem = Meet(c);
        // A user such as root passes over mode bits and would get no EACCES; the guard lasts to
        // the end of the round.
        const filefaults::WithoutFileOverride restricted;
        const auto made = MakeNewFile(folder.File(), kBytes, 0644);
        EXPECT_EQ(made.Result, Outcome::Failed);
        EXPECT_EQ(made.Error, EACCES);
        EXPECT_EQ(folder.Entries(), Names{});
    }
}
#endif

} // namespace
