// Measures the embedded artwork, loaded through the class library as the program loads it,
// against the figures it is drawn to: extents, stroke widths, lit pixels, colour bands and
// tints of the three glyph sets; row widths, cores and peaks of the head sprites; the stored
// layout of the image-list streams; and the library's messages for damaged copies.

#include "assets/Assets.h"
#include "ui/Exceptions.h"
#include "ui/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ui::TPixel;
using Bytes = std::vector<std::uint8_t>;

// Loads the glyph sets and head sprites once, keeps them in function-level statics and measures
// their pixels against the tables kSets and kSprites. GlyphSet and Head are the shared entry
// points, taking a layer from 1 to 3, and the parameterised tests run once for each table row.
// Other tests read the raw bytes at fixed offsets, to check what the loaded objects do not show.
// The last group edits private copies of the bytes and expects loading to throw and leave the
// target empty. Cells are 17 pixels square throughout, and glyph loops stop at 62 because the 63rd
// cell is blank.
constexpr int kCell = 17;
constexpr int kGlyphs = 62;

// The largest channel stands for brightness here, so a saturated colour is not ranked below a grey
// of equal peak.
int Brightest(TPixel p) {
    return std::max({ui::RedOf(p), ui::GreenOf(p), ui::BlueOf(p)});
}
bool IsLit(TPixel p) {
    return Brightest(p) > 0;
}

// Hue in degrees and saturation of the HSV model.
std::pair<double, double> HueSaturation(TPixel p) {
    const double r = ui::RedOf(p), g = ui::GreenOf(p), b = ui::BlueOf(p);
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    // Greys have no hue, and returning here also covers black, where both divisions below would be
    // by zero.
    if (d == 0.0) {
        return {0.0, 0.0};
    }
    // The largest channel picks the sector. For (161, 255, 198) green leads and d is 94, so h is 2
    // + 37/94 = 2.39, or about 144 degrees, with saturation 94/255 = 0.37.
    double h = hi == r ? (g - b) / d : hi == g ? 2.0 + (b - r) / d : 4.0 + (r - g) / d;
    h *= 60.0;
    // Red leading with blue above green gives a negative angle: (200, 100, 110) yields -6, which
    // becomes 354.
    if (h < 0) {
        h += 360.0;
    }
    return {h, d / hi};
}

// Takes its own copy, so sorting leaves the caller's order alone. The list must not be empty,
// since the even branch would then index outside it; an even count averages the two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// A view of one cell stored row by row, owning nothing: the pixels must outlive it. At does no
// range check, so callers test their coordinates first.
struct Cell {
    std::span<const TPixel> px;
    TPixel At(int x, int y) const { return px[static_cast<std::size_t>(y * kCell + x)]; }
};

ui::TImageList& GlyphSet(int layer) {
    static std::array<ui::TImageList, 3> lists;
    static bool loaded = false;
    // The flag is set only after all three streams have been read, so an exception midway makes
    // the next call load them again.
    if (!loaded) {
        for (int l = 1; l <= 3; ++l) {
            lists[static_cast<std::size_t>(l - 1)].ReadStream(assets::GlyphSet(l));
        }
        loaded = true;
    }
    return lists[static_cast<std::size_t>(layer - 1)];
}

// ---------------------------------------------------------------------------------------
// Glyph sets

struct SetFigures {
    int layer;
    int firstColumn, lastColumn; // every lit pixel lies in these columns
    // Last lit column minus first lit column plus one, averaged over the 62 glyphs.
    double meanInkWidth;
    // Median length of the horizontal pixel runs, in rows without a bar.
    double uprightWidth;
    double litPerGlyph;
    double hue, saturation;
    // Red, green and blue averages per band. The bands split on the brightest channel at 100, 200
    // and 240, and black belongs to none.
    std::array<std::array<double, 3>, 4> bands; // edge, mid-tone, bright, core averages
};

const SetFigures kSets[] = {
    {1,
     1,
     16,
     14.0,
     4.0,
     156.0,
     80.0,
     0.2,
     {{{35, 39, 28}, {142, 156, 119}, {221, 233, 193}, {240, 250, 212}}}},
    {2,
     2,
     14,
     10.0,
     3.0,
     109.0,
     40.0,
     0.4,
     {{{37, 35, 21}, {155, 137, 91}, {228, 194, 140}, {247, 205, 153}}}},
    {3,
     5,
     11,
     6.0,
     2.0,
     65.0,
     7.0,
     0.4,
     {{{36, 26, 20}, {154, 103, 92}, {227, 146, 140}, {247, 154, 153}}}},
};

// GoogleTest finds this by argument-dependent lookup and prints its text for the parameter in
// place of a byte dump.
void PrintTo(const SetFigures& f, std::ostream* os) {
    *os << "glyph set " << f.layer;
}

// Tolerances. Band colours are averages over thousands of pixels and are held tightly. The
// tint's hue and saturation are round figures ("about 40 degrees"): the band colours that
// they summarise have hues from 33 to 43 degrees in set 2, so the median may sit anywhere
// in such a span. Widths are whole pixels per glyph, so their means get some room.
constexpr double kInkWidthTolerance = 0.75;   // px, mean over 62 glyphs
// Runs are whole pixels, so their median is a whole or half number: for a width of 3, medians of
// 2.5, 3 and 3.5 pass.
constexpr double kUprightTolerance = 0.5;     // px, median stroke run
// A share of the expected count: 156 lit pixels allow 7.8 either way.
constexpr double kLitTolerance = 0.05;        // relative
constexpr double kBandTolerance = 6.0;        // per channel, 0..255
constexpr double kHueTolerance = 8.0;         // degrees
constexpr double kSaturationTolerance = 0.06; // 0..1

class GlyphSetTest : public testing::TestWithParam<SetFigures> {
protected:
    const ui::TImageList& List() const { return GlyphSet(GetParam().layer); }
    // The view stays valid after the call because the lists are static.
    Cell Glyph(int i) const { return {List().Image(i)}; }
};

TEST_P(GlyphSetTest, HoldsSixtyThreeCellsWithABlankLastOne) {
    // An assertion, not an expectation, because the code below indexes images up to 62.
    ASSERT_EQ(List().Count(), 63);
    EXPECT_EQ(List().Width(), kCell);
    EXPECT_EQ(List().Height(), kCell);
    for (TPixel p : List().Image(62)) {
        ASSERT_EQ(p, ui::clBlack);
    }
    for (int i = 0; i < kGlyphs; ++i) {
        EXPECT_GT(std::count_if(List().Image(i).begin(), List().Image(i).end(), IsLit), 20)
            << "glyph " << i << " is nearly empty";
    }
}

TEST_P(GlyphSetTest, InkColumnsAndMeanWidth) {
    const SetFigures& f = GetParam();
    // Both ranges start inverted, so the first lit pixel sets both ends. A glyph with no lit pixel
    // would keep 17 and -1, pass the two column checks and add -17 to the sum; the nearly-empty
    // check in the test above is what catches it.
    int first = kCell, last = -1;
    double widthSum = 0;
    for (int i = 0; i < kGlyphs; ++i) {
        int lo = kCell, hi = -1;
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                if (IsLit(Glyph(i).At(x, y))) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        }
        // These limits hold for each glyph, while the checks after the loop make sure that the set
        // as a whole comes close to them.
        EXPECT_GE(lo, f.firstColumn) << "glyph " << i;
        EXPECT_LE(hi, f.lastColumn) << "glyph " << i;
        first = std::min(first, lo);
        last = std::max(last, hi);
        widthSum += hi - lo + 1;
    }
    // The widest glyphs come within a column of the stated ends.
    EXPECT_LE(first, f.firstColumn + 1);
    EXPECT_GE(last, f.lastColumn - 1);
    EXPECT_NEAR(widthSum / kGlyphs, f.meanInkWidth, kInkWidthTolerance);
}

// Upright strokes measured on glyphs made of uprights and bars: the runs of mid-tone or
// brighter pixels in rows that no bar crosses.
TEST_P(GlyphSetTest, UprightStrokeWidth) {
    const SetFigures& f = GetParam();
    const int probes[] = {10, 45, 46, 49, 54, 55, 60}; // H E U コ I L F
    std::vector<double> runs;
    for (int i : probes) {
        for (int y = 0; y < kCell; ++y) {
            std::vector<int> row;
            int run = 0;
            // Runs one column past the edge, so that a run touching column 16 is still closed and
            // recorded. The x < kCell test must come first to keep At inside the cell.
            for (int x = 0; x <= kCell; ++x) {
                // Starting at the mid-tone threshold leaves the dim edge pixels out of the stroke
                // width.
                if (x < kCell && Brightest(Glyph(i).At(x, y)) >= 100) {
                    ++run;
                } else if (run > 0) {
                    row.push_back(run);
                    run = 0;
                }
            }
            // A run longer than twice the upright width is taken for a bar: over 8 pixels in set
            // 1, over 4 in set 3. The whole row is then dropped, including its short runs.
            const bool crossedByBar =
                std::any_of(row.begin(), row.end(), [&](int r) { return r > 2 * f.uprightWidth; });
            if (!crossedByBar) {
                runs.insert(runs.end(), row.begin(), row.end());
            }
        }
    }
    // Median needs a non-empty list, and a handful of runs would say little about the set.
    ASSERT_GT(runs.size(), 30u);
    EXPECT_NEAR(Median(runs), f.uprightWidth, kUprightTolerance);
}

TEST_P(GlyphSetTest, LitPixelsPerGlyph) {
    const SetFigures& f = GetParam();
    double lit = 0;
    for (int i = 0; i < kGlyphs; ++i) {
        // Counts the faint edge pixels too, unlike the stroke measurement.
        lit += static_cast<double>(std::count_if(Glyph(i).px.begin(), Glyph(i).px.end(), IsLit));
    }
    EXPECT_NEAR(lit / kGlyphs, f.litPerGlyph, f.litPerGlyph * kLitTolerance);
}

TEST_P(GlyphSetTest, ColourBandsHueAndSaturation) {
    const SetFigures& f = GetParam();
    std::array<std::array<double, 3>, 4> sum{};
    std::array<double, 4> count{};
    std::vector<double> hues, saturations;
    for (int i = 0; i < kGlyphs; ++i) {
        for (TPixel p : Glyph(i).px) {
            const int top = Brightest(p);
            // Black would otherwise land in the edge band and pull its averages down.
            if (top == 0) {
                continue;
            }
            const std::size_t band = top >= 240 ? 3 : top >= 200 ? 2 : top >= 100 ? 1 : 0;
            sum[band][0] += ui::RedOf(p);
            sum[band][1] += ui::GreenOf(p);
            sum[band][2] += ui::BlueOf(p);
            ++count[band];
            // Dim pixels give unsteady hues: at (35, 39, 28) the spread is 11, so one step in a
            // channel can turn the hue by over 5 degrees.
            if (top >= 100) {
                const auto [h, s] = HueSaturation(p);
                hues.push_back(h);
                saturations.push_back(s);
            }
        }
    }
    const char* names[] = {"edge", "mid-tone", "bright", "core"};
    for (std::size_t b = 0; b < 4; ++b) {
        // Guards the division below and keeps an average from resting on a few pixels.
        ASSERT_GT(count[b], 100) << names[b];
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(sum[b][c] / count[b], f.bands[b][c], kBandTolerance)
                << names[b] << " channel " << c;
        }
    }
    // Set 3 lies at 7 degrees, near the wrap. A pixel with slightly more blue than green comes out
    // near 360 and sorts to the far end, which disturbs a median much less than a mean.
    EXPECT_NEAR(Median(hues), f.hue, kHueTolerance);
    EXPECT_NEAR(Median(saturations), f.saturation, kSaturationTolerance);
}

// Most glyphs reach from row 0, 1 or 2 down to row 13 to 16; the bars of 7 and 16 do not.
TEST_P(GlyphSetTest, GlyphHeights) {
    int tall = 0;
    for (int i = 0; i < kGlyphs; ++i) {
        int top = kCell, bottom = -1;
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                if (IsLit(Glyph(i).At(x, y))) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (top <= 2 && bottom >= 13) {
            ++tall;
        }
        // Glyph 16 is a single bar, so it must lie strictly between the two limits, within rows 3
        // to 12.
        if (i == 16) {
            EXPECT_GT(top, 2);
            EXPECT_LT(bottom, 13);
        }
    }
    EXPECT_GE(tall, 50);
}

// The long-vowel bar and both bars of ni have a bright core exactly two pixels high.
TEST_P(GlyphSetTest, HorizontalBarsHaveATwoPixelCore) {
    for (int i : {16, 7}) {
        std::vector<int> coreRuns;
        int run = 0;
        // One row past the bottom closes a run that reaches row 16, as in the stroke measurement.
        for (int y = 0; y <= kCell; ++y) {
            // Column 8 is the middle of the 17, so the scan cuts the bars near their centre.
            if (y < kCell && Brightest(Glyph(i).At(8, y)) >= 240) {
                ++run;
            } else if (run > 0) {
                coreRuns.push_back(run);
                run = 0;
            }
        }
        // Parentheses select the count-and-value constructor: {2} for glyph 16 and {2, 2} for
        // glyph 7. The number of bars is therefore checked along with their thickness.
        EXPECT_EQ(coreRuns, std::vector<int>(i == 16 ? 1 : 2, 2)) << "glyph " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, GlyphSetTest, testing::ValuesIn(kSets),
                         [](const testing::TestParamInfo<SetFigures>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique within the suite.
                             return "Set" + std::to_string(param.param.layer);
                         });

// The three sets draw the same characters: same rows, narrower columns, centred alike.
TEST(GlyphSetsTest, SameGlyphsAtThreeWidths) {
    for (int i = 0; i < kGlyphs; ++i) {
        std::array<std::array<int, 4>, 3> extent{}; // top, bottom, left, right
        for (int l = 1; l <= 3; ++l) {
            auto& e = extent[static_cast<std::size_t>(l - 1)];
            e = {kCell, -1, kCell, -1};
            const auto cell = GlyphSet(l).Image(i);
            for (int y = 0; y < kCell; ++y) {
                for (int x = 0; x < kCell; ++x) {
                    if (IsLit(cell[static_cast<std::size_t>(y * kCell + x)])) {
                        // The braced list is worked out in full from the old values before the
                        // assignment replaces them.
                        e = {std::min(e[0], y), std::max(e[1], y), std::min(e[2], x),
                             std::max(e[3], x)};
                    }
                }
            }
        }
        // Rows are compared with set 1, allowing one pixel of difference, but the width with the
        // next wider set. Each step from set 1 to set 3 must therefore make every glyph strictly
        // narrower.
        for (std::size_t s = 1; s < 3; ++s) {
            EXPECT_NEAR(extent[s][0], extent[0][0], 1) << "glyph " << i << " set " << s + 1;
            EXPECT_NEAR(extent[s][1], extent[0][1], 1) << "glyph " << i << " set " << s + 1;
            EXPECT_LT(extent[s][3] - extent[s][2], extent[s - 1][3] - extent[s - 1][2])
                << "glyph " << i << " set " << s + 1;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Stored layout of the image-list streams: what ReadStream does not keep.

std::uint32_t U32(assets::Bytes d, std::size_t at) {
    // Reads little-endian. The top byte is widened to unsigned before its shift, because shifting
    // it as an int could reach the sign bit. The caller must make sure that four bytes exist at
    // the offset.
    return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8) | (d[at + 2] << 16)) |
           (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::uint16_t U16(assets::Bytes d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

TEST(ImageListStreamTest, StoredLayout) {
    // The offsets follow from one another: 82 + 272 rows of 272 bytes = 74066, then 62 bytes of
    // headers and colour table = 74128, then 272 rows of 12 bytes = 77392. The remaining 22 bytes
    // are the trailer.
    constexpr std::size_t kColour = 82, kMaskHeader = 74066, kMask = 74128, kTrailer = 77392;
    for (int layer = 1; layer <= 3; ++layer) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        const assets::Bytes d = assets::GlyphSet(layer);
        // Must stop the test on a mismatch, since the fixed offsets below are read without further
        // checks.
        ASSERT_EQ(d.size(), 77414u);
        EXPECT_EQ(U16(d, 4), 63);
        EXPECT_EQ(U16(d, 6), 64);
        EXPECT_EQ(U16(d, 8), 4);
        EXPECT_EQ(U32(d, 14), 0u);
        EXPECT_EQ(U16(d, 18), 0x10FF);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(U16(d, 20 + 2 * i), 0xFFFF);
        }
        // The size field of this bitmap header counts only the 54 header bytes, not the pixels.
        // The mask's value of 62 adds its two four-byte colour entries.
        EXPECT_EQ(U32(d, 30), 54u);
        EXPECT_EQ(U32(d, kMaskHeader + 2), 62u);
        EXPECT_EQ(U32(d, kMaskHeader + 54), 0u);          // colour table entry 0 black
        EXPECT_EQ(U32(d, kMaskHeader + 58), 0x00FFFFFFu); // entry 1 white
        EXPECT_TRUE(std::all_of(d.begin() + kTrailer, d.end(), [](auto b) { return b == 0; }));

        for (int sy = 0; sy < 272; ++sy) {
            // Bitmap rows are stored bottom-up, so the top row of the sheet is the last one in the
            // data.
            const auto stored = static_cast<std::size_t>(271 - sy);
            for (int sx = 0; sx < 68; ++sx) {
                // The sheet is 4 cells wide and 16 high. Pixel (20, 40) lies in column 1 of cell
                // row 2, which is cell 9.
                const int cell = (sy / 17) * 4 + sx / 17;
                const std::size_t at = kColour + stored * 272 + static_cast<std::size_t>(sx) * 4;
                const bool black = d[at] == 0 && d[at + 1] == 0 && d[at + 2] == 0;
                // Mask rows hold 68 bits padded to 12 bytes, with the leftmost pixel in the high
                // bit: column 20 is byte 2, shifted right by 3.
                const bool maskBit =
                    ((d[kMask + stored * 12 + static_cast<std::size_t>(sx / 8)] >> (7 - sx % 8)) &
                     1) != 0;
                ASSERT_EQ(d[at + 3], 0) << "alpha at " << sx << "," << sy;
                if (cell < 63) {
                    // The mask is set exactly where the colour is black, so it could be rebuilt
                    // from the colour sheet.
                    ASSERT_EQ(maskBit, black) << "mask at " << sx << "," << sy;
                } else {
                    // The 64th cell was never given an image: it is black like a background, yet
                    // its mask bits are clear.
                    ASSERT_TRUE(black && !maskBit) << "spare cell at " << sx << "," << sy;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Head sprites

struct SpriteFigures {
    int layer;
    // Pixels per row whose brightest channel is at least 64. They are counted, not measured end to
    // end, so a gap would lower the figure.
    std::array<int, kCell> widths;
    // Pixels whose brightest channel is at least 200; coreBox is the smallest box around them.
    int coreCount;
    ui::TRect coreBox; // columns and rows, Right and Bottom exclusive
    // The one pixel with the highest sum of channels.
    int peakX, peakY;
    TPixel peak;
};

const SpriteFigures kSprites[] = {
    {1,
     {3, 7, 9, 11, 13, 15, 15, 17, 15, 15, 13, 11, 9, 7, 3, 3, 1},
     45,
     {3, 2, 14, 13},
     8,
     7,
     ui::Rgb(161, 255, 198)},
    {2,
     {5, 7, 11, 11, 13, 13, 13, 13, 11, 7, 5, 3, 3, 3, 3, 3, 1},
     27,
     {5, 1, 12, 8},
     8,
     3,
     ui::Rgb(176, 255, 205)},
    {3,
     {3, 3, 7, 7, 9, 9, 9, 9, 7, 3, 3, 1, 1, 1, 1, 1, 1},
     15,
     {7, 1, 10, 8},
     8,
     3,
     ui::Rgb(176, 255, 205)},
};

ui::TBitmap& Head(int layer) {
    static std::array<ui::TPicture, 3> pictures;
    ui::TPicture& p = pictures[static_cast<std::size_t>(layer - 1)];
    // The picture itself records whether it was loaded, so a layer is read on first use and a
    // failed load is tried again.
    if (!p.HasGraphic()) {
        p.LoadFromBmp(assets::HeadSprite(layer));
    }
    return p.Bitmap();
}

void PrintTo(const SpriteFigures& f, std::ostream* os) {
    *os << "head sprite " << f.layer;
}

class HeadSpriteTest : public testing::TestWithParam<SpriteFigures> {};

TEST_P(HeadSpriteTest, ShapeCoreAndPeak) {
    const SpriteFigures& f = GetParam();
    const assets::Bytes file = assets::HeadSprite(f.layer);
    // 54 header bytes plus 17 rows of 52: three bytes for each of 17 pixels make 51, padded to a
    // multiple of four.
    ASSERT_EQ(file.size(), 938u);
    EXPECT_EQ(U16(file, 28), 24);
    const ui::TBitmap& b = Head(f.layer);
    ASSERT_EQ(b.Width(), kCell);
    ASSERT_EQ(b.Height(), kCell);

    // Starts inverted so that the first core pixel sets all four sides. Right and Bottom take x +
    // 1 and y + 1 because they are exclusive.
    ui::TRect core{kCell, kCell, -1, -1};
    int coreCount = 0;
    for (int y = 0; y < kCell; ++y) {
        int width = 0;
        for (int x = 0; x < kCell; ++x) {
            const int top = Brightest(b.Pixel(x, y));
            width += top >= 64 ? 1 : 0;
            if (top >= 200) {
                ++coreCount;
                core = {std::min(core.Left, x), std::min(core.Top, y), std::max(core.Right, x + 1),
                        std::max(core.Bottom, y + 1)};
            }
        }
        EXPECT_EQ(width, f.widths[static_cast<std::size_t>(y)]) << "row " << y;
    }
    EXPECT_EQ(coreCount, f.coreCount);
    EXPECT_EQ(core, f.coreBox);

    EXPECT_EQ(b.Pixel(f.peakX, f.peakY), f.peak);
    const auto sum = [](TPixel p) { return ui::RedOf(p) + ui::GreenOf(p) + ui::BlueOf(p); };
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            if (x != f.peakX || y != f.peakY) {
                // Strictly less, so a second pixel as bright as the peak fails the test.
                EXPECT_LT(sum(b.Pixel(x, y)), sum(f.peak)) << x << "," << y;
            }
        }
    }
    for (auto [x, y] : {std::pair{0, 0}, {16, 0}, {0, 16}, {16, 16}}) {
        // The corners need only be dark, not exactly black.
        EXPECT_LT(Brightest(b.Pixel(x, y)), 32) << "corner " << x << "," << y;
    }
}

// Mint green whatever the layer's glyph tint.
TEST_P(HeadSpriteTest, MintTint) {
    const ui::TBitmap& b = Head(GetParam().layer);
    double r = 0, g = 0, bl = 0, n = 0;
    for (TPixel p : b.Pixels()) {
        // The dim fringe is left out so that it does not darken the average.
        if (Brightest(p) >= 128) {
            r += ui::RedOf(p);
            g += ui::GreenOf(p);
            bl += ui::BlueOf(p);
            ++n;
        }
    }
    // Also keeps the divisions below away from zero.
    ASSERT_GT(n, 10);
    EXPECT_NEAR(r / n, 115, 15);
    EXPECT_NEAR(g / n, 187, 15);
    EXPECT_NEAR(bl / n, 141, 15);
    // The hue is taken from the averaged colour, not averaged itself. The nominal (115, 187, 141)
    // gives about 142 degrees and a saturation of 0.39.
    const auto [hue, saturation] =
        HueSaturation(ui::Rgb(static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                              static_cast<std::uint8_t>(bl / n)));
    EXPECT_NEAR(hue, 140, 8);
    EXPECT_GT(saturation, 0.25);
}

INSTANTIATE_TEST_SUITE_P(Sprites, HeadSpriteTest, testing::ValuesIn(kSprites),
                         [](const testing::TestParamInfo<SpriteFigures>& param) {
                             // Layers 1 to 3 become Image4 to Image6 in the test names.
                             return "Image" + std::to_string(param.param.layer + 3);
                         });

TEST(HeadSpritesTest, SharedRowsColumnsAndSymmetry) {
    const ui::TBitmap &sparkle = Head(1), &drop = Head(2), &narrow = Head(3);
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            // Rows 14 to 16 are the tail that the first two sprites share pixel for pixel. Above
            // it the first sprite mirrors about column 8, so x pairs with 16 - x.
            if (y >= 14) {
                EXPECT_EQ(sparkle.Pixel(x, y), drop.Pixel(x, y)) << x << "," << y;
            } else {
                EXPECT_EQ(sparkle.Pixel(x, y), sparkle.Pixel(16 - x, y)) << x << "," << y;
            }
        }
        // The third sprite has the same middle column as the second and differs only to its sides.
        EXPECT_EQ(narrow.Pixel(8, y), drop.Pixel(8, y)) << "row " << y;
        EXPECT_EQ(narrow.Pixel(0, y), ui::clBlack);
        EXPECT_EQ(narrow.Pixel(16, y), ui::clBlack);
    }
    // The tail on rows 14-16 is what breaks the sparkle's symmetry.
    bool asymmetric = false;
    for (int y = 14; y < kCell; ++y) {
        // The left half is enough: column 8 is its own mirror image, and the right half would
        // repeat the same pairs.
        for (int x = 0; x < 8; ++x) {
            asymmetric = asymmetric || sparkle.Pixel(x, y) != sparkle.Pixel(16 - x, y);
        }
    }
    EXPECT_TRUE(asymmetric);
    EXPECT_EQ(drop.Pixel(8, 13), ui::Rgb(179, 193, 180));
}

// ---------------------------------------------------------------------------------------
// Blank cell, buttons, icon

TEST(OtherArtworkTest, BlankCellIsBlackOneBitPicture) {
    const assets::Bytes file = assets::BlankCell();
    // 54 header bytes, two colour entries of 4 bytes and 17 rows of 4: a row's 17 bits need three
    // bytes, padded to four.
    ASSERT_EQ(file.size(), 130u);
    EXPECT_EQ(U16(file, 28), 1);
    ui::TBitmap b;
    b.LoadFromBmp(file);
    ASSERT_EQ(b.Width(), kCell);
    ASSERT_EQ(b.Height(), kCell);
    for (TPixel p : b.Pixels()) {
        ASSERT_EQ(p, ui::clBlack);
    }
}

TEST(OtherArtworkTest, ButtonGlyphsAreSixteenColoursOnWhite) {
    for (const assets::Bytes file : {assets::KeyGlyph(), assets::DoorGlyph()}) {
        EXPECT_EQ(U16(file, 28), 4);
        ui::TBitmap b;
        b.LoadFromBmp(file);
        ASSERT_EQ(b.Width(), 16);
        ASSERT_EQ(b.Height(), 16);
        EXPECT_EQ(b.Pixel(0, 15), ui::Rgb(255, 255, 255)); // the transparent colour
        const auto white = std::count(b.Pixels().begin(), b.Pixels().end(), ui::Rgb(255, 255, 255));
        // Of 256 pixels, more than 60 white ones show a background and fewer than 200 leave room
        // for a drawing.
        EXPECT_GT(white, 60);
        EXPECT_LT(white, 200);
    }
}

TEST(OtherArtworkTest, IconIsAPng) {
    const assets::Bytes icon = assets::AppIcon();
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Must come first and stop the test: std::equal reads eight bytes from the icon without
    // knowing its length.
    ASSERT_GT(icon.size(), 1000u);
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), icon.begin()));
}

// ---------------------------------------------------------------------------------------
// Damaged copies of the real files

struct Damage {
    // Becomes part of the test's name, so it is limited to letters, digits and underscores.
    const char* name;
    bool glyphSet; // else a picture
    // Builds the damaged bytes when the test runs, so setting up the table reads no artwork.
    std::function<Bytes()> make;
};

// The edits are made on this copy, which keeps the embedded bytes intact for the other tests.
Bytes Copy(assets::Bytes b) {
    return {b.begin(), b.end()};
}

// Each entry makes a single change, either a shorter length or one altered byte, so a failure
// points to one check in the loader.
const Damage kDamages[] = {
    {"GlyphSetHalf", true,
     [] {
         auto d = Copy(assets::GlyphSet(1));
         d.resize(d.size() / 2);
         return d;
     }},
    {"GlyphSetLastByteMissing", true,
     [] {
         auto d = Copy(assets::GlyphSet(2));
         // The lost byte belongs to the zero trailer, so the pixels and mask are still complete
         // and only the length is wrong.
         d.pop_back();
         return d;
     }},
    {"GlyphSetNoMaskSheet", true,
     [] {
         auto d = Copy(assets::GlyphSet(3));
         // Cuts exactly where the mask's header would begin, leaving the colour sheet whole.
         d.resize(74066);
         return d;
     }},
    {"GlyphSetMagic", true,
     [] {
         auto d = Copy(assets::GlyphSet(1));
         d[1] = 'M';
         return d;
     }},
    {"GlyphSetMoreImagesThanRoom", true,
     [] {
         auto d = Copy(assets::GlyphSet(1));
         // One more than the 64 stored at offset 6.
         d[4] = 65;
         return d;
     }},
    {"GlyphSetCellWidth", true,
     [] {
         auto d = Copy(assets::GlyphSet(1));
         d[10] = 16;
         return d;
     }},
    {"GlyphSetColourSheetDepth", true,
     [] {
         auto d = Copy(assets::GlyphSet(2));
         // Offset 56 is the depth field of the colour sheet's header, 28 bytes into the bitmap
         // that starts at 28.
         d[56] = 24;
         return d;
     }},
    {"GlyphSetMaskSheetHeight", true,
     [] {
         auto d = Copy(assets::GlyphSet(3));
         // Changes the low byte of the height from 0x10 to 0x11, so the mask claims 273 rows
         // against the colour sheet's 272.
         d[74066 + 22] = 0x11;
         return d;
     }},
    {"HeadHalf", false,
     [] {
         auto d = Copy(assets::HeadSprite(1));
         d.resize(469);
         return d;
     }},
    {"HeadLastByteMissing", false,
     [] {
         auto d = Copy(assets::HeadSprite(2));
         d.pop_back();
         return d;
     }},
    {"HeadHeaderOnly", false,
     [] {
         auto d = Copy(assets::HeadSprite(3));
         d.resize(54);
         return d;
     }},
    {"HeadMagic", false,
     [] {
         auto d = Copy(assets::HeadSprite(1));
         d[0] = 'X';
         return d;
     }},
    {"HeadDepth", false,
     [] {
         auto d = Copy(assets::HeadSprite(1));
         // The header now claims 16 bits for a pixel while the data is still laid out for 24.
         d[28] = 16;
         return d;
     }},
    {"HeadCompressed", false,
     [] {
         auto d = Copy(assets::HeadSprite(2));
         d[30] = 1;
         return d;
     }},
    {"BlankNoColourTable", false,
     [] {
         auto d = Copy(assets::BlankCell());
         // Keeps the 54 header bytes and only the first of the two colour entries.
         d.resize(58);
         return d;
     }},
    {"BlankPixelOffset", false,
     [] {
         auto d = Copy(assets::BlankCell());
         // Points the pixel data past the end of the 130-byte file.
         d[10] = 200;
         return d;
     }},
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class DamagedArtworkTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedArtworkTest, FailsWithTheLibraryMessage) {
    const Bytes data = GetParam().make();
    if (GetParam().glyphSet) {
        ui::TImageList list;
        try {
            list.ReadStream(data);
            // Reached only if nothing was thrown. An exception of another type is not caught here,
            // and GoogleTest reports it as a failure.
            FAIL() << "no error";
        } catch (const ui::EReadError& e) {
            EXPECT_EQ(e.Message(), "Erreur à la lecture des données ImageList dans le flux");
        }
        // A failed read must leave no partly filled list behind.
        EXPECT_EQ(list.Count(), 0);
    } else {
        ui::TPicture picture;
        try {
            picture.LoadFromBmp(data);
            FAIL() << "no error";
        } catch (const ui::EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Image de bitmap non valide");
        }
        // The same rule for pictures: Head relies on HasGraphic to tell whether a load succeeded.
        EXPECT_FALSE(picture.HasGraphic());
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedArtworkTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
