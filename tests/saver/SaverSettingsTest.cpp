// The saver's grid and speed from the per-user settings file: the dialog's reading rules and
// presets, and the fixed 1024X768 grid and speed 0 with a reason whenever the file cannot be
// used.

#include "saver/SaverSettings.h"
#include "tests/settings_file/WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kMaxSpin = std::numeric_limits<std::int32_t>::max();

class SaverSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pluie-saver-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& bytes) const {
        std::ofstream(dir_ / "Ecran.txt", std::ios::binary) << bytes;
    }
    saver::SaverSettings Read(std::optional<ui::TSize> screen = std::nullopt) const {
        return saver::ReadSaverSettings(dir_, locale_, screen);
    }

    fs::path dir_;
    ui::TFormatSettings locale_{"\u202F", ","};
};

struct FileCase {
    const char* Name;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.Name; }
    std::string Bytes;
    std::int32_t Columns, Rows, Spin;
    const char* Complaint; // part of the reason; null when the file is read whole
};

class SaverSettingsTable : public SaverSettingsFile,
                           public ::testing::WithParamInterface<FileCase> {};

TEST_P(SaverSettingsTable, ReadsAsTheDialogDoes) {
    const FileCase& c = GetParam();
    Write(c.Bytes);
    const saver::SaverSettings s = Read();
    EXPECT_EQ(s.ColumnCount, c.Columns);
    EXPECT_EQ(s.RowCount, c.Rows);
    EXPECT_EQ(s.SpinCount, c.Spin);
    if (c.Complaint == nullptr) {
        EXPECT_EQ(s.Complaint, "");
    } else {
        EXPECT_NE(s.Complaint.find(c.Complaint), std::string::npos) << s.Complaint;
    }
}

const char* const kTypeError = "Impossible de convertir le variant de type (String) en type";

INSTANTIATE_TEST_SUITE_P(
    Files, SaverSettingsTable,
    ::testing::Values(
        FileCase{"CrLf", "3\r\n15\r\n", 64, 45, 15 * 300000, nullptr},
        FileCase{"LfNoLastEnd", "2\n5", 57, 60, 1500000, nullptr},
        FileCase{"EveryPreset0", "0\r\n0\r\n", 40, 35, 0, nullptr},
        FileCase{"EveryPreset7", "7\r\n1000\r\n", 96, 70, 300000000, nullptr},
        // No preset chosen: the grid the dialog's countdown gives.
        FileCase{"NoPreset", "-1\r\n7\r\n", 51, 45, 2100000, nullptr},
        FileCase{"BelowNone", "-5\r\n1\r\n", 51, 45, 300000, nullptr},
        FileCase{"AboveLast", "12\r\n0\r\n", 96, 70, 0, nullptr},
        // One line only: the reader takes it twice.
        FileCase{"OneLine", "4", 64, 56, 1200000, nullptr},
        // Stored speeds beyond the box's range apply unbounded, held in the 32-bit range.
        FileCase{"LargeSpeed", "1\r\n8000\r\n", 51, 45, kMaxSpin, nullptr},
        FileCase{"FiveNines", "3\r\n99999\r\n", 64, 45, kMaxSpin, nullptr},
        FileCase{"GroupedSpeed",
                 "3\r\n1\xA0"
                 "000\r\n",
                 64, 45, 300000000, nullptr},
        FileCase{"NegativeSpeed", "1\r\n-2\r\n", 51, 45, -600000, nullptr},
        // A long first line runs into the second value.
        FileCase{"LongLine", "1234567\r\n", 96, 70, 67 * 300000, nullptr},
        // Damaged: nothing of the file is taken, not even a good first line.
        FileCase{"LettersFirst", "abc\r\n5\r\n", 51, 45, 0, kTypeError},
        FileCase{"LettersSecond", "2\r\nabc\r\n", 51, 45, 0, kTypeError},
        FileCase{"FiveDigits", "10000\r\n", 51, 45, 0, kTypeError},
        FileCase{"Exponent", "1\r\n1e9\r\n", 51, 45, 0, kTypeError},
        FileCase{"Empty", "", 51, 45, 0, "vide"},
        FileCase{"OnlyCtrlZ",
                 "\x1a"
                 "3\r\n",
                 51, 45, 0, "vide"}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST_F(SaverSettingsFile, MissingFileOrFolderOfThatNameGivesTheFixedGrid) {
    saver::SaverSettings s = Read();
    EXPECT_EQ(s.ColumnCount, 51);
    EXPECT_EQ(s.RowCount, 45);
    EXPECT_EQ(s.SpinCount, 0);
    EXPECT_EQ(s.Complaint, "Il vous manque le fichier Ecran.txt.");

    fs::create_directory(dir_ / "Ecran.txt");
    s = Read();
    EXPECT_EQ(s.ColumnCount, 51);
    EXPECT_EQ(s.Complaint, "Il vous manque le fichier Ecran.txt.");
}

// The file's mode forbids reading it; the superuser's right to read any file is laid down for
// the case, so that it holds where the suite runs as root.
TEST_F(SaverSettingsFile, UnreadableFileGivesTheFixedGrid) {
    Write("3\r\n15\r\n");
    fs::permissions(dir_ / "Ecran.txt", fs::perms::none);
    const filefaults::WithoutFileOverride restricted;
    if (std::ifstream(dir_ / "Ecran.txt").good()) {
        GTEST_SKIP() << "running with rights that read any file";
    }
    const saver::SaverSettings s = Read();
    EXPECT_EQ(s.ColumnCount, 51);
    EXPECT_EQ(s.SpinCount, 0);
    EXPECT_NE(s.Complaint.find("ne peut être lu"), std::string::npos) << s.Complaint;
}

// A missing file is a first run: the grid is the one the menu would write for the screen.
// A file that is there but cannot be used keeps the 1024X768 grid, whatever the screen.
TEST_F(SaverSettingsFile, MissingFileTakesThePresetCoveringTheScreen) {
    saver::SaverSettings s = Read(ui::TSize{1920, 1080});
    EXPECT_EQ(s.ColumnCount, 96);
    EXPECT_EQ(s.RowCount, 70);
    EXPECT_EQ(s.SpinCount, 0);
    EXPECT_EQ(s.GridCaption, "1680X1050");
    EXPECT_EQ(s.Complaint, "Il vous manque le fichier Ecran.txt.");

    s = saver::FallbackSettings("aucun dossier personnel n'est connu.", ui::TSize{1280, 1024});
    EXPECT_EQ(s.GridCaption, "1280X1024");
    EXPECT_EQ(s.ColumnCount, 64);
    EXPECT_EQ(s.RowCount, 60);

    EXPECT_EQ(saver::FallbackSettings("x").GridCaption, "1024X768");

    Write("abc\r\n");
    s = Read(ui::TSize{1920, 1080});
    EXPECT_EQ(s.ColumnCount, 51);
    EXPECT_EQ(s.RowCount, 45);
    EXPECT_EQ(s.GridCaption, "1024X768");
    Write("");
    EXPECT_EQ(Read(ui::TSize{1920, 1080}).ColumnCount, 51);
}

TEST(SaverComplaint, OneLineWithTheFileAndWhatWasTaken) {
    const std::string line = saver::ComplaintLine(
        "pluie-saver", "/h/.config/pluie/Ecran.txt",
        saver::FallbackSettings("Il vous manque le fichier Ecran.txt.", ui::TSize{1920, 1080}));
    EXPECT_EQ(line, "pluie-saver: /h/.config/pluie/Ecran.txt: Il vous manque le fichier "
                    "Ecran.txt. (grille 1680X1050, vitesse 0)");
}

} // namespace
