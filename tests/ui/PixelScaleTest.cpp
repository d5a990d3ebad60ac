// The one rule that turns a display's density into the whole-number scale of the library's
// pixels on it.

#include "ui/Backend.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The scale at which the library's pixels are drawn on a monitor of a given density: the whole
// number nearest to dpi / 96, halves up, at least 1.
struct ScaleCase {
    unsigned Dpi;
    int Scale;
};

class DpiScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DpiScaleTest, NearestWholeScale) {
    EXPECT_EQ(ui::WholePixelScaleOfDpi(GetParam().Dpi), GetParam().Scale)
        << GetParam().Dpi << " dpi";
}

INSTANTIATE_TEST_SUITE_P(Dpi, DpiScaleTest,
                         ::testing::Values(ScaleCase{0, 1}, ScaleCase{72, 1},
                                           ScaleCase{96, 1},                      // 100 %
                                           ScaleCase{120, 1},                     // 125 %
                                           ScaleCase{143, 1}, ScaleCase{144, 2},  // 150 %
                                           ScaleCase{168, 2},                     // 175 %
                                           ScaleCase{192, 2},                     // 200 %
                                           ScaleCase{239, 2}, ScaleCase{240, 3},  // 250 %
                                           ScaleCase{288, 3}, ScaleCase{336, 4}), // 300 %, 350 %
                         [](const auto& c) { return std::to_string(c.param.Dpi) + "dpi"; });

} // namespace
