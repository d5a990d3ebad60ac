// The settings dialog alone, as the Windows screen saver's settings command runs it: only
// "Réglages" is shown, it shows and writes the file of the current folder, and its end (the
// close button or the countdown) ends the run with no rain after it.

#include "saver/SaverDialog.h"
#include "rain/Unit1.h"
#include "settings/Unit2.h"
#include "ui/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Nominal instant of the countdown's tick that shows 1: 960 + 959 + ... + 2 ms.
constexpr auto kCountdownEnd = 461'279ms;

class SaverDialog : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("pluie-saver-dialog-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        std::ofstream("Ecran.txt", std::ios::binary) << "3\r\n250\r\n";
    }
    void TearDown() override {
        app_.reset();
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    static std::string FileBytes() {
        std::ifstream in("Ecran.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    int Run() {
        app_ = std::make_unique<ui::TApplication>(backend_, "C:\\Windows\\pluie.scr");
        return saver::RunSettingsDialog(*app_, [this](ui::TForm& dialog) { created_ = &dialog; });
    }

    ui::headless::HeadlessBackend backend_{{1280, 1024}};
    std::unique_ptr<ui::TApplication> app_;
    ui::TForm* created_ = nullptr;
    fs::path dir_, previous_;
};

TEST_F(SaverDialog, ShowsTheFileAndWritesTheChoiceThenEnds) {
    std::optional<int> shownIndex;
    std::string shownSpeed;
    backend_.At(1s, [&] {
        shownIndex = Form2->RadioGroup1.ItemIndex();
        shownSpeed = Form2->EDVite.Text();
        backend_.ClickControl(Form2->RadioGroup1, 6);
    });
    backend_.At(3s, [this] { backend_.ClickControl(Form2->SpeedButton2); });
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(shownIndex, 3);
    EXPECT_EQ(shownSpeed, "250");
    EXPECT_EQ(FileBytes(), "6\r\n250\r\n");
    EXPECT_LT(backend_.Virtual().Now(), 4s);
    // The dialog was the window handed to the caller, and the only one ever made: the rain
    // window that takes its values is never shown, nor drawn.
    ASSERT_EQ(backend_.Windows().size(), 1u);
    EXPECT_EQ(backend_.Windows().front().Caption, "Réglages");
    EXPECT_EQ(created_, backend_.Windows().front().Form);
    EXPECT_TRUE(backend_.Notices.empty());
}

TEST_F(SaverDialog, CountdownEndsTheRunAndLeavesTheFile) {
    EXPECT_EQ(Run(), 0);
    EXPECT_GE(backend_.Virtual().Now(), kCountdownEnd);
    EXPECT_LT(backend_.Virtual().Now(), kCountdownEnd + 5s);
    EXPECT_EQ(FileBytes(), "3\r\n250\r\n");
    EXPECT_EQ(backend_.Windows().size(), 1u);
    EXPECT_TRUE(backend_.Notices.empty());
}

} // namespace
