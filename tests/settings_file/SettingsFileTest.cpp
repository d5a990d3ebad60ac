/*
 * Runs the reading and the saving of Ecran.txt against real files in throwaway folders. A test
 * puts something under that name, makes the call with a RecordingTarget, then compares the
 * recorded calls in order and, after a save, usually what is left on disk. The stored form is two
 * lines, the index and the speed text, in a one-byte code page, while the program's strings are
 * UTF-8. Helpers from filefaults make files unopenable, break or interrupt calls, and watch
 * writes; their objects act within a scope, so where they are declared matters. The cases with
 * FIFOs, devices, signals and killed writers are built only outside Windows.
 */
#include "settings/SettingsFile.h"

#include "FileFaults.h"
#ifndef _WIN32
#include "StoppedWriter.h"
#include "WithoutFileOverride.h"
#endif
#include "tests/support/Hex.h"
#include "ui/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>

#ifndef _WIN32
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// The "notice: " in front is put there by RecordingTarget::ShowMessage and is no part of the text
// shown to the user.
constexpr const char* kMissingOnRead = "notice: Il vous manque le fichier Ecran.txt.";
constexpr const char* kMissingOnWrite = "notice: Il manque le fichier Ecran.txt ou il est vide!..";
constexpr const char* kWriteFailed =
    "notice: Impossible d'enregistrer les r\u00E9glages dans le fichier Ecran.txt.";
constexpr const char* kTypeErrorText =
    "Impossible de convertir le variant de type (String) en type (Integer)";

// Records every call in order, as the dialog and the application would receive them.
class RecordingTarget : public settings::SettingsTarget {
public:
    // The default locale groups digits by the narrow no-break space U+202F, which the file stores
    // as the byte A0.
    explicit RecordingTarget(ui::TFormatSettings locale = {"\u202F", ","})
        : locale_(std::move(locale)) {}

    // The prefix keeps messages apart from the other calls in the one list, so that their order
    // can be compared too: a message must come before "terminate", for instance.
    void ShowMessage(const std::string& text) override { calls.push_back("notice: " + text); }
    // Terminate returns here, so what the code under test still does after asking for the end is
    // recorded as well.
    void Terminate() override { calls.push_back("terminate"); }
    void ApplyResolutionIndex(std::int32_t index) override {
        calls.push_back("index " + std::to_string(index));
    }
    void ApplySpeedPosition(std::int32_t position) override {
        calls.push_back("speed " + std::to_string(position));
    }
    const ui::TFormatSettings& FormatSettings() const override { return locale_; }

    // Grows over the target's whole life; a test that uses one target for several calls must
    // expect them all in one list.
    Calls calls;

private:
    ui::TFormatSettings locale_;
};

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
public:
    // A name already taken makes create_directory return false and leads to another draw, so two
    // runs at the same time do not share a folder.
    TempDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = fs::temp_directory_path() /
                                       ("pluie-settings-" + std::to_string(random() % 1000000000));
            if (fs::create_directory(candidate)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no fresh temporary folder");
    }
    // Rights are given back before the removal, and errors go into a local, since a throw from a
    // destructor would end the test program.
    ~TempDir() {
        std::error_code error;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return path_; }
    fs::path File() const { return path_ / "Ecran.txt"; }

    // Replaces the whole content. The temporary stream is closed when the statement ends, so the
    // bytes are there for the next call.
    void Write(const std::string& bytes) const { std::ofstream(File(), std::ios::binary) << bytes; }
    // Gives "" for a file that is missing or may not be read, so a comparison with non-empty bytes
    // also proves that the file could be opened.
    std::string Read() const {
        std::ifstream in(File(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    fs::path path_;
};

#ifndef _WIN32
using filefaults::WithoutFileOverride;
#endif

using testsupport::Hex;

// What stands under the file's name before the read: a file with the case's bytes, nothing, a
// folder, or a file that cannot be opened.
enum class Setup { Bytes, Missing, Folder, Unopenable };

// The rows show how values are cut from the file. A value takes at most five characters, and the
// next one goes on from there: "1234567" gives 12345, then 67, and the 8 on the next line is not
// reached. After "10000" just the line end is left, which is no number. CRs are dropped and do not
// count, so "3\r5" is 35. When the file ends after one value, that text serves again for the
// second, so "4" gives index 4 and speed 4; with nothing at all, no value is applied.
struct ReadCase {
    const char* name;
    Setup setup;
    std::string bytes;
    // The calls expected even when typeError is set: the index is applied before the speed is
    // converted, so "3\r\nabc\r\n" leaves "index 3" and then raises.
    Calls calls;
    bool typeError;
};

// In the bytes, the octal escapes \240 and \032 are the no-break space A0 and Ctrl-Z 1A.
const ReadCase kReadCases[] = {
    {"CR LF line ends", Setup::Bytes, "3\r\n15\r\n", {"index 3", "speed 15"}, false},
    {"LF line ends", Setup::Bytes, "3\n15\n", {"index 3", "speed 15"}, false},
    {"no final line end", Setup::Bytes, "3\r\n15", {"index 3", "speed 15"}, false},
    {"index above the range", Setup::Bytes, "12\r\n0\r\n", {"index 12", "speed 0"}, false},
    {"index below the range", Setup::Bytes, "-5\r\n0\r\n", {"index -5", "speed 0"}, false},
    {"a long line feeds the next value",
     Setup::Bytes,
     "1234567\r\n8\r\n",
     {"index 12345", "speed 67"},
     false},
    {"five digits leave a bare line end", Setup::Bytes, "10000\r\n5\r\n", {"index 10000"}, true},
    {"one line gives both values", Setup::Bytes, "4\r\n", {"index 4", "speed 4"}, false},
    {"one line without its end", Setup::Bytes, "4", {"index 4", "speed 4"}, false},
    {"letters as speed", Setup::Bytes, "3\r\nabc\r\n", {"index 3"}, true},
    {"letters as index", Setup::Bytes, "abc\r\n3\r\n", {}, true},
    {"true at the end", Setup::Bytes, "1\r\ntrue", {"index 1", "speed 1"}, false},
    {"true with a line end", Setup::Bytes, "1\r\ntrue\r\n", {"index 1"}, true},
    {"hexadecimal with $", Setup::Bytes, "1\r\n$1F", {"index 1", "speed 31"}, false},
    {"hexadecimal with x", Setup::Bytes, "1\r\nx1F", {"index 1", "speed 31"}, false},
    {"hexadecimal with 0x", Setup::Bytes, "1\r\n0x1F", {"index 1", "speed 31"}, false},
    {"hexadecimal with 0X", Setup::Bytes, "1\r\n0X1F", {"index 1", "speed 31"}, false},
    {"hexadecimal with a line end", Setup::Bytes, "$1F\r\n2", {}, true},
    {"white space around", Setup::Bytes, " 3 \r\n\t15 \r\n", {"index 3", "speed 15"}, false},
    {"white space counts among five", Setup::Bytes, "    3\r\n2\r\n", {"index 3"}, true},
    {"1000 grouped by a no-break space",
     Setup::Bytes,
     "2\r\n1\240000\r\n",
     {"index 2", "speed 1000"},
     false},
    {"1000 grouped by a space", Setup::Bytes, "2\r\n1 000\r\n", {"index 2", "speed 1000"}, false},
    {"NUL ends the text",
     Setup::Bytes,
     std::string("1\0002\r\n3\r\n", 8),
     {"index 1", "speed 3"},
     false},
    {"NUL first", Setup::Bytes, std::string("\0005\r\n6\r\n", 7), {}, true},
    {"Ctrl-Z ends the file", Setup::Bytes, "4\r\n\0325\r\n", {"index 4", "speed 4"}, false},
    {"Ctrl-Z first", Setup::Bytes, "\0323\r\n", {}, false},
    {"CR without LF", Setup::Bytes, "3\r5\r\n", {"index 35", "speed 35"}, false},
    {"many CRs", Setup::Bytes, "3\r\r\r\n1\r\r\n", {"index 3", "speed 1"}, false},
    {"empty file", Setup::Bytes, "", {}, false},
    {"only CRs", Setup::Bytes, "\r\r\r", {}, false},
    {"missing file", Setup::Missing, "", {kMissingOnRead, "terminate"}, false},
    {"folder of that name", Setup::Folder, "", {kMissingOnRead, "terminate"}, false},
    {"file that cannot be opened", Setup::Unopenable, "", {}, false},
};

TEST(ReadSettingsFile, LoadsWhatTheFileHolds) {
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Declared outside the switch so that the file stays unopenable during the read, and after
        // dir so that it is undone before the folder is removed.
        std::optional<filefaults::UnopenableFile> unopenable;
        switch (c.setup) {
        case Setup::Bytes:
            dir.Write(c.bytes);
            break;
        case Setup::Missing:
            // Nothing to do: the fresh folder is empty.
            break;
        case Setup::Folder:
            fs::create_directory(dir.File());
            break;
        case Setup::Unopenable:
            unopenable.emplace(dir.File());
            break;
        }
        RecordingTarget target;
        if (c.typeError) {
            try {
                settings::ReadSettingsFile(target, dir.Path());
                ADD_FAILURE() << "no error raised";
            } catch (const ui::EVariantTypeCastError& e) {
                EXPECT_EQ(e.Message(), kTypeErrorText);
            }
        } else {
            settings::ReadSettingsFile(target, dir.Path());
        }
        // Compared after an error too, which shows how far the read got before it was raised.
        EXPECT_EQ(target.calls, c.calls);
    }
}

TEST(ReadSettingsFile, ClosesTheFileAlsoAfterAConversionError) {
    // The three contents leave the function by different ways: normally, by an error in the speed,
    // and by an error in the index.
    for (const char* bytes : {"3\r\n15\r\n", "3\r\nabc\r\n", "abc\r\n"}) {
        SCOPED_TRACE(bytes);
        TempDir dir;
        dir.Write(bytes);
        RecordingTarget target;
        // Taken after dir.Write has closed its stream, so a difference later can come only from
        // the read.
        const std::size_t before = filefaults::OpenFileCount();
        try {
            settings::ReadSettingsFile(target, dir.Path());
        } catch (const ui::EVariantError&) {
        }
        EXPECT_EQ(filefaults::OpenFileCount(), before);
    }
}

struct WriteCase {
    const char* name;
    std::optional<std::string> before; // no file at all when empty
    std::int32_t index;
    std::string speedText;
    std::string bytes;
    Calls calls;
};

// The expected bytes show the change from UTF-8 to the code page: U+00E9 becomes the single byte
// E9 (octal 351), U+202F becomes A0, and U+65E5, which has no place there, becomes "?". In the
// last row the file is still made although the target has been told to terminate, so the choice is
// not lost.
const WriteCase kWriteCases[] = {
    {"over a longer file", "3\r\n1000\r\n", 2, "5", "2\r\n5\r\n", {}},
    {"over a shorter file", "4", -1, "0", "-1\r\n0\r\n", {}},
    {"accented speed text", "1\r\n1\r\n", 3, "\u00E95", "3\r\n\3515\r\n", {}},
    {"1000 with a narrow no-break space", "1\r\n1\r\n", 7, "1\u202F000", "7\r\n1\240000\r\n", {}},
    {"a character the code page lacks", "1\r\n1\r\n", 5, "\u65E5", "5\r\n?\r\n", {}},
    {"empty speed text", "1\r\n1\r\n", 0, "", "0\r\n\r\n", {}},
    {"missing file is created", std::nullopt, 2, "5", "2\r\n5\r\n", {kMissingOnWrite, "terminate"}},
};

TEST(WriteSettingsFile, WritesExactlyTwoLines) {
    for (const auto& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Without earlier content no file is made, which is not the same as an empty file.
        if (c.before) {
            dir.Write(*c.before);
        }
        RecordingTarget target;
        settings::WriteSettingsFile(target, c.index, c.speedText, dir.Path());
        // Hexadecimal makes a wrong CR, LF or accented byte visible in the failure message.
        EXPECT_EQ(Hex(dir.Read()), Hex(c.bytes));
        EXPECT_EQ(target.calls, c.calls);
    }
}

TEST(WriteSettingsFile, WhatTheDialogWritesReadsBack) {
    // 1000 as the up-down control writes it in each locale, and its stored second line. A
    // separator that the code page cannot hold (the Arabic U+066C) is left out, so that the
    // stored text still reads back as 1000, in that locale and in any other.
    struct LocaleCase {
        ui::TFormatSettings locale;
        const char* stored;
    };
    // Both U+066C and U+2E41 are separators the code page lacks, so their 1000 is stored bare; the
    // others keep a one-byte separator.
    const LocaleCase cases[] = {
        {{"\u202F", ","}, "1\240000"},  {{"\u00A0", ","}, "1\240000"}, {{"'", "."}, "1'000"},
        {{"_", "."}, "1_000"},          {{"\u00B7", ","}, "1\267000"}, {{",", "."}, "1,000"},
        {{"\u066C", "\u066B"}, "1000"}, {{"\u2E41", "."}, "1000"},
    };
    for (const auto& [locale, stored] : cases) {
        SCOPED_TRACE("separator " + locale.ThousandSeparator);
        TempDir dir;
        RecordingTarget target(locale);
        settings::WriteSettingsFile(target, 5, "1" + locale.ThousandSeparator + "000", dir.Path());
        EXPECT_EQ(Hex(dir.Read()), Hex(std::string("5\r\n") + stored + "\r\n"));
        settings::ReadSettingsFile(target, dir.Path());
        // string_view compares the characters, where == on the two pointers would compare
        // addresses.
        if (std::string_view(stored) == "1000") {
            // Its default locale has another separator than the one that was left out, so this
            // read works only because none was stored, not even as "?".
            RecordingTarget other; // another locale
            settings::ReadSettingsFile(other, dir.Path());
            EXPECT_EQ(other.calls, (Calls{"index 5", "speed 1000"}));
        }
        settings::WriteSettingsFile(target, -1, "0", dir.Path());
        settings::ReadSettingsFile(target, dir.Path());
        // One target has gone through two rounds of write and read. The first write found no file,
        // hence the message and "terminate" at the start; the second found one and was silent.
        EXPECT_EQ(target.calls, (Calls{kMissingOnWrite, "terminate", "index 5", "speed 1000",
                                       "index -1", "speed 0"}));
    }
    // Only that separator goes: other characters the code page lacks stay "?", as typed.
    EXPECT_EQ(settings::SpeedTextToStore("1\u066C0\u066B0\u65E5", {"\u066C", "\u066B"}),
              "10\u066B0\u65E5");
    // With "," as the locale's separator, U+066C is an ordinary character and stays, though the
    // code page lacks it.
    EXPECT_EQ(settings::SpeedTextToStore("1\u066C000", {",", "."}), "1\u066C000");
}

// A folder is first treated like a missing file, with the message and "terminate"; the attempt to
// make the file then fails, which adds the second message.
TEST(WriteSettingsFile, AFolderOfThatNameIsReportedAndLeftAlone) {
    TempDir dir;
    fs::create_directory(dir.File());
    RecordingTarget target;
    settings::WriteSettingsFile(target, 2, "5", dir.Path());
    EXPECT_EQ(target.calls, (Calls{kMissingOnWrite, "terminate", kWriteFailed}));
    EXPECT_TRUE(fs::is_directory(dir.File()));
}

TEST(WriteSettingsFile, AFileThatCannotBeOpenedIsReported) {
    TempDir dir;
    // The file is there, so the message about a missing one must not come, only the one about the
    // failed save.
    const filefaults::UnopenableFile unopenable(dir.File());
    RecordingTarget target;
    settings::WriteSettingsFile(target, 2, "5", dir.Path());
    EXPECT_EQ(target.calls, Calls{kWriteFailed});
    EXPECT_TRUE(unopenable.Intact());
}

TEST(WriteSettingsFile, AReadOnlyFileKeepsItsContent) {
    TempDir dir;
    dir.Write("3\r\n15\r\n");
    // No right to write for anyone, while the owner can still read, which the last check needs.
    fs::permissions(dir.File(), fs::perms::owner_read | fs::perms::group_read);
#ifndef _WIN32
    const WithoutFileOverride restricted;
#endif
    // Tries whether the mode really holds for this user. Append mode matters: the default mode
    // would empty the file if the opening succeeded.
    if (std::ofstream(dir.File(), std::ios::app).is_open()) {
        GTEST_SKIP() << "this user may write to read-only files";
    }
    RecordingTarget target;
    settings::WriteSettingsFile(target, 2, "5", dir.Path());
    EXPECT_EQ(target.calls, Calls{kWriteFailed});
    EXPECT_EQ(dir.Read(), "3\r\n15\r\n");
}

struct MidwayCase {
    const char* name;
    std::string before;
    std::int32_t index;
    std::string speedText;
};

// The old content is 3 bytes against 7 new ones in the first case, and 7 against 6 in the second.
// A save in place must put back the old bytes in both, and the old length too.
const MidwayCase kMidwayCases[] = {
    {"the new content is longer", "4\r\n", -1, "0"},
    {"the new content is shorter", "3\r\n15\r\n", 2, "5"},
};

TEST(WriteSettingsFile, ASaveThatFailsMidwayIsReportedAndTheOldContentKept) {
    int arranged = 0;
    for (const auto& c : kMidwayCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write(c.before);
        RecordingTarget target;
        {
            // The 4 stands for two line ends of CR LF: index -1 and speed "0" make 2 + 1 + 4 = 7
            // bytes. This counts UTF-8 bytes, so it is right only for speed texts in ASCII, as in
            // the table; an accented letter would count twice.
            const std::size_t newSize = std::to_string(c.index).size() + c.speedText.size() + 4;
            const auto failing = filefaults::FailingSave::Arrange(dir.File(), newSize);
            // A null result means that this failure cannot be arranged here; the row is passed
            // over, and the test is marked as skipped if that happens to all of them.
            if (!failing) {
                continue;
            }
            ++arranged;
            settings::WriteSettingsFile(target, c.index, c.speedText, dir.Path());
        }
        // Checked after the block, when the arranged failure is over and can no longer disturb the
        // reading of the file.
        EXPECT_EQ(target.calls, Calls{kWriteFailed});
        EXPECT_EQ(Hex(dir.Read()), Hex(c.before));
    }
    if (arranged == 0) {
        GTEST_SKIP() << "this system cannot make a save fail midway";
    }
}

#ifndef _WIN32
// FIFOs, devices and modes: what only POSIX systems have.

// True when this process can open the file with flags, as its mode and the process's
// capabilities allow.
bool CanOpen(const fs::path& file, int flags) {
    // O_NONBLOCK keeps the trial itself from waiting if the file is a FIFO.
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
    }
    return fd >= 0;
}

void MakeFifo(const fs::path& path) {
    // A fatal ASSERT returns from this helper only, not from the test that called it, and needs a
    // function that returns void.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

// Runs call; if it has not returned after a generous while, as when it waits on a FIFO's
// opening, opens the FIFO's other end so that it returns all the same, and says so: the test
// then fails instead of hanging.
bool ReturnsWithoutHelp(const fs::path& fifo, const std::function<void()>& call) {
    // Both flags are written in one thread and read in another, so they must be atomic.
    std::atomic<bool> done = false;
    std::atomic<bool> helped = false;
    std::thread watchdog([&] {
        // The steady clock is not moved by a change of the system's time, which could cut the ten
        // seconds short or stretch them.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Repeated until the call is over, since it may open the FIFO more than once and one short
        // opening may not be enough.
        while (!done) {
            helped = true;
            // On Linux, opening for both reading and writing succeeds without a partner and frees
            // a waiting reader or a waiting writer alike. The end is held for a tenth of a second
            // so that the other side can get through.
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (fd >= 0) {
                ::close(fd);
            }
        }
    });
    call();
    // Must come before join: the watchdog's loops end only when done is set, and join would wait
    // for ever.
    done = true;
    watchdog.join();
    return !helped;
}

// A read or a write cut short by a signal before it moved a byte is made again: the file reads
// and saves as without the signal.
TEST(SettingsFile, CallsInterruptedBySignalsAreMadeAgain) {
    TempDir dir;
    dir.Write("3\r\n250\r\n");
    RecordingTarget reader;
    {
        // The arguments are the numbers of reads and of writes to interrupt; here two reads fail
        // before one goes through.
        filefaults::InterruptedCalls interrupted(2, 0);
        settings::ReadSettingsFile(reader, dir.Path());
        // None left means that the interruptions really took place. Otherwise the test would pass
        // without having tried a repeated read.
        EXPECT_EQ(interrupted.ReadsLeft(), 0);
    }
    EXPECT_EQ(reader.calls, (Calls{"index 3", "speed 250"}));

    RecordingTarget writer;
    {
        filefaults::InterruptedCalls interrupted(0, 2);
        settings::WriteSettingsFile(writer, 5, "17", dir.Path());
        EXPECT_EQ(interrupted.WritesLeft(), 0);
    }
    EXPECT_EQ(Hex(dir.Read()), Hex("5\r\n17\r\n"));
    EXPECT_EQ(writer.calls, Calls{});
}

// The file that the button makes where there was none appears whole or not at all: the hidden
// settings instance or a screen saver that reads it meanwhile never finds it empty, and a run
// stopped half-way, or a write that fails (a full disk), leaves no empty file that every later
// start would show as an empty dialog.
TEST(WriteSettingsFile, AFileThatIsMadeAppearsWholeOrNotAtAll) {
    TempDir dir;
    RecordingTarget target;
    const auto seen = filefaults::SeenAtEachWrite(
        dir.File(), [&] { settings::WriteSettingsFile(target, 2, "5", dir.Path()); });
    // No recorded write would mean that the loop below checks nothing.
    ASSERT_FALSE(seen.empty()) << "no write was watched";
    for (const std::string& found : seen) {
        EXPECT_EQ(found, filefaults::kNoEntry);
    }
    EXPECT_EQ(Hex(dir.Read()), Hex("2\r\n5\r\n"));
    EXPECT_EQ(target.calls, (Calls{kMissingOnWrite, "terminate"}));

    // A second, fresh folder: the first one now holds a finished file. The target is made inside
    // the lambda, as no calls are compared after the writer is killed.
    TempDir killed;
    EXPECT_TRUE(filefaults::KilledAtFirstWrite([&] {
        RecordingTarget other;
        settings::WriteSettingsFile(other, 2, "5", killed.Path());
    }));
    // Only the name itself is checked: what matters to the next start is that no partial Ecran.txt
    // is found.
    EXPECT_FALSE(fs::exists(fs::symlink_status(killed.File())));

    TempDir full;
    RecordingTarget failed;
    {
        // 6 is the size of the new content: "2", CR, LF, "5", CR, LF.
        const auto failing = filefaults::FailingSave::Arrange(full.File(), 6);
        settings::WriteSettingsFile(failed, 2, "5", full.Path());
    }
    EXPECT_EQ(failed.calls, (Calls{kMissingOnWrite, "terminate", kWriteFailed}));
    // Counts the entries, so a forgotten temporary file fails the test as much as a partial
    // Ecran.txt does.
    EXPECT_EQ(std::distance(fs::directory_iterator(full.Path()), fs::directory_iterator()), 0);
}

// A file that appears while the button makes one is written over as a file that was there.
TEST(WriteSettingsFile, AFileThatAppearsMeanwhileIsWrittenOver) {
    TempDir dir;
    RecordingTarget target;
    bool appeared = false;
    {
        const filefaults::WriteWatch watch([&](int) {
            // Set before dir.Write, so that a watched write from there would not lead back into
            // this branch.
            if (!appeared) {
                appeared = true;
                // At 9 bytes this is longer than the 6 that are saved, so a rewrite that forgot to
                // shorten the file would leave a tail.
                dir.Write("3\r\n1000\r\n");
            }
        });
        settings::WriteSettingsFile(target, 2, "5", dir.Path());
    }
    ASSERT_TRUE(appeared);
    EXPECT_EQ(Hex(dir.Read()), Hex("2\r\n5\r\n"));
    // The file was missing when the save began, so that message stays; the later clash with the
    // new file must not add a failure.
    EXPECT_EQ(target.calls, (Calls{kMissingOnWrite, "terminate"}));
    // One entry: the file itself, with no temporary one beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(ReadSettingsFile, AFifoIsNeverWaitedForAndLoadsNothing) {
    TempDir dir;
    MakeFifo(dir.File());
    RecordingTarget target;
    // A plain opening of a FIFO for reading waits until someone opens it for writing, and nobody
    // does here; the call must come back unaided.
    EXPECT_TRUE(
        ReturnsWithoutHelp(dir.File(), [&] { settings::ReadSettingsFile(target, dir.Path()); }));
    EXPECT_EQ(target.calls, Calls{});
}

// A device is no settings file, even one that could be read: here an endless run of NULs.
TEST(ReadSettingsFile, ADeviceLoadsNothing) {
    TempDir dir;
    // The name is a link, so the check for a regular file has to look at its target. A read that
    // trusted the name would get NULs without end.
    fs::create_symlink("/dev/zero", dir.File());
    RecordingTarget target;
    settings::ReadSettingsFile(target, dir.Path());
    EXPECT_EQ(target.calls, Calls{});
}

TEST(ReadSettingsFile, AFileThatMayNotBeReadLoadsNothing) {
    TempDir dir;
    dir.Write("3\r\n15\r\n");
    fs::permissions(dir.File(), fs::perms::owner_write);
    const WithoutFileOverride restricted;
    // Skips where the mode does not keep this process out even under the guard, for instance
    // because of other rights it holds; the test would prove nothing there.
    if (CanOpen(dir.File(), O_RDONLY)) {
        GTEST_SKIP() << "this user may read files whatever their mode";
    }
    RecordingTarget target;
    settings::ReadSettingsFile(target, dir.Path());
    EXPECT_EQ(target.calls, Calls{});
}

// make puts the unusual entry under the path it is given, which must still be free.
struct UnwritableCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// Nothing but a regular file is written, and nothing is waited for: a FIFO, a device that
// would swallow the bytes or refuse them.
const UnwritableCase kUnwritableCases[] = {
    {"FIFO without a reader", [](const fs::path& file) { MakeFifo(file); }},
    {"device that swallows everything",
     [](const fs::path& file) { fs::create_symlink("/dev/null", file); }},
    {"full device", [](const fs::path& file) { fs::create_symlink("/dev/full", file); }},
};

TEST(WriteSettingsFile, WhatIsNoRegularFileIsReportedAsUnwritable) {
    for (const auto& c : kUnwritableCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir.File());
        // The type of the entry itself, without following links: a link must still be a link
        // afterwards, and a FIFO a FIFO. A save that put a new regular file in its place would
        // show up here.
        const auto type = fs::symlink_status(dir.File()).type();
        RecordingTarget target;
        EXPECT_TRUE(ReturnsWithoutHelp(
            dir.File(), [&] { settings::WriteSettingsFile(target, 2, "5", dir.Path()); }));
        // Only the failure is reported: the entry is there, so it is not taken for a missing file.
        EXPECT_EQ(target.calls, Calls{kWriteFailed});
        EXPECT_EQ(fs::symlink_status(dir.File()).type(), type);
    }
}

TEST(WriteSettingsFile, AFifoWithAReaderGetsNoBytes) {
    TempDir dir;
    MakeFifo(dir.File());
    // Opened without waiting, although there is no writer yet. With a reader present, opening the
    // FIFO for writing would succeed at once, so the save cannot rely on a failed opening and has
    // to look at the type.
    const int reader = ::open(dir.File().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    RecordingTarget target;
    EXPECT_TRUE(ReturnsWithoutHelp(
        dir.File(), [&] { settings::WriteSettingsFile(target, 2, "5", dir.Path()); }));
    EXPECT_EQ(target.calls, Calls{kWriteFailed});
    char byte = 0;
    // With no writer left, read gives 0, and -1 would mean that nothing has arrived; a result of 1
    // would mean that a byte got through.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "bytes were written into the FIFO";
    ::close(reader);
}

// The safe in-place rewrite needs to read the old content; a file that may only be written is
// emptied and written instead, whatever its old length.
TEST(WriteSettingsFile, AFileThatMayOnlyBeWrittenIsEmptiedAndWritten) {
    // The new content has 8 bytes; the first old one has 9 and the second 1, so both a tail left
    // behind and a file that has to grow are covered.
    for (const char* before : {"3\r\n1000\r\n", "4"}) {
        SCOPED_TRACE(before);
        TempDir dir;
        dir.Write(before);
        fs::permissions(dir.File(), fs::perms::owner_write);
        RecordingTarget target;
        {
            // The guard covers the trial opening and the save, and ends before the checks.
            const WithoutFileOverride restricted;
            if (CanOpen(dir.File(), O_RDONLY)) {
                GTEST_SKIP() << "this user may read files whatever their mode";
            }
            settings::WriteSettingsFile(target, -1, "12", dir.Path());
        }
        EXPECT_EQ(target.calls, Calls{});
        // The mode is as before, so the save did not put a new file with ordinary rights in place
        // of the old one.
        EXPECT_EQ(fs::status(dir.File()).permissions(), fs::perms::owner_write);
        EXPECT_EQ(Hex(dir.Read()), Hex("-1\r\n12\r\n"));
    }
}
#endif

} // namespace
