// The command line with which the system starts pluie.scr: the mode, the window handle after
// ":" or as the next argument, either case and either sign, and the errors.

#include "saver/ScrOptions.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using saver::ScrMode;

struct ScrCase {
    std::vector<std::string_view> Args;
    ScrMode Mode;
    std::uint32_t Window;
    bool Error;
};

class ScrOptionsTest : public ::testing::TestWithParam<ScrCase> {};

TEST_P(ScrOptionsTest, PicksTheModeAndTheWindow) {
    const ScrCase& c = GetParam();
    const saver::ScrOptions options = saver::ParseScrOptions(c.Args);
    EXPECT_EQ(!options.Error.empty(), c.Error) << options.Error;
    if (!c.Error) {
        EXPECT_EQ(options.Mode, c.Mode);
        EXPECT_EQ(options.Window, c.Window);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ScrOptionsTest,
    ::testing::Values(
        // No argument: the settings page's "Settings" button on a saver it knows by name.
        ScrCase{{}, ScrMode::Configure, 0, false}, ScrCase{{"/s"}, ScrMode::FullScreen, 0, false},
        ScrCase{{"/S"}, ScrMode::FullScreen, 0, false},
        ScrCase{{"-s"}, ScrMode::FullScreen, 0, false},
        ScrCase{{"/c"}, ScrMode::Configure, 0, false},
        ScrCase{{"/C:1234"}, ScrMode::Configure, 1234, false},
        ScrCase{{"-c", "1234"}, ScrMode::Configure, 1234, false},
        ScrCase{{"/p", "1234"}, ScrMode::Preview, 1234, false},
        ScrCase{{"/P:1234"}, ScrMode::Preview, 1234, false},
        ScrCase{{"-p", "0x4d2"}, ScrMode::Preview, 1234, false},
        // Errors: a preview without its window, a bad or zero handle, a value where none
        // belongs, unknown letters and words, arguments left over.
        ScrCase{{"/p"}, ScrMode::Configure, 0, true}, ScrCase{{"/p:"}, ScrMode::Configure, 0, true},
        ScrCase{{"/p", "fenetre"}, ScrMode::Configure, 0, true},
        ScrCase{{"/p", "0"}, ScrMode::Configure, 0, true},
        ScrCase{{"/c:-5"}, ScrMode::Configure, 0, true},
        ScrCase{{"/s:12"}, ScrMode::Configure, 0, true},
        ScrCase{{"/s", "12"}, ScrMode::Configure, 0, true},
        ScrCase{{"/a"}, ScrMode::Configure, 0, true},
        ScrCase{{"/save"}, ScrMode::Configure, 0, true},
        ScrCase{{"s"}, ScrMode::Configure, 0, true}, ScrCase{{"/"}, ScrMode::Configure, 0, true},
        ScrCase{{"/p", "12", "/s"}, ScrMode::Configure, 0, true}));

TEST(ScrOptions, ErrorNamesTheArgument) {
    const std::vector<std::string_view> args{"/x"};
    EXPECT_NE(saver::ParseScrOptions(args).Error.find("/x"), std::string::npos);
}

} // namespace
