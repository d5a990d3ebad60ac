// The Windows settings folder's preparation: the starting file made whole with nothing else
// left beside it, and whatever is there already kept.

#include "settings/windows/AppDataSettings.h"

#include "settings/Presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

namespace {

namespace fs = std::filesystem;
using pluie::desktop::windows::PrepareSettingsFolder;
using Names = std::vector<std::string>;

// Runs PrepareSettingsFolder against a real folder on disk and compares what is left there. SetUp
// makes a randomly named root_ under the temporary directory, the tests use "pluie" inside it, and
// TearDown deletes the whole tree. An empty returned string counts as success, any other text as
// the reason for failure.
class PrepareSettingsFolderTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("pluie-appdata-" + std::to_string(random()));
        // create_directory returns false for a folder that already exists, so a name clash stops
        // the test instead of sharing old contents.
        ASSERT_TRUE(fs::create_directory(root_));
    }
    void TearDown() override {
        std::error_code error;
        // The error_code overload does not throw, so a failed clean-up cannot fail the test.
        fs::remove_all(root_, error);
    }

    static std::string ReadAll(const fs::path& file) {
        // Binary mode keeps "\r\n" as two bytes; text mode on Windows would turn it into "\n" and
        // break the comparisons.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static Names Entries(const fs::path& folder) {
        Names names;
        // Iteration order is unspecified, which is harmless while the expected lists hold one
        // name.
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path root_;
};

TEST_F(PrepareSettingsFolderTest, MakesTheStartingFileWholeAndNothingElse) {
    const fs::path folder = root_ / "pluie";
    EXPECT_EQ(PrepareSettingsFolder(folder, StartingSettingsFor(ui::TSize{1920, 1080})), "");
    EXPECT_EQ(ReadAll(folder / "Ecran.txt"), "7\r\n0\r\n");
    EXPECT_EQ(Entries(folder), Names{"Ecran.txt"});
    // Neither hidden nor read-only: the dialog writes it in its turn.
    const DWORD attributes = GetFileAttributesW((folder / "Ecran.txt").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
}

TEST_F(PrepareSettingsFolderTest, KeepsWhatIsThere) {
    const fs::path folder = root_ / "pluie";
    fs::create_directory(folder);
    // The empty string is the edge case: a file of zero bytes still counts as present and must not
    // be filled.
    for (const std::string contents : {"5\r\n120\r\n", ""}) {
        // The temporary stream closes at the end of this statement, so the contents are on disk
        // before the call below.
        std::ofstream(folder / "Ecran.txt", std::ios::binary) << contents;
        EXPECT_EQ(PrepareSettingsFolder(folder, StartingSettingsFor(std::nullopt)), "");
        EXPECT_EQ(ReadAll(folder / "Ecran.txt"), contents);
        EXPECT_EQ(Entries(folder), Names{"Ecran.txt"});
    }
    fs::remove(folder / "Ecran.txt");
    // A folder bearing the file's name must survive too, without an error.
    fs::create_directory(folder / "Ecran.txt");
    EXPECT_EQ(PrepareSettingsFolder(folder, StartingSettingsFor(std::nullopt)), "");
    EXPECT_TRUE(fs::is_directory(folder / "Ecran.txt"));
    EXPECT_EQ(Entries(folder), Names{"Ecran.txt"});
}

// A file where the folder must be: the reason names the folder.
TEST_F(PrepareSettingsFolderTest, AFolderThatCannotBeMadeIsReported) {
    std::ofstream(root_ / "pluie") << "not a folder";
    const std::string problem = PrepareSettingsFolder(root_ / "pluie", "1\r\n0\r\n");
    EXPECT_NE(problem.find("pluie"), std::string::npos) << problem;
    EXPECT_EQ(Entries(root_), Names{"pluie"});
}

} // namespace
