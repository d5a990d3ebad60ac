// Pixel-level tests of the canvas copy, bitmap sizing, the BMP reader and the image-list
// stream reader. Surfaces are tiny so that every pixel inside and outside the target
// rectangle is checked.

#include "ui/Graphics.h"
#include "ui/Exceptions.h"

#include "tools/bmp/BmpWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ui::Rgb;
using ui::TBitmap;
using ui::TCanvas;
using ui::TPixel;
using ui::TRect;
using Bytes = std::vector<std::uint8_t>;

// Checks drawing, bitmap storage and two binary readers by building known input in memory and
// comparing the result pixel by pixel. Colour helpers compute a value from each coordinate, and
// the input writers and the assertions share them, so a change to one moves both sides together.
// Canvas tests attach a recording observer and compare the areas it receives with rectangles
// worked out by hand. Reader tests start from well-formed bytes made by MakeBmp or MakeStream; the
// failure tests then damage those bytes and expect an exception and an unchanged destination. The
// sentinel colour below marks pixels that nothing has drawn.
constexpr TPixel kSentinel = Rgb(1, 2, 3);

// A distinct colour for every source pixel, so a shifted or mirrored copy shows.
TPixel SourceColour(int x, int y) {
    // Red carries the column and green the row, so a failing comparison tells which source pixel
    // arrived. The casts wrap once x passes 245 or y passes 155, so larger sources would repeat
    // colours. Blue stays at 200, which keeps every source pixel different from the sentinel and
    // from black.
    return Rgb(static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(100 + y), 200);
}

void FillSource(TBitmap& b) {
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            b.SetPixel(x, y, SourceColour(x, y));
        }
    }
}

// Counts the calls made before drawing and keeps each reported area in order, so a test can check
// both how often the canvas notified and what it claimed to have changed.
struct RecordingObserver : ui::CanvasObserver {
    int beforeDraws = 0;
    std::vector<TRect> changes;
    void BeforeDraw() override { ++beforeDraws; }
    void Changed(const TRect& area) override { changes.push_back(area); }
};

// ---------------------------------------------------------------------------------------
// Rectangles

TEST(RectTest, IntersectAndUnion) {
    // Rectangles are left, top, right, bottom, with right and bottom exclusive. The last case
    // crosses a wide bar with a tall one: the overlap takes the larger left and top and the
    // smaller right and bottom, giving 4, 3, 6, 5, while the union takes the opposite extremes.
    struct Case {
        TRect a, b, intersection, unionRect;
    };
    const Case cases[] = {
        {{0, 0, 4, 4}, {2, 2, 6, 6}, {2, 2, 4, 4}, {0, 0, 6, 6}},
        {{0, 0, 4, 4}, {1, 1, 2, 2}, {1, 1, 2, 2}, {0, 0, 4, 4}},
        {{0, 0, 4, 4}, {4, 0, 6, 4}, {}, {0, 0, 6, 4}}, // touching edges share nothing
        {{-5, -5, -1, -1}, {0, 0, 3, 3}, {}, {-5, -5, 3, 3}},
        {{0, 3, 10, 5}, {4, 0, 6, 10}, {4, 3, 6, 5}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::Intersect(c.a, c.b), c.intersection);
        // Swapping the arguments must give the same overlap, because the result may not depend on
        // which rectangle is the clip.
        EXPECT_EQ(ui::Intersect(c.b, c.a), c.intersection);
        EXPECT_EQ(ui::Union(c.a, c.b), c.unionRect);
        EXPECT_TRUE(ui::Intersect(c.a, c.b).IsEmpty() == c.intersection.IsEmpty());
    }
}

// ---------------------------------------------------------------------------------------
// Canvas copy

struct DrawCase {
    // Becomes the suffix of the generated test name, so it has to be unique within the suite and
    // made of characters that GoogleTest accepts in names: letters and digits, without spaces.
    const char* name;
    // GoogleTest finds this through argument-dependent lookup and prints the case name in failures
    // instead of the raw bytes of the struct.
    friend void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }
    int x, y;
    TRect changed; // empty when nothing reaches the target
};

class CanvasDrawTest : public testing::TestWithParam<DrawCase> {};

// Target 7 x 5, source 3 x 2: every placement is checked on all 35 target pixels.
TEST_P(CanvasDrawTest, CopiesOnlyTheClippedRectangle) {
    const DrawCase& c = GetParam();
    TBitmap target(7, 5, kSentinel);
    TBitmap source(3, 2);
    FillSource(source);
    RecordingObserver observer;
    TCanvas canvas(target, &observer);

    canvas.Draw(c.x, c.y, &source);

    for (int y = 0; y < target.Height(); ++y) {
        for (int x = 0; x < target.Width(); ++x) {
            // States the expected clip independently of the canvas: a target pixel belongs to the
            // copy when it lies within 3 columns and 2 rows of the placement. For x = -2 only
            // column 0 qualifies, and it must show source column 0 - (-2) = 2.
            const bool inside = x >= c.x && x < c.x + 3 && y >= c.y && y < c.y + 2;
            const TPixel expected = inside ? SourceColour(x - c.x, y - c.y) : kSentinel;
            ASSERT_EQ(target.Pixel(x, y), expected) << "pixel " << x << "," << y;
        }
    }
    // With nothing to copy only the reported areas are checked, not the number of BeforeDraw
    // calls. The target may get its size inside that call, so a canvas can need to make it before
    // it knows that the copy misses.
    if (c.changed.IsEmpty()) {
        EXPECT_TRUE(observer.changes.empty());
    } else {
        EXPECT_EQ(observer.beforeDraws, 1);
        ASSERT_EQ(observer.changes.size(), 1u);
        EXPECT_EQ(observer.changes[0], c.changed);
    }
}

// Placements sit on both sides of each edge. At x = 4 the 3-wide source ends exactly at the
// target's width of 7, at 5 it loses a column, and at 7 nothing is left. The far placements catch
// overflow in the clipping arithmetic; they are kept at two thousand million so that the test's
// own c.x + 3 still fits in an int.
INSTANTIATE_TEST_SUITE_P(
    Placements, CanvasDrawTest,
    testing::Values(
        DrawCase{"Inside", 2, 1, {2, 1, 5, 3}}, DrawCase{"TopLeftCorner", 0, 0, {0, 0, 3, 2}},
        DrawCase{"BottomRightCorner", 4, 3, {4, 3, 7, 5}},
        DrawCase{"ClippedLeft", -2, 1, {0, 1, 1, 3}}, DrawCase{"ClippedTop", 3, -1, {3, 0, 6, 1}},
        DrawCase{"ClippedRight", 5, 2, {5, 2, 7, 4}}, DrawCase{"ClippedBottom", 1, 4, {1, 4, 4, 5}},
        DrawCase{"ClippedTopLeft", -1, -1, {0, 0, 2, 1}},
        DrawCase{"ClippedBottomRight", 6, 4, {6, 4, 7, 5}}, DrawCase{"OutsideLeft", -3, 1, {}},
        DrawCase{"OutsideTop", 1, -2, {}}, DrawCase{"OutsideRight", 7, 0, {}},
        DrawCase{"OutsideBottom", 0, 5, {}}, DrawCase{"FarAway", 2000000000, 2000000000, {}},
        DrawCase{"FarNegative", -2000000000, -2000000000, {}}),
    [](const testing::TestParamInfo<DrawCase>& param) { return std::string(param.param.name); });

TEST(CanvasTest, SourceLargerThanTargetOnEverySide) {
    TBitmap target(3, 2, kSentinel);
    TBitmap source(6, 5);
    FillSource(source);
    RecordingObserver observer;
    TCanvas canvas(target, &observer);
    // The source covers columns -2 to 3 and rows -1 to 3, overhanging all four edges of the 3 x 2
    // target. Target pixel (0, 0) must therefore show source pixel (2, 1), and the reported area
    // must be cut down to the whole target.
    canvas.Draw(-2, -1, &source);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(target.Pixel(x, y), SourceColour(x + 2, y + 1));
        }
    }
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_EQ(observer.changes[0], (TRect{0, 0, 3, 2}));
}

TEST(CanvasTest, AbsentOrEmptyGraphicDrawsNothing) {
    TBitmap target(4, 4, kSentinel);
    RecordingObserver observer;
    TCanvas canvas(target, &observer);
    TBitmap empty;
    // Has a width but no rows, so a check of the width alone would not recognise it as empty.
    TBitmap noRows(5, 0);
    canvas.Draw(0, 0, nullptr);
    canvas.Draw(0, 0, &empty);
    canvas.Draw(0, 0, &noRows);
    for (TPixel p : target.Pixels()) {
        EXPECT_EQ(p, kSentinel);
    }
    // Not even BeforeDraw may run: the source has to be examined first, because that call can have
    // side effects on the target, as SizingObserver shows.
    EXPECT_EQ(observer.beforeDraws, 0);
    EXPECT_TRUE(observer.changes.empty());
}

TEST(CanvasTest, DrawingOverwritesEarlierPixelsWithoutBlending) {
    TBitmap target(4, 4, kSentinel);
    // White below black makes mixing visible: a copy that combined the two colours by OR, by
    // maximum or by averaging would leave something other than pure black.
    TBitmap first(4, 4, Rgb(255, 255, 255));
    TBitmap second(4, 4, ui::clBlack);
    TCanvas canvas(target);
    canvas.Draw(0, 0, &first);
    canvas.Draw(0, 0, &second);
    for (TPixel p : target.Pixels()) {
        EXPECT_EQ(p, ui::clBlack);
    }
}

TEST(CanvasTest, FillRectIsClipped) {
    TBitmap target(5, 4, kSentinel);
    RecordingObserver observer;
    TCanvas canvas(target, &observer);
    const TPixel red = Rgb(255, 0, 0);
    // The rectangle sticks out at the top and right of the 5 x 4 target. Clipping turns 3, -2, 9,
    // 2 into 3, 0, 5, 2, which is both the area painted and the area reported.
    canvas.FillRect({3, -2, 9, 2}, red);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(target.Pixel(x, y), (x >= 3 && y < 2) ? red : kSentinel) << x << "," << y;
        }
    }
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_EQ(observer.changes[0], (TRect{3, 0, 5, 2}));
    // Starts at column 5, the exclusive right edge of the target, so no pixel qualifies and the
    // list of changes must keep its single entry.
    canvas.FillRect({5, 0, 8, 4}, red);
    EXPECT_EQ(observer.changes.size(), 1u);
}

// A window's surface gets its size only when the window gets its system handle, in
// BeforeDraw: clipping must use the size the target has after that call.
struct SizingObserver : RecordingObserver {
    // Not owned, and dereferenced by BeforeDraw without a null check, so a test has to set it
    // before the first draw.
    TBitmap* target = nullptr;
    void BeforeDraw() override {
        RecordingObserver::BeforeDraw();
        // Sizes the target once only; a later draw finds it non-empty and leaves its size and
        // pixels alone.
        if (target->Empty()) {
            target->SetSize(4, 3);
        }
    }
};

TEST(CanvasTest, FirstDrawOntoAnUnsizedTargetClipsAfterBeforeDraw) {
    TBitmap source(2, 2);
    FillSource(source);
    // Both operations cover the same 2 x 2 area at (1, 1), so one set of assertions serves for
    // copying and for filling. The source is captured by reference and must outlive the loop.
    const std::function<void(TCanvas&)> draws[] = {
        [&](TCanvas& c) { c.Draw(1, 1, &source); },
        [](TCanvas& c) {
            c.FillRect({1, 1, 3, 3}, Rgb(7, 7, 7));
        },
    };
    for (const auto& draw : draws) {
        // A new unsized target for each operation, since the first draw gives it a size and would
        // hide a clip computed too early in the second. Clipping against 0 x 0 would leave nothing
        // to draw.
        TBitmap target;
        SizingObserver observer;
        observer.target = &target;
        TCanvas canvas(target, &observer);
        draw(canvas);
        ASSERT_EQ(target.Width(), 4);
        EXPECT_NE(target.Pixel(2, 2), ui::clBlack);
        // Pixels outside the drawn area keep the black that SetSize gives to new pixels, which
        // shows that the draw did not spill over.
        EXPECT_EQ(target.Pixel(0, 0), ui::clBlack);
        ASSERT_EQ(observer.changes.size(), 1u);
        EXPECT_EQ(observer.changes[0], (TRect{1, 1, 3, 3}));
    }
}

TEST(CanvasTest, BitmapCanvasDrawsIntoItsBitmap) {
    TBitmap target(3, 3, kSentinel);
    TBitmap source(1, 1, Rgb(9, 9, 9));
    TCanvas& canvas = target.Canvas();
    // Repeated calls must return the same canvas object, so a caller may hold the reference while
    // it goes on using the bitmap.
    EXPECT_EQ(&canvas, &target.Canvas());
    canvas.Draw(1, 1, &source);
    EXPECT_EQ(target.Pixel(1, 1), Rgb(9, 9, 9));
    EXPECT_EQ(target.Pixel(0, 0), kSentinel);
}

// ---------------------------------------------------------------------------------------
// Bitmap sizing

TEST(BitmapTest, SizeChangesKeepOverlapAndBlackenNewPixels) {
    TBitmap b(3, 2);
    FillSource(b);
    // Growing the width changes the distance between rows, so the old pixels have to be moved row
    // by row. Copying them as one block would put the start of source row 1 at the end of target
    // row 0.
    b.SetSize(4, 3);
    ASSERT_EQ(b.Width(), 4);
    ASSERT_EQ(b.Height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(b.Pixel(x, y), (x < 3 && y < 2) ? SourceColour(x, y) : ui::clBlack);
        }
    }
    // Narrows the bitmap from 4 x 3 to 2 x 3, leaving 6 pixels. Pixel (1, 1) must survive although
    // its position in the storage moves from 5 to 3.
    b.SetWidth(2);
    EXPECT_EQ(b.Pixel(1, 1), SourceColour(1, 1));
    EXPECT_EQ(b.Pixels().size(), 6u);
    b.SetHeight(0);
    EXPECT_TRUE(b.Empty());
    // A height of zero empties the bitmap but does not forget the width, so setting a height again
    // restores rows of 2 pixels. Their old colours are gone, and the new row is black.
    EXPECT_EQ(b.Width(), 2);
    b.SetHeight(1);
    EXPECT_EQ(b.Pixel(1, 0), ui::clBlack);
}

// A window's image that the display reads from: the bitmap draws into it, and lets it go
// (with its pixels copied) when its size changes.
TEST(BitmapTest, GivenMemoryHoldsThePixelsUntilTheSizeChanges) {
    std::shared_ptr<ui::TPixel[]> memory(new ui::TPixel[6]);
    std::fill_n(memory.get(), 6, ui::Rgb(1, 2, 3));
    TBitmap b;
    // Adopts the buffer as it is, without clearing it: the colours filled in beforehand are read
    // back through the bitmap. The buffer must hold at least width times height pixels, here 3 x 2
    // = 6.
    b.SetSize(3, 2, memory);
    EXPECT_EQ(b.Pixel(2, 1), ui::Rgb(1, 2, 3));
    const ui::TPixel red = ui::Rgb(255, 0, 0);
    b.Canvas().FillRect({1, 1, 3, 2}, red);
    // Pixels lie row after row without gaps, so (1, 1) is at 1 * 3 + 1 = 4 and (2, 1) at 5. Index
    // 3 is (0, 1), just left of the filled area, and must keep its colour.
    EXPECT_EQ(memory[4], red);
    EXPECT_EQ(memory[5], red);
    EXPECT_EQ(memory[3], ui::Rgb(1, 2, 3));
    EXPECT_EQ(b.Pixels().data(), memory.get());
    EXPECT_EQ(b.Pixels().size(), 6u);

    b.SetSize(4, 2);
    // Only the test's own pointer may remain. If the bitmap still shared ownership, the buffer
    // would stay alive for as long as the bitmap kept it.
    EXPECT_EQ(memory.use_count(), 1);
    EXPECT_EQ(b.Pixel(2, 1), red);
    EXPECT_EQ(b.Pixel(3, 1), ui::clBlack);
    // After the resize the bitmap writes to its own storage, so this pixel must not show up in the
    // buffer it has let go.
    b.SetPixel(0, 0, red);
    EXPECT_EQ(memory[0], ui::Rgb(1, 2, 3));

    // No memory given: the bitmap's own, black.
    b.SetSize(2, 2, nullptr);
    EXPECT_EQ(b.Pixels().size(), 4u);
    // This pixel was red before the call, so black proves that this form of SetSize starts afresh,
    // whereas the two-argument form keeps the overlap.
    EXPECT_EQ(b.Pixel(1, 1), ui::clBlack);
}

// ---------------------------------------------------------------------------------------
// BMP reader

using bmpwrite::Put16;
using bmpwrite::Put32;

// Palette of the indexed test pictures: entry i is a distinct colour.
TPixel PaletteColour(unsigned i) {
    // Red and blue wrap around for higher entries, but green falls by one per entry and takes 256
    // different values, so no two entries of an 8-bit palette can be equal.
    return Rgb(static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
               static_cast<std::uint8_t>(i * 3 + 1));
}

// The colour index of pixel (x, y) in the indexed test pictures.
unsigned IndexAt(int x, int y, unsigned bits) {
    // The remainder keeps the index inside a palette of 2 to the power of bits. With 4 bits, pixel
    // (4, 1) gives 17 % 16 = 1. The different steps for x and y make a swap of rows and columns
    // visible.
    return static_cast<unsigned>(x * 3 + y * 5) % (1u << bits);
}

TPixel ExpectedPixel(int x, int y, unsigned bits) {
    // Depths up to 8 bits go through the palette; deeper ones store the colour itself, so their
    // expected pixels do not depend on the depth.
    return bits <= 8 ? PaletteColour(IndexAt(x, y, bits)) : SourceColour(x, y);
}

// Writes a BMP file of the given depth, bottom-up or top-down, whose pixels are
// ExpectedPixel.
Bytes MakeBmp(int width, int height, unsigned bits, bool topDown) {
    // The stride includes the padding at the end of each row. The buffer starts out zeroed, which
    // the packing of indices below relies on, and which also leaves the padding and the fourth
    // byte of each colour entry at zero.
    const std::size_t stride = bmpwrite::Stride(width, static_cast<int>(bits));
    const std::size_t entries = bits <= 8 ? (1u << bits) : 0;
    const std::size_t offset = bmpwrite::kHeadersSize + entries * 4;
    Bytes d(offset + stride * static_cast<std::size_t>(height), 0);
    bmpwrite::WriteHeaders(d, 0,
                           {static_cast<std::uint32_t>(d.size()),
                            static_cast<std::uint32_t>(offset), width, topDown ? -height : height,
                            static_cast<std::uint16_t>(bits),
                            static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height))});
    for (unsigned i = 0; i < entries; ++i) {
        const TPixel c = PaletteColour(i);
        // Colour entries are stored blue, green, red, unused. The table follows the headers
        // directly, so the literal 54 has to agree with kHeadersSize, from which the pixel offset
        // is computed.
        d[54 + i * 4] = ui::BlueOf(c);
        d[54 + i * 4 + 1] = ui::GreenOf(c);
        d[54 + i * 4 + 2] = ui::RedOf(c);
    }
    for (int y = 0; y < height; ++y) {
        // A positive height means that the last picture row is stored first. With height 3, row 0
        // goes to stored row 2; a top-down file keeps the order and signals it by the negative
        // height in the header.
        const int stored = topDown ? y : height - 1 - y;
        std::uint8_t* row = d.data() + offset + stride * static_cast<std::size_t>(stored);
        for (int x = 0; x < width; ++x) {
            if (bits <= 8) {
                // Packs indices with the leftmost pixel in the highest bits. At 4 bits, x = 0 is
                // shifted by 4 and x = 1 by 0 within the same byte; at 1 bit, x = 10 lands in byte
                // 1 with a shift of 5. The OR keeps the neighbours already written.
                const unsigned bit = static_cast<unsigned>(x) * bits;
                row[bit / 8] |=
                    static_cast<std::uint8_t>(IndexAt(x, y, bits) << (8 - bits - bit % 8));
            } else {
                const TPixel c = SourceColour(x, y);
                // Gives 3 bytes per pixel at 24 bits and 4 at 32 bits; the three colour bytes have
                // the same order in both.
                const std::size_t at = static_cast<std::size_t>(x) * bits / 8;
                row[at] = ui::BlueOf(c);
                row[at + 1] = ui::GreenOf(c);
                row[at + 2] = ui::RedOf(c);
                if (bits == 32) {
                    row[at + 3] = 0x5A; // the fourth byte must not matter
                }
            }
        }
    }
    return d;
}

struct BmpFormat {
    unsigned bits;
    bool topDown;
    friend void PrintTo(const BmpFormat& f, std::ostream* os) {
        *os << f.bits << " bits, " << (f.topDown ? "top-down" : "bottom-up");
    }
};

class BmpFormatTest : public testing::TestWithParam<BmpFormat> {};

// 11 x 3 makes every depth need row padding and, for 1 and 4 bits, a partly used last byte.
TEST_P(BmpFormatTest, ReadsEveryPixel) {
    const auto [bits, topDown] = GetParam();
    const Bytes file = MakeBmp(11, 3, bits, topDown);
    // Starts with another size and colour, so a load that kept the old dimensions or left a pixel
    // unwritten would show.
    TBitmap b(2, 2, kSentinel);
    b.LoadFromBmp(file);
    ASSERT_EQ(b.Width(), 11);
    ASSERT_EQ(b.Height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 11; ++x) {
            ASSERT_EQ(b.Pixel(x, y), ExpectedPixel(x, y, bits)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpFormatTest,
                         testing::Values(BmpFormat{1, false}, BmpFormat{4, false},
                                         BmpFormat{8, false}, BmpFormat{24, false},
                                         BmpFormat{32, false}, BmpFormat{1, true},
                                         BmpFormat{4, true}, BmpFormat{24, true},
                                         BmpFormat{32, true}));

TEST(BmpTest, ShortColourTableAndZeroSizeFields) {
    Bytes file = MakeBmp(4, 2, 8, false);
    // Claim 2 used colours: indices above 1 are then invalid, so use a picture of 0s and 1s.
    Put32(file, 46, 2);
    // The pixel offset in the header still allows for 256 entries. The reader must follow that
    // field: computing the start of the pixels from the 2 claimed colours would land inside the
    // unused part of the table.
    const std::size_t offset = 54 + 256 * 4;
    for (std::size_t i = offset; i < file.size(); ++i) {
        // Alternates the indices by byte position. The offset is 1078, an even number, so each
        // 4-byte row reads 0, 1, 0, 1 and both rows are alike.
        file[i] = static_cast<std::uint8_t>(i % 2);
    }
    Put32(file, 2, 0);  // file size not filled in
    Put32(file, 34, 0); // image size not filled in
    TBitmap b;
    b.LoadFromBmp(file);
    EXPECT_EQ(b.Pixel(0, 0), PaletteColour(offset % 2));
    EXPECT_EQ(b.Pixel(1, 1), PaletteColour((offset + 1) % 2));
}

struct Corruption {
    const char* name;
    friend void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }
    // Damages a well-formed buffer in place and may change its length. The same struct serves the
    // bitmap and the image-list failure tests.
    std::function<void(Bytes&)> apply;
};

std::string CorruptionName(const testing::TestParamInfo<Corruption>& info) {
    return info.param.name;
}

class BmpCorruptionTest : public testing::TestWithParam<Corruption> {};

TEST_P(BmpCorruptionTest, FailsWithTheLibraryMessageAndKeepsTheBitmap) {
    // The intact file has 54 header bytes, 16 colour entries of 4 bytes and 4 rows of 4 bytes:
    // pixels start at 118 and the file is 134 bytes long. The values in the corruption cases are
    // chosen against these numbers.
    Bytes file = MakeBmp(5, 4, 4, false);
    GetParam().apply(file);
    TBitmap b(2, 1);
    b.SetPixel(0, 0, kSentinel);
    try {
        b.LoadFromBmp(file);
        // Reached only when the damaged file was accepted. An exception of another type is not
        // caught here and fails the test through GoogleTest.
        FAIL() << "no error";
    } catch (const ui::EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Image de bitmap non valide");
    }
    // A failed load must leave size and pixels as they were, so the reader has to finish its
    // checks before it touches the bitmap. One marked and one black pixel make a partial overwrite
    // visible.
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 1);
    EXPECT_EQ(b.Pixel(0, 0), kSentinel);
    EXPECT_EQ(b.Pixel(1, 0), ui::clBlack);
}

// Each case breaks one rule of the 134-byte file. An offset of 60 falls between the headers and
// the pixels at 118; 17 colours are one more than 4 bits can address; 0xFFFFFFFB is a width of -5.
// The two huge heights guard the size arithmetic: 0x7FFFFFFF rows overflow a 32-bit product, and
// 0x80000000 is the one negative 32-bit height whose sign cannot be flipped.
INSTANTIATE_TEST_SUITE_P(
    Corruptions, BmpCorruptionTest,
    testing::Values(Corruption{"Empty", [](Bytes& d) { d.clear(); }},
                    Corruption{"OnlyFileHeader", [](Bytes& d) { d.resize(14); }},
                    Corruption{"CutInInfoHeader", [](Bytes& d) { d.resize(40); }},
                    Corruption{"CutInColourTable", [](Bytes& d) { d.resize(60); }},
                    Corruption{"CutInPixels", [](Bytes& d) { d.resize(d.size() - 1); }},
                    Corruption{"CutInPixelsNoSizeField",
                               [](Bytes& d) {
                                   // Clears the stated file size first, so that the missing byte
                                   // has to be noticed from the extent of the pixel rows and not
                                   // from a mismatch with that field.
                                   Put32(d, 2, 0);
                                   d.resize(d.size() - 1);
                               }},
                    Corruption{"BadMagic", [](Bytes& d) { d[1] = 'X'; }},
                    Corruption{"FileSizeBeyondData", [](Bytes& d) { Put32(d, 2, 100000); }},
                    Corruption{"PixelOffsetBeyondData", [](Bytes& d) { Put32(d, 10, 100000); }},
                    Corruption{"PixelOffsetInsideColourTable", [](Bytes& d) { Put32(d, 10, 60); }},
                    Corruption{"InfoHeaderTooSmall", [](Bytes& d) { Put32(d, 14, 12); }},
                    Corruption{"InfoHeaderBeyondData", [](Bytes& d) { Put32(d, 14, 4000); }},
                    Corruption{"ZeroWidth", [](Bytes& d) { Put32(d, 18, 0); }},
                    Corruption{"NegativeWidth", [](Bytes& d) { Put32(d, 18, 0xFFFFFFFBu); }},
                    Corruption{"ZeroHeight", [](Bytes& d) { Put32(d, 22, 0); }},
                    Corruption{"HugeHeight", [](Bytes& d) { Put32(d, 22, 0x7FFFFFFF); }},
                    Corruption{"HugeNegativeHeight", [](Bytes& d) { Put32(d, 22, 0x80000000u); }},
                    Corruption{"TwoPlanes", [](Bytes& d) { Put16(d, 26, 2); }},
                    Corruption{"SixteenBits", [](Bytes& d) { Put16(d, 28, 16); }},
                    Corruption{"ZeroBits", [](Bytes& d) { Put16(d, 28, 0); }},
                    Corruption{"Compressed", [](Bytes& d) { Put32(d, 30, 2); }},
                    Corruption{"ImageSizeTooSmall", [](Bytes& d) { Put32(d, 34, 4); }},
                    Corruption{"TooManyColours", [](Bytes& d) { Put32(d, 46, 17); }},
                    Corruption{"IndexBeyondColourTable",
                               [](Bytes& d) {
                                   // Only indices 0 and 1 stay valid. The pixels still begin after
                                   // 16 entries, and the high half of the byte written next is the
                                   // first pixel, whose index of 2 is the lowest one out of range.
                                   Put32(d, 46, 2);
                                   d[54 + 16 * 4] =
                                       0x20; // first pixel of the bottom row uses entry 2
                               }}),
    CorruptionName);

TEST(PictureTest, BitmapIsCreatedOnceAndLoadKeepsTheObject) {
    ui::TPicture picture;
    EXPECT_FALSE(picture.HasGraphic());
    EXPECT_EQ(picture.Graphic(), nullptr);
    // Asking for the bitmap creates it, while Graphic and HasGraphic merely report. The reference
    // is kept to show that later loads fill this same object, so references held by callers stay
    // valid.
    TBitmap& first = picture.Bitmap();
    EXPECT_TRUE(first.Empty());
    EXPECT_EQ(&picture.Bitmap(), &first);
    picture.LoadFromBmp(MakeBmp(3, 2, 24, false));
    EXPECT_EQ(picture.Graphic(), &first);
    EXPECT_EQ(first.Pixel(2, 1), SourceColour(2, 1));
    // Has the right two magic bytes but no complete header. The failed load must leave the picture
    // from the earlier successful one in place.
    EXPECT_THROW(picture.LoadFromBmp(Bytes{'B', 'M'}), ui::EInvalidGraphic);
    EXPECT_EQ(first.Width(), 3);
}

TEST(PictureTest, FailedFirstLoadLeavesNoGraphic) {
    ui::TPicture picture;
    // No bitmap existed before, so none may remain after the failure; otherwise HasGraphic would
    // announce a picture that was never read. The load that follows shows that the picture is
    // still usable.
    EXPECT_THROW(picture.LoadFromBmp(Bytes(10, 0)), ui::EInvalidGraphic);
    EXPECT_FALSE(picture.HasGraphic());
    picture.LoadFromBmp(MakeBmp(2, 2, 1, true));
    ASSERT_TRUE(picture.HasGraphic());
    EXPECT_EQ(picture.Graphic()->Pixel(1, 1), PaletteColour(IndexAt(1, 1, 1)));
}

// ---------------------------------------------------------------------------------------
// Image-list stream

// Colour of lit pixel (x, y) of image i in the test streams; pixels with (x + y + i) % 3 == 0
// are background (black, mask bit 1).
bool IsBackground(int i, int x, int y) {
    // Adding the image number shifts the diagonal pattern from one image to the next. Image 62 has
    // pixel (0, 0) lit, since 62 % 3 = 2, whereas image 63 would have it as background.
    return (x + y + i) % 3 == 0;
}
TPixel CellColour(int i, int x, int y) {
    // Each channel carries one coordinate: red the image, green the column, blue the row. A cell
    // read from the wrong place in the sheet therefore shows which index went wrong. The largest
    // image used, 62, gives red 102, so nothing wraps.
    return Rgb(static_cast<std::uint8_t>(40 + i), static_cast<std::uint8_t>(60 + x),
               static_cast<std::uint8_t>(80 + y));
}

struct StreamShape {
    // The count must not exceed the capacity: the sheet is sized from the capacity, and images
    // beyond its last row would be written outside the buffer.
    int count, capacity, cellWidth, cellHeight;
};

// Writes an image-list stream. When `colourUnderMask` is set, background pixels carry a
// colour in the colour sheet that only the mask hides.
Bytes MakeStream(StreamShape s, bool colourUnderMask = false) {
    // Images stand four to a row, rounded up to whole rows. A capacity of 64 gives 16 rows and a
    // capacity of 7 gives 2.
    const int rows = (s.capacity + 3) / 4;
    const int sheetWidth = 4 * s.cellWidth;
    const int sheetHeight = rows * s.cellHeight;
    const std::size_t colourStride = static_cast<std::size_t>(sheetWidth) * 4;
    // Mask rows are padded to a multiple of 32 bits. A sheet 68 pixels wide needs 99 / 32 = 3
    // words, or 12 bytes. Colour rows use 4 bytes per pixel and need no padding.
    const std::size_t maskStride = (static_cast<std::size_t>(sheetWidth) + 31) / 32 * 4;
    const std::size_t colourBytes = colourStride * static_cast<std::size_t>(sheetHeight);
    const std::size_t maskBytes = maskStride * static_cast<std::size_t>(sheetHeight);
    // The stream is a 28-byte header, the colour picture with 54 bytes of headers, the mask
    // picture with 62 because of its two colour entries, and 22 closing bytes. Bytes 14 to 17 stay
    // zero, which is the black background that the reader returns.
    const std::size_t maskAt = 28 + 54 + colourBytes;
    Bytes d(maskAt + 62 + maskBytes + 22, 0);
    d[0] = 'I';
    d[1] = 'L';
    Put16(d, 2, 0x0101);
    Put16(d, 4, static_cast<std::uint32_t>(s.count));
    Put16(d, 6, static_cast<std::uint32_t>(s.capacity));
    Put16(d, 8, 4);
    Put16(d, 10, static_cast<std::uint32_t>(s.cellWidth));
    Put16(d, 12, static_cast<std::uint32_t>(s.cellHeight));
    Put16(d, 18, 0x10FF);
    for (std::size_t i = 0; i < 4; ++i) {
        Put16(d, 20 + 2 * i, 0xFFFF);
    }
    const auto header = [&](std::size_t at, std::uint32_t size, std::uint16_t bits,
                            std::size_t bytes) {
        // Puts the header size into both the file size and the pixel offset, so in these streams
        // the first of them does not count the pixels. The positive height makes both sheets
        // bottom-up.
        bmpwrite::WriteHeaders(
            d, at, {size, size, sheetWidth, sheetHeight, bits, static_cast<std::uint32_t>(bytes)});
    };
    header(28, 54, 32, colourBytes);
    header(maskAt, 62, 1, maskBytes);
    Put32(d, maskAt + 58, 0x00FFFFFF); // colour table entry 1 white
    for (int i = 0; i < s.count; ++i) {
        for (int y = 0; y < s.cellHeight; ++y) {
            for (int x = 0; x < s.cellWidth; ++x) {
                const int sx = (i % 4) * s.cellWidth + x;
                // The whole sheet is flipped, not each cell. In the 17 x 17 stream, image 7 is
                // column 3 of the second row: its pixel (x, y) goes to sheet column 51 + x and
                // stored row 271 - (17 + y).
                const int sy = sheetHeight - 1 - ((i / 4) * s.cellHeight + y);
                const bool background = IsBackground(i, x, y);
                // Normally the background is already black in the colour sheet. With the flag set
                // it keeps a cell colour, so a reader that ignored the mask would return the wrong
                // pixel.
                const TPixel c = background && !colourUnderMask ? ui::clBlack : CellColour(i, x, y);
                std::uint8_t* p = d.data() + 82 + static_cast<std::size_t>(sy) * colourStride +
                                  static_cast<std::size_t>(sx) * 4;
                p[0] = ui::BlueOf(c);
                p[1] = ui::GreenOf(c);
                p[2] = ui::RedOf(c);
                if (background) {
                    // One bit per pixel, leftmost pixel in the highest bit: sheet column 51 is
                    // byte 6, bit value 0x10. The OR preserves the bits of neighbouring pixels,
                    // which may belong to another image.
                    d[maskAt + 62 + static_cast<std::size_t>(sy) * maskStride +
                      static_cast<std::size_t>(sx / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (sx % 8));
                }
            }
        }
    }
    return d;
}

void ExpectCellsMatch(const ui::TImageList& list, int count) {
    // A failed ASSERT leaves only this helper, not the test that called it. The checks on count
    // and cell size come before the indexing below so that it cannot run past the end of a cell.
    ASSERT_EQ(list.Count(), count);
    for (int i = 0; i < count; ++i) {
        const auto cell = list.Image(i);
        ASSERT_EQ(cell.size(), static_cast<std::size_t>(list.Width() * list.Height()));
        for (int y = 0; y < list.Height(); ++y) {
            for (int x = 0; x < list.Width(); ++x) {
                // The expected background is black whether or not the stream hid a colour under
                // the mask, so one helper serves both kinds of stream.
                const TPixel expected = IsBackground(i, x, y) ? ui::clBlack : CellColour(i, x, y);
                ASSERT_EQ(cell[static_cast<std::size_t>(y * list.Width() + x)], expected)
                    << "image " << i << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(ImageListTest, ReadsTheFullSizeStream) {
    const Bytes stream = MakeStream({63, 64, 17, 17});
    // The sheet is 68 x 272: 82 + 73984 bytes up to the mask header, then 62 + 3264 for the mask
    // and 22 at the end make 77414. Fixing the total catches a change in MakeStream that the
    // reader might follow by chance.
    ASSERT_EQ(stream.size(), 77414u);
    ui::TImageList list;
    list.ReadStream(stream);
    ExpectCellsMatch(list, 63);
    EXPECT_EQ(list.BkColor(), ui::clBlack);
}

TEST(ImageListTest, ReadsSmallCellsAndPartialSheetRows) {
    // 6 images in a capacity of 7: two sheet rows, the second one partly used.
    ui::TImageList list(3, 2);
    // The sheet measures 12 x 4 pixels, with images 4 and 5 in its second row. The cell size must
    // match the size given to the list, since a stream with another one is refused.
    list.ReadStream(MakeStream({6, 7, 3, 2}));
    ExpectCellsMatch(list, 6);
}

TEST(ImageListTest, MaskedPixelsBecomeTheBackgroundColour) {
    ui::TImageList list(3, 2);
    list.ReadStream(MakeStream({5, 8, 3, 2}, /*colourUnderMask=*/true));
    ExpectCellsMatch(list, 5);
}

TEST(ImageListTest, GetBitmapPaintsTheWholeCellOrNothing) {
    ui::TImageList list;
    TBitmap scratch;
    EXPECT_FALSE(list.GetBitmap(0, scratch)); // no images yet
    EXPECT_TRUE(scratch.Empty());

    list.ReadStream(MakeStream({63, 64, 17, 17}));
    // Wider and lower than a cell, so GetBitmap has to change both dimensions, and any sentinel
    // pixel it leaves behind fails the comparison.
    scratch.SetSize(20, 5);
    scratch.Canvas().FillRect({0, 0, 20, 5}, kSentinel);
    ASSERT_TRUE(list.GetBitmap(7, scratch));
    ASSERT_EQ(scratch.Width(), 17);
    ASSERT_EQ(scratch.Height(), 17);
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 17; ++x) {
            ASSERT_EQ(scratch.Pixel(x, y),
                      IsBackground(7, x, y) ? ui::clBlack : CellColour(7, x, y));
        }
    }
    // A later glyph leaves no trace of the earlier one.
    ASSERT_TRUE(list.GetBitmap(62, scratch));
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 17; ++x) {
            ASSERT_EQ(scratch.Pixel(x, y),
                      IsBackground(62, x, y) ? ui::clBlack : CellColour(62, x, y));
        }
    }
    // Valid indices are 0 to 62. Index 63 matters most: the sheet has a slot for it, as the
    // capacity is 64, but no image. The bitmap must still hold image 62 after each refusal, and
    // its pixel (0, 0) is lit, so blanking it would show.
    for (int index : {-1, 63, 64, 1000}) {
        EXPECT_FALSE(list.GetBitmap(index, scratch)) << index;
        EXPECT_EQ(scratch.Pixel(0, 0), CellColour(62, 0, 0)) << index;
    }
}

class ImageListCorruptionTest : public testing::TestWithParam<Corruption> {};

TEST_P(ImageListCorruptionTest, FailsWithTheLibraryMessageAndKeepsTheList) {
    ui::TImageList list;
    const Bytes good = MakeStream({63, 64, 17, 17});
    list.ReadStream(good);
    // Damages a copy of the stream that the list has already read. The old images must all
    // survive, so the reader may not replace anything until the new stream has passed every check.
    Bytes bad = good;
    GetParam().apply(bad);
    try {
        list.ReadStream(bad);
        FAIL() << "no error";
    } catch (const ui::EReadError& e) {
        EXPECT_EQ(e.Message(), "Erreur à la lecture des données ImageList dans le flux");
    }
    ExpectCellsMatch(list, 63);
}

// Start of the mask picture in the 63-image stream: 28 + 54 + 272 * 272 = 74066. It has to follow
// any change to the shape used in the test above.
constexpr std::size_t kMaskHeader = 74066;

// The first picture header starts at byte 28, so its fields sit at 28 plus their usual BMP offset:
// width at 46, height at 50. Many values miss by little: 73983 is one byte short of the colour
// data, 69 is one column too wide, and a capacity of 68 needs 17 rows where the sheet has 16. One
// byte too many at the end is refused as well as one too few.
INSTANTIATE_TEST_SUITE_P(
    Corruptions, ImageListCorruptionTest,
    testing::Values(Corruption{"Empty", [](Bytes& d) { d.clear(); }},
                    Corruption{"CutInHeader", [](Bytes& d) { d.resize(20); }},
                    Corruption{"CutInColourHeader", [](Bytes& d) { d.resize(60); }},
                    Corruption{"CutInColourPixels", [](Bytes& d) { d.resize(5000); }},
                    Corruption{"CutInMaskHeader", [](Bytes& d) { d.resize(kMaskHeader + 30); }},
                    Corruption{"CutInMaskBits", [](Bytes& d) { d.resize(kMaskHeader + 1000); }},
                    Corruption{"CutInTrailer", [](Bytes& d) { d.resize(d.size() - 1); }},
                    Corruption{"ExtraByte", [](Bytes& d) { d.push_back(0); }},
                    Corruption{"BadMagic", [](Bytes& d) { d[0] = 'J'; }},
                    Corruption{"BadVersion", [](Bytes& d) { Put16(d, 2, 0x0600); }},
                    Corruption{"CountAboveCapacity", [](Bytes& d) { Put16(d, 4, 65); }},
                    Corruption{"CapacityNeedsMoreRows", [](Bytes& d) { Put16(d, 6, 68); }},
                    Corruption{"CapacityZero",
                               [](Bytes& d) {
                                   // The count goes to zero as well, so that the case is refused
                                   // for its capacity and not because the count exceeds it.
                                   Put16(d, 4, 0);
                                   Put16(d, 6, 0);
                               }},
                    Corruption{"CellWidthOtherThanList", [](Bytes& d) { Put16(d, 10, 16); }},
                    Corruption{"CellHeightOtherThanList", [](Bytes& d) { Put16(d, 12, 18); }},
                    Corruption{"BackgroundNotAColour", [](Bytes& d) { Put32(d, 14, 0x02000000); }},
                    Corruption{"ColourMagic", [](Bytes& d) { d[28] = 'X'; }},
                    Corruption{"ColourSizeField", [](Bytes& d) { Put32(d, 30, 77414); }},
                    Corruption{"ColourPixelOffset", [](Bytes& d) { Put32(d, 38, 58); }},
                    Corruption{"ColourInfoSize", [](Bytes& d) { Put32(d, 42, 108); }},
                    Corruption{"ColourWidth", [](Bytes& d) { Put32(d, 46, 69); }},
                    Corruption{"ColourHeightTopDown",
                               [](Bytes& d) { Put32(d, 50, static_cast<std::uint32_t>(-272)); }},
                    Corruption{"ColourPlanes", [](Bytes& d) { Put16(d, 54, 0); }},
                    Corruption{"ColourBits24", [](Bytes& d) { Put16(d, 56, 24); }},
                    Corruption{"ColourCompressed", [](Bytes& d) { Put32(d, 58, 3); }},
                    Corruption{"ColourImageSize", [](Bytes& d) { Put32(d, 62, 73983); }},
                    Corruption{"MaskMagic", [](Bytes& d) { d[kMaskHeader + 1] = 'N'; }},
                    Corruption{"MaskSizeField", [](Bytes& d) { Put32(d, kMaskHeader + 2, 54); }},
                    Corruption{"MaskWidth", [](Bytes& d) { Put32(d, kMaskHeader + 18, 64); }},
                    Corruption{"MaskHeight", [](Bytes& d) { Put32(d, kMaskHeader + 22, 271); }},
                    Corruption{"MaskBits8", [](Bytes& d) { Put16(d, kMaskHeader + 28, 8); }},
                    Corruption{"MaskImageSize", [](Bytes& d) { Put32(d, kMaskHeader + 34, 0); }}),
    CorruptionName);

} // namespace

// Only pixels that really change are reported, so that a window pushes only those: a copy over
// identical pixels reports nothing, and a partly different one the rows that differ.
struct RepeatCase {
    const char* name;
    int width, height;            // of the source (17 wide: the rain's inline cell copy)
    std::vector<int> alteredRows; // source rows changed between the two draws
    TRect changed;                // what the second draw reports; empty for nothing
};

// Must stay in the same namespace as RepeatCase, because GoogleTest finds it through the type of
// its argument.
void PrintTo(const RepeatCase& c, std::ostream* os) {
    *os << c.name;
}

class CanvasRepeatTest : public testing::TestWithParam<RepeatCase> {};

TEST_P(CanvasRepeatTest, ReportsOnlyTheRowsThatChanged) {
    const RepeatCase& c = GetParam();
    TBitmap target(30, 30, kSentinel);
    TBitmap source(c.width, c.height);
    FillSource(source);
    RecordingObserver observer;
    TCanvas canvas(target, &observer);
    canvas.Draw(4, 3, &source);
    // The first draw replaces sentinel pixels and must report once; the second report is then
    // judged against this baseline.
    ASSERT_EQ(observer.changes.size(), 1u);

    for (int row : c.alteredRows) {
        // Changes only the last column, which a comparison that stopped short of the row's end
        // would miss. The colour has blue 1 where source pixels have 200, so it always differs.
        source.SetPixel(c.width - 1, row, Rgb(250, 1, 1));
    }
    canvas.Draw(4, 3, &source);
    if (c.changed.IsEmpty()) {
        EXPECT_EQ(observer.changes.size(), 1u);
    } else {
        ASSERT_EQ(observer.changes.size(), 2u);
        EXPECT_EQ(observer.changes[1], c.changed);
    }
    // The last pixel of the source must have arrived even when nothing was reported, since
    // skipping is allowed only where target and source already agree.
    EXPECT_EQ(target.Pixel(4 + c.width - 1, 3 + c.height - 1),
              source.Pixel(c.width - 1, c.height - 1));
}

// The report is one rectangle over the full width of the copy, from the first differing row to the
// last. Rows 2 and 9, drawn at y = 3, give 5 to 13 with the exclusive bottom at 3 + 9 + 1, and the
// equal rows between them are included.
INSTANTIATE_TEST_SUITE_P(
    Repeats, CanvasRepeatTest,
    testing::Values(RepeatCase{"SameCell", 17, 17, {}, {}},
                    RepeatCase{"CellOneRow", 17, 17, {16}, {4, 19, 21, 20}},
                    RepeatCase{"CellTwoRowsApart", 17, 17, {2, 9}, {4, 5, 21, 13}},
                    RepeatCase{"SameNarrow", 5, 4, {}, {}},
                    RepeatCase{"NarrowFirstRow", 5, 4, {0}, {4, 3, 9, 4}}),
    [](const testing::TestParamInfo<RepeatCase>& param) { return std::string(param.param.name); });

// The whole-cell copy compares a row in wide pieces: a difference in any one pixel of a row,
// whichever piece it falls in, must be seen and copied, on a cell drawn whole and on one that
// the target's top or bottom edge clips.
TEST(CanvasTest, CellCopySeesOneDifferentPixelAnywhere) {
    struct Placement {
        const char* name;
        int y;
    };
    // At y = -5 source rows 0 to 4 fall above the target. At y = 20 rows 10 to 16 fall below its
    // 30 rows. The differing pixel is thus tried in visible and in hidden rows.
    const Placement placements[] = {
        {"inside", 3}, {"clipped at the top", -5}, {"clipped at the bottom", 20}};
    for (const Placement& placement : placements) {
        for (int row = 0; row < 17; ++row) {
            for (int column = 0; column < 17; ++column) {
                SCOPED_TRACE(testing::Message()
                             << placement.name << ", pixel (" << column << ", " << row << ")");
                TBitmap target(30, 30, kSentinel);
                TBitmap cell(17, 17);
                FillSource(cell);
                RecordingObserver observer;
                TCanvas canvas(target, &observer);
                canvas.Draw(6, placement.y, &cell);
                cell.SetPixel(column, row, Rgb(250, 1, 1));
                // Drops the report of the first draw, so what remains comes from the second draw
                // alone.
                observer.changes.clear();
                canvas.Draw(6, placement.y, &cell);

                const int targetRow = placement.y + row;
                // The changed pixel lies in a row that is clipped away. The visible part is
                // identical to what is already there, so the second draw has nothing to report.
                if (targetRow < 0 || targetRow >= target.Height()) {
                    EXPECT_TRUE(observer.changes.empty());
                    continue;
                }
                ASSERT_EQ(observer.changes.size(), 1u);
                EXPECT_EQ(observer.changes[0], (TRect{6, targetRow, 23, targetRow + 1}));
                // Compares every visible row, not only the changed one, so a copy that wrote a
                // piece to the wrong row or column is found.
                for (int y = std::max(placement.y, 0); y < std::min(placement.y + 17, 30); ++y) {
                    for (int x = 0; x < 17; ++x) {
                        ASSERT_EQ(target.Pixel(6 + x, y), cell.Pixel(x, y - placement.y))
                            << "at (" << x << ", " << y - placement.y << ")";
                    }
                }
                // The cell covers columns 6 to 22. The pixels on either side must stay untouched,
                // which catches a wide write that runs past the end of the row.
                EXPECT_EQ(target.Pixel(5, targetRow), kSentinel);
                EXPECT_EQ(target.Pixel(23, targetRow), kSentinel);
            }
        }
    }
}

TEST(CanvasTest, FillWithTheColourAlreadyThereReportsNothing) {
    TBitmap target(6, 5, kSentinel);
    RecordingObserver observer;
    TCanvas canvas(target, &observer);
    canvas.FillRect({0, 0, 6, 5}, kSentinel);
    EXPECT_TRUE(observer.changes.empty());
    // Written straight into the bitmap, past the canvas, so the observer hears nothing of it and
    // the next fill finds exactly one differing pixel.
    target.SetPixel(5, 3, Rgb(9, 9, 9));
    canvas.FillRect({1, 1, 6, 5}, kSentinel);
    ASSERT_EQ(observer.changes.size(), 1u);
    // Although only pixel (5, 3) differs, the report spans the whole width of the fill, columns 1
    // to 5, and narrows only the rows, here to row 3.
    EXPECT_EQ(observer.changes[0], (TRect{1, 3, 6, 4}));
    EXPECT_EQ(target.Pixel(5, 3), kSentinel);
}
