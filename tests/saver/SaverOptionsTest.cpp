// The saver's command line and the daemon's environment variable: which window the rain goes
// to, and the errors of a command line or a variable that cannot be used.

#include "saver/SaverOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace {

using saver::ParseSaverOptions;
using saver::ParseWindowId;
using saver::Target;

struct IdCase {
    const char* Text;
    std::optional<std::uint32_t> Id;
    friend void PrintTo(const IdCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }
};

class WindowIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(WindowIdTest, ParsesDecimalAndHexadecimalIds) {
    EXPECT_EQ(ParseWindowId(GetParam().Text), GetParam().Id) << "text: '" << GetParam().Text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Ids, WindowIdTest,
    ::testing::Values(IdCase{"0x1e00007", 0x1e00007u}, IdCase{"0X1E00007", 0x1e00007u},
                      IdCase{"31457287", 31457287u}, IdCase{"4294967295", 4294967295u},
                      IdCase{"0xffffffff", 0xffffffffu}, IdCase{"007", 7u},
                      // No id: zero, out of range, signs, spaces, stray characters, a bare prefix.
                      IdCase{"0", std::nullopt}, IdCase{"0x0", std::nullopt},
                      IdCase{"4294967296", std::nullopt}, IdCase{"0x100000000", std::nullopt},
                      IdCase{"", std::nullopt}, IdCase{"0x", std::nullopt},
                      IdCase{"-5", std::nullopt}, IdCase{"+5", std::nullopt},
                      IdCase{"0x-5", std::nullopt}, IdCase{" 12", std::nullopt},
                      IdCase{"12 ", std::nullopt}, IdCase{"12a", std::nullopt},
                      IdCase{"0x1g", std::nullopt}, IdCase{"1e3", std::nullopt}));

// What is wrong with a start: nothing, the command line (usage, exit code 2), or the window
// that the daemon names in XSCREENSAVER_WINDOW (one line, exit code 1).
enum class Fault { None, CommandLine, Environment };

struct OptionsCase {
    std::vector<std::string_view> Args;
    const char* Env; // XSCREENSAVER_WINDOW, null when unset
    friend void PrintTo(const OptionsCase& c, std::ostream* os) {
        *os << "args";
        for (std::string_view a : c.Args) {
            *os << " \"" << a << '"';
        }
        *os << ", XSCREENSAVER_WINDOW " << (c.Env != nullptr ? c.Env : "unset");
    }
    Target Where;
    std::uint32_t WindowId;
    Fault Error;
};

class SaverOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(SaverOptionsTest, PicksTheWindow) {
    const OptionsCase& c = GetParam();
    const saver::SaverOptions options = ParseSaverOptions(c.Args, c.Env);
    EXPECT_EQ(!options.Error.empty(), c.Error != Fault::None) << options.Error;
    EXPECT_EQ(options.ErrorInEnvironment, c.Error == Fault::Environment) << options.Error;
    if (c.Error == Fault::None) {
        EXPECT_EQ(options.Where, c.Where);
        EXPECT_EQ(options.WindowId, c.WindowId);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SaverOptionsTest,
    ::testing::Values(
        OptionsCase{{}, nullptr, Target::OwnWindow, 0, Fault::None},
        OptionsCase{{}, "", Target::OwnWindow, 0, Fault::None}, // an empty variable counts as unset
        OptionsCase{{}, "0x400001", Target::Given, 0x400001, Fault::None},
        OptionsCase{{}, "4194305", Target::Given, 4194305, Fault::None},
        OptionsCase{{"-root"}, nullptr, Target::Root, 0, Fault::None},
        OptionsCase{{"--root"}, nullptr, Target::Root, 0, Fault::None},
        // The daemon runs its saver with -root and names its own window in the variable.
        OptionsCase{{"-root"}, "0x400001", Target::Given, 0x400001, Fault::None},
        OptionsCase{{"-window-id", "0x2a"}, nullptr, Target::Given, 42, Fault::None},
        OptionsCase{{"--window-id", "42"}, nullptr, Target::Given, 42, Fault::None},
        // An id on the command line wins over the variable and over -root.
        OptionsCase{{"-window-id", "42", "-root"}, "0x400001", Target::Given, 42, Fault::None},
        OptionsCase{{"-display", ":3", "-root"}, nullptr, Target::Root, 0, Fault::None},
        // Errors: a missing or bad value, an unknown option; a bad variable.
        OptionsCase{{"-window-id"}, nullptr, Target::OwnWindow, 0, Fault::CommandLine},
        OptionsCase{{"-window-id", "zero"}, nullptr, Target::OwnWindow, 0, Fault::CommandLine},
        OptionsCase{{"-window-id", "0"}, nullptr, Target::OwnWindow, 0, Fault::CommandLine},
        OptionsCase{{"-display"}, nullptr, Target::OwnWindow, 0, Fault::CommandLine},
        OptionsCase{{"-fps"}, nullptr, Target::OwnWindow, 0, Fault::CommandLine},
        OptionsCase{{"root"}, nullptr, Target::OwnWindow, 0, Fault::CommandLine},
        OptionsCase{{}, "window", Target::OwnWindow, 0, Fault::Environment},
        OptionsCase{{"-root"}, "0x", Target::OwnWindow, 0, Fault::Environment},
        // A bad command line is said first; an id on it leaves a bad variable unread.
        OptionsCase{{"-fps"}, "window", Target::OwnWindow, 0, Fault::CommandLine},
        OptionsCase{{"-window-id", "42"}, "window", Target::Given, 42, Fault::None}));

TEST(SaverOptions, KeepsTheDisplayForTheToolkitAndAsksForHelp) {
    const std::vector<std::string_view> args{"-display", ":7", "-h"};
    const saver::SaverOptions options = ParseSaverOptions(args, nullptr);
    EXPECT_TRUE(options.Error.empty());
    EXPECT_TRUE(options.Help);
    EXPECT_EQ(options.Display, ":7");
}

// The display a start draws on: what it tries first, by the command line and the environment
// (WAYLAND_DISPLAY), and whether the X display takes over when the compositor cannot be used
// (DISPLAY).
struct PathCase {
    std::vector<std::string_view> Args;
    const char* Window;  // XSCREENSAVER_WINDOW
    const char* Wayland; // WAYLAND_DISPLAY
    const char* X;       // DISPLAY
    friend void PrintTo(const PathCase& c, std::ostream* os) {
        *os << "args";
        for (std::string_view a : c.Args) {
            *os << " \"" << a << '"';
        }
        *os << ", window " << (c.Window != nullptr ? c.Window : "unset") << ", Wayland "
            << (c.Wayland != nullptr ? c.Wayland : "unset") << ", X "
            << (c.X != nullptr ? c.X : "unset");
    }
    saver::DisplayPath First;
    bool FallsBack; // to X11, when First is Wayland and the compositor cannot be used
    Target Where;
};

class SaverPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SaverPathTest, TakesTheDisplayTheSessionGives) {
    const PathCase& c = GetParam();
    const saver::SaverOptions options = ParseSaverOptions(c.Args, c.Window);
    ASSERT_TRUE(options.Error.empty()) << options.Error;
    EXPECT_EQ(saver::FirstPath(options, c.Wayland), c.First);
    EXPECT_EQ(options.Where, c.Where);
    if (c.First == saver::DisplayPath::Wayland) {
        EXPECT_EQ(saver::FallsBackToX11(options, c.X), c.FallsBack);
    }
}

using saver::DisplayPath;
INSTANTIATE_TEST_SUITE_P(
    Sessions, SaverPathTest,
    ::testing::Values(
        // A Wayland session: its outputs, the X display (XWayland) when the compositor offers
        // no layer-shell; none: nothing to fall back to.
        PathCase{{}, nullptr, "wayland-1", ":0", DisplayPath::Wayland, true, Target::OwnWindow},
        PathCase{{}, nullptr, "wayland-1", nullptr, DisplayPath::Wayland, false,
                 Target::OwnWindow},
        PathCase{{}, nullptr, "wayland-1", "", DisplayPath::Wayland, false, Target::OwnWindow},
        PathCase{{"-display", ":3"}, nullptr, "wayland-1", nullptr, DisplayPath::Wayland, true,
                 Target::OwnWindow},
        // An X session, or an empty variable: the X display.
        PathCase{{}, nullptr, nullptr, ":0", DisplayPath::X11, false, Target::OwnWindow},
        PathCase{{}, nullptr, "", ":0", DisplayPath::X11, false, Target::OwnWindow},
        // A window given is an X window, whatever the session.
        PathCase{{"-root"}, nullptr, "wayland-1", ":0", DisplayPath::X11, false, Target::Root},
        PathCase{{"-window-id", "42"}, nullptr, "wayland-1", ":0", DisplayPath::X11, false,
                 Target::Given},
        PathCase{{}, "0x400001", "wayland-1", ":0", DisplayPath::X11, false, Target::Given},
        // Forced: --x11 in a Wayland session; --wayland without one (its error then says that
        // no compositor answers), with no fall back even with an X display, and the daemon's
        // window left unread.
        PathCase{{"--x11"}, nullptr, "wayland-1", ":0", DisplayPath::X11, false,
                 Target::OwnWindow},
        PathCase{{"-x11"}, nullptr, "wayland-1", nullptr, DisplayPath::X11, false,
                 Target::OwnWindow},
        PathCase{{"--wayland"}, nullptr, nullptr, ":0", DisplayPath::Wayland, false,
                 Target::OwnWindow},
        PathCase{{"--wayland", "--wayland"}, nullptr, "wayland-1", ":0", DisplayPath::Wayland,
                 false, Target::OwnWindow},
        PathCase{{"-wayland"}, "0x400001", nullptr, ":0", DisplayPath::Wayland, false,
                 Target::OwnWindow}));

// The paths exclude each other, and the Wayland path takes no window given.
TEST(SaverOptions, RefusesAWaylandPathItCannotTake) {
    const std::vector<std::vector<std::string_view>> lines{
        {"--wayland", "--x11"}, {"--x11", "-wayland"}, {"--wayland", "-root"},
        {"-window-id", "42", "--wayland"}};
    for (const auto& args : lines) {
        const saver::SaverOptions options = ParseSaverOptions(args, nullptr);
        EXPECT_FALSE(options.Error.empty()) << args.front() << " " << args.back();
        EXPECT_FALSE(options.ErrorInEnvironment);
    }
}

} // namespace
