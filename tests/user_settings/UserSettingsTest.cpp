// The per-user settings folder: where it is for each combination of XDG_CONFIG_HOME and HOME,
// and what preparing it leaves on disk.

#include "settings/UserSettings.h"
#include "settings/Presets.h"
#include "tests/settings_file/StoppedWriter.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using pluie::desktop::HasSettingsEntry;
using pluie::desktop::PrepareUserSettings;
using pluie::desktop::UserSettingsFolder;

// The starting file when no screen is known (the 1024X768 row), and a screen whose covering
// preset is the last row (1680X1050).
const std::string kStarting = StartingSettingsFor(std::nullopt);
constexpr ui::TSize kFullHd{1920, 1080};

struct FolderCase {
    const char* Name;
    friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.Name; }
    const char* XdgConfigHome;
    const char* Home;
    const char* Expected;
};

class UserSettingsFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(UserSettingsFolderTest, FollowsTheBaseDirectoryRules) {
    const FolderCase& c = GetParam();
    EXPECT_EQ(UserSettingsFolder(c.XdgConfigHome, c.Home), fs::path(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserSettingsFolderTest,
    testing::Values(FolderCase{"XdgSet", "/data/cfg", "/home/ana", "/data/cfg/pluie"},
                    FolderCase{"XdgUnset", nullptr, "/home/ana", "/home/ana/.config/pluie"},
                    FolderCase{"XdgEmpty", "", "/home/ana", "/home/ana/.config/pluie"},
                    FolderCase{"XdgRelativeIgnored", "cfg", "/home/ana", "/home/ana/.config/pluie"},
                    FolderCase{"XdgWithoutHome", "/data/cfg", nullptr, "/data/cfg/pluie"},
                    FolderCase{"NoHome", nullptr, nullptr, ""},
                    FolderCase{"EmptyHome", nullptr, "", ""}),
    [](const testing::TestParamInfo<FolderCase>& param) { return std::string(param.param.Name); });

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PrepareUserSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pluie-user.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(PrepareUserSettingsTest, NewUserGetsPrivateFoldersAndTheStartingFile) {
    const fs::path folder = root_ / "home" / ".config" / "pluie";
    const auto result = PrepareUserSettings(folder, kStarting);
    ASSERT_TRUE(result.Ok) << result.FailedPath << ": " << result.Reason;
    EXPECT_TRUE(result.WroteStartingFile);
    EXPECT_EQ(ReadAll(folder / "Ecran.txt"), std::string("1\r\n0\r\n"));
    for (const fs::path& made : {root_ / "home", root_ / "home" / ".config", folder}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
}

// The menu's first run on a known screen: the preset's index, speed 0, the same line ends.
TEST_F(PrepareUserSettingsTest, StartingFileWithTheScreensPreset) {
    const fs::path folder = root_ / "pluie";
    EXPECT_FALSE(HasSettingsEntry(folder));
    const auto result = PrepareUserSettings(folder, StartingSettingsFor(kFullHd));
    ASSERT_TRUE(result.Ok) << result.Reason;
    EXPECT_TRUE(result.WroteStartingFile);
    EXPECT_EQ(ReadAll(folder / "Ecran.txt"), std::string("7\r\n0\r\n"));
    EXPECT_TRUE(HasSettingsEntry(folder));
    EXPECT_EQ(StartingSettingsFor(std::nullopt), std::string("1\r\n0\r\n"));
}

// The starting file appears whole or not at all: a saver that reads it meanwhile never finds
// it empty, and a start killed half-way leaves no empty file that every later start would keep
// (and show as an empty dialog): the next start writes it.
TEST_F(PrepareUserSettingsTest, TheStartingFileAppearsWholeOrNotAtAll) {
    const fs::path folder = root_ / "pluie";
    pluie::desktop::PrepareResult result;
    const auto seen = filefaults::SeenAtEachWrite(folder / "Ecran.txt", [&] {
        result = PrepareUserSettings(folder, StartingSettingsFor(kFullHd));
    });
    ASSERT_TRUE(result.Ok) << result.Reason;
    EXPECT_TRUE(result.WroteStartingFile);
    ASSERT_FALSE(seen.empty()) << "no write was watched";
    for (const std::string& found : seen) {
        EXPECT_EQ(found, filefaults::kNoEntry);
    }
    EXPECT_EQ(ReadAll(folder / "Ecran.txt"), std::string("7\r\n0\r\n"));

    const fs::path killed = root_ / "killed";
    EXPECT_TRUE(filefaults::KilledAtFirstWrite([&] { PrepareUserSettings(killed, kStarting); }));
    EXPECT_FALSE(HasSettingsEntry(killed));
    const auto next = PrepareUserSettings(killed, kStarting);
    ASSERT_TRUE(next.Ok) << next.Reason;
    EXPECT_TRUE(next.WroteStartingFile);
    EXPECT_EQ(ReadAll(killed / "Ecran.txt"), std::string("1\r\n0\r\n"));
}

// Whatever is there already, even a file the program will refuse, is the user's and is kept.
TEST_F(PrepareUserSettingsTest, KeepsAFileThatIsThere) {
    const fs::path folder = root_ / "pluie";
    for (const std::string contents : {"5\r\n120\r\n", "", "abc"}) {
        fs::create_directories(folder);
        std::ofstream(folder / "Ecran.txt", std::ios::binary) << contents;
        const auto result = PrepareUserSettings(folder, kStarting);
        ASSERT_TRUE(result.Ok) << result.Reason;
        EXPECT_FALSE(result.WroteStartingFile);
        EXPECT_EQ(ReadAll(folder / "Ecran.txt"), contents);
    }
}

// A plain file where a folder must go fails for every user, the superuser included.
TEST_F(PrepareUserSettingsTest, NamesThePathThatCannotBeMade) {
    std::ofstream(root_ / "home") << "not a folder";
    const auto inside = PrepareUserSettings(root_ / "home" / ".config" / "pluie", kStarting);
    EXPECT_FALSE(inside.Ok);
    EXPECT_EQ(inside.FailedPath, root_ / "home" / ".config");
    EXPECT_EQ(inside.Reason, "n'est pas un dossier");

    const auto itself = PrepareUserSettings(root_ / "home", kStarting);
    EXPECT_FALSE(itself.Ok);
    EXPECT_EQ(itself.FailedPath, root_ / "home");

    fs::create_directories(root_ / "pluie" / "Ecran.txt" / "x");
    // A folder in the settings file's place is the program's to report: it is kept as it is.
    EXPECT_TRUE(PrepareUserSettings(root_ / "pluie", kStarting).Ok);
}

TEST_F(PrepareUserSettingsTest, NoFolderIsAFailure) {
    const auto result = PrepareUserSettings({}, kStarting);
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Reason.empty());
}

} // namespace
