// The command line with which the system starts pluie.scr: the mode, the window handle after
// ":" or as the next argument, either case and either sign, and the errors.

#include "saver/ScrOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using saver::ScrMode;

struct ScrCase {
    std::vector<std::string_view> Args;
    friend void PrintTo(const ScrCase& c, std::ostream* os) {
        *os << "args";
        for (std::string_view a : c.Args) {
            *os << " \"" << a << '"';
        }
    }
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

// The argument with which a full-screen run starts itself for one more monitor.
struct MonitorCase {
    const char* Name;
    std::vector<std::string_view> Args;
    std::optional<saver::ScrMonitor> Monitor; // nullopt: an error
};

class ScrMonitorTest : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(ScrMonitorTest, ReadsTheMonitorOfAFullScreenRun) {
    const MonitorCase& c = GetParam();
    const saver::ScrOptions options = saver::ParseScrOptions(c.Args);
    if (!c.Monitor) {
        EXPECT_FALSE(options.Error.empty());
        return;
    }
    ASSERT_EQ(options.Error, "");
    EXPECT_EQ(options.Mode, ScrMode::FullScreen);
    EXPECT_EQ(options.Monitor, c.Monitor);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ScrMonitorTest,
    ::testing::Values(
        MonitorCase{"SecondMonitor",
                    {"/s", "/m:1920,0,1280,1024,1,124,88"},
                    saver::ScrMonitor{1920, 0, 1280, 1024, 1, 124, 88}},
        // A monitor left of or above the primary one; either case and sign.
        MonitorCase{"LeftOfThePrimaryEitherCase",
                    {"-S", "-M:-1280,-200,1280,1024,2,4294967300,7"},
                    saver::ScrMonitor{-1280, -200, 1280, 1024, 2, 4294967300u, 7}},
        MonitorCase{"FieldMissing", {"/s", "/m:0,0,1280,1024,1,124"}, std::nullopt},
        MonitorCase{"FieldTooMany", {"/s", "/m:0,0,1280,1024,1,124,88,9"}, std::nullopt},
        MonitorCase{"NoWidth", {"/s", "/m:0,0,0,1024,1,124,88"}, std::nullopt},
        // The first monitor's run is one of the supervisor's too; 1023 is the last place.
        MonitorCase{"FirstMonitorsRun",
                    {"/s", "/m:0,0,1280,1024,0,124,88"},
                    saver::ScrMonitor{0, 0, 1280, 1024, 0, 124, 88}},
        MonitorCase{"PastTheLastPlace", {"/s", "/m:0,0,1280,1024,1024,124,88"}, std::nullopt},
        MonitorCase{"NoEvent", {"/s", "/m:0,0,1280,1024,1,0,88"}, std::nullopt},
        MonitorCase{"SignedHandle", {"/s", "/m:0,0,1280,1024,1,124,-88"}, std::nullopt},
        MonitorCase{"NotANumber", {"/s", "/m:0,0,1280,1024,1,1x4,88"}, std::nullopt},
        MonitorCase{"EmptyField", {"/s", "/m:0,,1280,1024,1,124,88"}, std::nullopt},
        MonitorCase{"BeyondAnyDesktop", {"/s", "/m:99999999,0,1280,1024,1,124,88"}, std::nullopt},
        // The largest monitor read, and beyond it: one side longer, an edge beyond the places
        // the system's messages carry, a monitor of 16777216 x 16777216 (a rain buffer of
        // 1 PB).
        MonitorCase{"LargestMonitor",
                    {"/s", "/m:-16384,-16384,16384,16384,1,124,88"},
                    saver::ScrMonitor{-16384, -16384, 16384, 16384, 1, 124, 88}},
        MonitorCase{"TooWide", {"/s", "/m:0,0,16385,1024,1,124,88"}, std::nullopt},
        MonitorCase{"TooTall", {"/s", "/m:0,0,1280,16385,1,124,88"}, std::nullopt},
        MonitorCase{"RightEdgeTooFar", {"/s", "/m:30000,0,3000,1024,1,124,88"}, std::nullopt},
        MonitorCase{"BottomEdgeTooFar", {"/s", "/m:0,32000,1280,1024,1,124,88"}, std::nullopt},
        MonitorCase{"LeftEdgeTooFar", {"/s", "/m:-32768,0,1280,1024,1,124,88"}, std::nullopt},
        MonitorCase{"Huge", {"/s", "/m:0,0,16777216,16777216,1,124,88"}, std::nullopt},
        // Pseudo-handles, which every process has and none inherits: the process itself (-1),
        // its thread (-2); any value that reads as negative.
        MonitorCase{
            "ItselfAsLeader", {"/s", "/m:0,0,1280,1024,1,124,18446744073709551615"}, std::nullopt},
        MonitorCase{
            "ItsThreadAsEvent", {"/s", "/m:0,0,1280,1024,1,18446744073709551614,88"}, std::nullopt},
        MonitorCase{
            "NegativeHandle", {"/s", "/m:0,0,1280,1024,1,9223372036854775808,88"}, std::nullopt},
        MonitorCase{"AfterPreview", {"/p", "12", "/m:0,0,1280,1024,1,124,88"}, std::nullopt},
        MonitorCase{"ArgumentAfterIt", {"/s", "/m:0,0,1280,1024,1,124,88", "/s"}, std::nullopt},
        MonitorCase{"WithoutFullScreen", {"/m:0,0,1280,1024,1,124,88"}, std::nullopt}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST(ScrOptions, MonitorArgumentReadsBack) {
    const saver::ScrMonitor monitor{-1920, -1080, 1920, 1080, 3, 9223372036854775807u, 1};
    const std::string arg = saver::ScrMonitorArgument(monitor);
    const std::vector<std::string_view> args{"/s", arg};
    const saver::ScrOptions options = saver::ParseScrOptions(args);
    ASSERT_EQ(options.Error, "");
    EXPECT_EQ(options.Monitor, monitor);
}

TEST(ScrOptions, ErrorNamesTheArgument) {
    const std::vector<std::string_view> args{"/x"};
    EXPECT_NE(saver::ParseScrOptions(args).Error.find("/x"), std::string::npos);
}

} // namespace
