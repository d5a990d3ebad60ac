// The monitor list that the saver draws a window over each of: what no one sees is dropped,
// what several outputs show is drawn once.

#include "ui/x11/Monitors.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using ui::TRect;

// The two lists are compared with the vector's own equality, so order counts as well as content:
// what is kept has to stay in the order it was reported.
struct SeenCase {
    const char* Name;
    friend void PrintTo(const SeenCase& c, std::ostream* os) { *os << c.Name; }
    std::vector<TRect> Reported;
    std::vector<TRect> Seen;
};

class SeenMonitorsTest : public ::testing::TestWithParam<SeenCase> {};

TEST_P(SeenMonitorsTest, KeepsEachAreaThatShowsTheRootWindowOnce) {
    const SeenCase& c = GetParam();
    // A root window of two 1920 x 1080 monitors side by side.
    EXPECT_EQ(ui::x11::SeenMonitors(c.Reported, {3840, 1080}), c.Seen);
}

// The numbers are left, top, right and bottom, with the right and bottom edges outside the area,
// so kLeft ends at 1920 exactly where kRight begins and the two share no pixel.
constexpr TRect kLeft{0, 0, 1920, 1080};
constexpr TRect kRight{1920, 0, 3840, 1080};

// Clipping has to come before the test for areas inside others. {1000, -100, 1920, 1200} sticks
// out of kLeft as reported, but cut to the root it is {1000, 0, 1920, 1080}, lies within kLeft and
// goes. Areas that merely overlap both stay, since neither holds the other.
INSTANTIATE_TEST_SUITE_P(
    Lists, SeenMonitorsTest,
    ::testing::Values(
        SeenCase{"TwoSideBySideStay", {kLeft, kRight}, {kLeft, kRight}}, SeenCase{"None", {}, {}},
        SeenCase{"MirroredOutputOnce", {kLeft, kRight, kLeft}, {kLeft, kRight}},
        SeenCase{"MirroredFirstKeepsItsPlace", {kRight, kLeft, kRight}, {kRight, kLeft}},
        SeenCase{
            "WhollyRightOfTheRootDropped", {kLeft, {3840, 0, 5760, 1080}, kRight}, {kLeft, kRight}},
        SeenCase{"WhollyAboveTheRootDropped", {{0, -1080, 1920, 0}, kLeft}, {kLeft}},
        SeenCase{"TouchingTheCornerOnlyDropped", {{3840, 1080, 4000, 1200}, kLeft}, {kLeft}},
        SeenCase{"PartlyOutsideClipped",
                 {kLeft, {1920, 200, 4000, 1300}},
                 {kLeft, {1920, 200, 3840, 1080}}},
        SeenCase{"SmallerModeMirroredInsideDropped",
                 {{0, 0, 1024, 768}, kLeft, kRight},
                 {kLeft, kRight}},
        SeenCase{"InsideAfterClippingDropped", {kLeft, {1000, -100, 1920, 1200}}, {kLeft}},
        SeenCase{"OverlappingBothStay",
                 {{0, 0, 2000, 1080}, {1800, 0, 3840, 1080}},
                 {{0, 0, 2000, 1080}, {1800, 0, 3840, 1080}}}),
    [](const auto& c) { return std::string(c.param.Name); });

} // namespace
