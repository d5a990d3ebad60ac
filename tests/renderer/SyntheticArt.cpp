/*
 * Makes image files in memory whose pixel colours give away their layer, image and position, and
 * works out what a renderer fed with them should draw. GlyphPixel and HeadPixel are the one source
 * of colour: the encoders write them into the files that Art loads, and ExpectedSurface paints
 * straight from them, so a comparison also checks the decoding. PlannedPass links the two sides of
 * a drawing test: Script turns passes into the generator's values, Paint turns the same passes
 * into the expected picture. Passes have to be painted in the order they are scripted, because
 * later ones overwrite earlier pixels.
 */
#include "SyntheticArt.h"

#include "tools/bmp/BmpWriter.h"

#include <sstream>
#include <utility>

namespace raintest {

namespace {

constexpr int SheetColumns = 4;
constexpr int SheetRows = 16;
constexpr int SheetWidth = SheetColumns * Cell;
constexpr int SheetHeight = SheetRows * Cell;
// 68 bits fill 9 bytes, and the next multiple of 4 is 12.
constexpr int MaskStride = 12; // 68 bits padded to a 32-bit boundary

std::uint8_t Byte(int v) {
    return static_cast<std::uint8_t>(v);
}

class Writer {
public:
    void U8(int v) { bytes_.push_back(Byte(v)); }
    void U16(int v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    // Low byte first, as U16 does it and as the BMP format requires.
    void U32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            U8(static_cast<int>((v >> shift) & 0xFFu));
        }
    }
    void Text(const char* s) {
        for (; *s != '\0'; ++s) {
            U8(*s);
        }
    }
    void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, std::uint8_t{0}); }
    // The file header and the information header of an uncompressed BMP.
    void Headers(std::uint32_t fileSize, std::uint32_t offset, int bits, std::uint32_t imageSize,
                 int width = SheetWidth, int height = SheetHeight) {
        bmpwrite::AppendHeaders(
            bytes_, {fileSize, offset, width, height, static_cast<std::uint16_t>(bits), imageSize});
    }
    std::size_t Size() const { return bytes_.size(); }
    // Empties the writer, so this is the last call on it.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Image index of a sheet pixel counted from the top-left; 63 is the spare cell.
int SheetIndex(int x, int y) {
    // Images run row by row, four to a row: pixel (20, 35) lies in row 2, column 1, so it belongs
    // to image 2 * 4 + 1 = 9.
    return (y / Cell) * SheetColumns + x / Cell;
}

ui::TPixel SheetPixel(int layer, int x, int y) {
    const int index = SheetIndex(x, y);
    return index < GlyphCount ? GlyphPixel(layer, index, x % Cell, y % Cell) : ui::clBlack;
}

// The mask marks the black background of the 63 images; the spare cell is all zero bits.
bool MaskBit(int layer, int x, int y) {
    // A drawn glyph's red is at least 40, so none of its pixels is taken for background; the bits
    // set are those of the black image 62.
    return SheetIndex(x, y) < GlyphCount && SheetPixel(layer, x, y) == ui::clBlack;
}

// A 24-bit BMP of one cell.
std::vector<std::uint8_t> CellBmp(const std::function<ui::TPixel(int, int)>& pixel) {
    // BMP rows end on a 4-byte boundary: 17 pixels take 51 bytes, rounded up to 52, which leaves
    // one byte of padding per row.
    constexpr int Stride = (Cell * 3 + 3) / 4 * 4;
    Writer w;
    w.Headers(54 + Stride * Cell, 54, 24, Stride * Cell, Cell, Cell);
    // A BMP with a positive height stores its bottom row first.
    for (int y = Cell - 1; y >= 0; --y) {
        for (int x = 0; x < Cell; ++x) {
            const ui::TPixel p = pixel(x, y);
            w.U8(ui::BlueOf(p));
            w.U8(ui::GreenOf(p));
            w.U8(ui::RedOf(p));
        }
        w.Zeros(Stride - Cell * 3);
    }
    return w.Take();
}

// The files of the synthetic artwork, made once.
struct SyntheticFiles {
    SyntheticFiles() {
        for (int layer = 1; layer <= 3; ++layer) {
            const auto i = static_cast<std::size_t>(layer - 1);
            Glyphs[i] = GlyphSetStream(layer);
            Heads[i] = CellBmp([layer](int x, int y) { return HeadPixel(layer, x, y); });
        }
        Blank = CellBmp([](int, int) { return ui::clBlack; });
    }
    std::array<std::vector<std::uint8_t>, 3> Glyphs;
    std::array<std::vector<std::uint8_t>, 3> Heads;
    std::vector<std::uint8_t> Blank;
};

rain::ArtFiles SyntheticArtFiles() {
    // Built on the first call and shared by later ones. Being static, it can be read by lambdas
    // that capture nothing and that are still called after this function has returned.
    static const SyntheticFiles files;
    return {[](int layer) -> rain::ArtFiles::Bytes {
                return files.Glyphs[static_cast<std::size_t>(layer - 1)];
            },
            [](int layer) -> rain::ArtFiles::Bytes {
                return files.Heads[static_cast<std::size_t>(layer - 1)];
            },
            files.Blank};
}

} // namespace

ui::TPixel GlyphPixel(int layer, int index, int x, int y) {
    if (index >= rain::DrawnGlyphCount) {
        return ui::clBlack;
    }
    // Red tells layer and x: the layers start 40 apart and x adds at most 16, so the ranges 40 to
    // 56, 80 to 96 and 120 to 136 never meet. Green is the index plus one, blue the row.
    return ui::Rgb(Byte(40 * layer + x), Byte(index + 1), Byte(100 + y));
}

ui::TPixel HeadPixel(int layer, int x, int y) {
    // Red is 210, 220 or 230, above any glyph's 136, so a head pixel can't pass for a glyph pixel.
    // The steps of 8 keep green and blue within 4 to 132.
    return ui::Rgb(Byte(200 + 10 * layer), Byte(8 * x + 4), Byte(8 * y + 4));
}

std::vector<std::uint8_t> GlyphSetStream(int layer) {
    Writer w;
    w.Text("IL");
    w.U16(0x0101);
    w.U16(GlyphCount);
    w.U16(SheetColumns * SheetRows);
    w.U16(4);
    w.U16(Cell);
    w.U16(Cell);
    w.U32(0); // black background
    w.U16(0x10FF);
    for (int i = 0; i < 4; ++i) {
        w.U16(0xFFFF);
    }

    // 32-bit rows are 68 * 4 = 272 bytes, already a multiple of 4, so they need no padding.
    w.Headers(54, 54, 32, SheetWidth * SheetHeight * 4);
    for (int y = SheetHeight - 1; y >= 0; --y) {
        for (int x = 0; x < SheetWidth; ++x) {
            const ui::TPixel p = SheetPixel(layer, x, y);
            w.U8(ui::BlueOf(p));
            w.U8(ui::GreenOf(p));
            w.U8(ui::RedOf(p));
            w.U8(0);
        }
    }

    // The pixel offset is 62 because two 4-byte palette entries follow the 54 bytes of headers.
    w.Headers(62, 62, 1, MaskStride * SheetHeight);
    w.U32(0x00000000); // entry 0 black
    w.U32(0x00FFFFFF); // entry 1 white
    for (int y = SheetHeight - 1; y >= 0; --y) {
        for (int byte = 0; byte < MaskStride; ++byte) {
            int bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                // The stride covers 96 bits but the sheet has only 68 pixels; the bits past it
                // stay zero.
                if (x < SheetWidth && MaskBit(layer, x, y)) {
                    // The leftmost pixel is the highest bit: x = 9 is bit 1 of byte 1, mask 0x40.
                    bits |= 0x80 >> bit;
                }
            }
            w.U8(bits);
        }
    }
    w.Zeros(22);
    return w.Take();
}

Art::Art() : rain::LayerArt(SyntheticArtFiles()) {}

std::int32_t ScriptedGenerator::Next() {
    // Running out fails the test without stopping it. The 0 returned isn't counted as a draw, so
    // Draws() stays at the number of values given.
    if (next_ == values_.size()) {
        ADD_FAILURE() << "the generator was asked for more than its " << values_.size()
                      << " values";
        return 0;
    }
    return values_[next_++];
}

void ExpectedSurface::Paint(int x, int y, const std::function<ui::TPixel(int, int)>& pixel) {
    for (int cy = 0; cy < Cell; ++cy) {
        for (int cx = 0; cx < Cell; ++cx) {
            const int sx = x + cx;
            const int sy = y + cy;
            // Cells may hang over any edge: with x = -5 only the cell's columns 5 to 16 are
            // painted, at 0 to 11.
            if (sx >= 0 && sy >= 0 && sx < bitmap_.Width() && sy < bitmap_.Height()) {
                bitmap_.SetPixel(sx, sy, pixel(cx, cy));
            }
        }
    }
}

void ExpectedSurface::Glyph(int layer, int index, int x, int y) {
    Paint(x, y, [&](int cx, int cy) { return GlyphPixel(layer, index, cx, cy); });
}

void ExpectedSurface::Head(int layer, int x, int y) {
    Paint(x, y, [&](int cx, int cy) { return HeadPixel(layer, cx, cy); });
}

void ExpectedSurface::Blank(int x, int y) {
    Paint(x, y, [](int, int) { return ui::clBlack; });
}

::testing::AssertionResult SameSurface(const ui::TBitmap& actual, const ui::TBitmap& want) {
    // Sizes come first, since the loops below read both bitmaps at coordinates bounded by the
    // expected one.
    if (actual.Width() != want.Width() || actual.Height() != want.Height()) {
        return ::testing::AssertionFailure()
               << "surface is " << actual.Width() << " x " << actual.Height() << ", expected "
               << want.Width() << " x " << want.Height();
    }
    int differences = 0;
    std::ostringstream first;
    for (int y = 0; y < want.Height(); ++y) {
        for (int x = 0; x < want.Width(); ++x) {
            if (actual.Pixel(x, y) != want.Pixel(x, y)) {
                if (differences++ == 0) {
                    // The position is written before the switch to hexadecimal, which then holds
                    // for both colours. The count goes to another stream and stays decimal.
                    first << "first at (" << x << ", " << y << "): 0x" << std::hex
                          << actual.Pixel(x, y) << " instead of 0x" << want.Pixel(x, y);
                }
            }
        }
    }
    if (differences == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << differences << " pixels differ, " << first.str();
}

bool HoldsGlyph(const ui::TBitmap& bitmap, int layer, int index) {
    if (bitmap.Width() != Cell || bitmap.Height() != Cell) {
        return false;
    }
    for (int y = 0; y < Cell; ++y) {
        for (int x = 0; x < Cell; ++x) {
            if (bitmap.Pixel(x, y) != GlyphPixel(layer, index, x, y)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<std::int32_t> GlyphValues(std::int32_t rows, int salt) {
    std::vector<std::int32_t> values;
    for (std::int32_t r = 0; r < rows; ++r) {
        // Modulo 62 leaves (r * 11 + salt) % 62; the multiple of 62 in front, one to three times,
        // shifts the result under modulo 63. Row 1 with salt 13 gives 124 + 24 = 148: glyph 24,
        // but 22 under 63. The salt must not be negative, or the remainder could be too.
        values.push_back(62 * (1 + r % 3) + (r * 11 + salt) % 62);
    }
    return values;
}

PlannedPass Plan(int layer, std::int32_t column, std::int32_t headRow, std::int32_t rowCount) {
    // One value more than rowCount, for rows 0 to rowCount. The salt gives the three layers
    // different glyphs in the same column, and neighbouring columns different ones too.
    return {layer, column, headRow, GlyphValues(rowCount + 1, 13 * layer + column)};
}

std::vector<std::int32_t> Script(const std::vector<PlannedPass>& passes) {
    std::vector<std::int32_t> values;
    for (const PlannedPass& p : passes) {
        if (p.Layer == 1) {
            values.insert(values.end(), {p.Column, p.HeadRow});
        } else {
            values.insert(values.end(), {p.HeadRow, p.Column});
        }
        // The values of the rows at and below the head go in as well, though Paint shows no glyph
        // there; leaving them out would shift the draws of the passes that follow.
        values.insert(values.end(), p.Glyphs.begin(), p.Glyphs.end());
    }
    return values;
}

void Paint(ExpectedSurface& expected, const PlannedPass& p) {
    const int x = p.Column * 20;
    for (int r = 0; r < static_cast<int>(p.Glyphs.size()); ++r) {
        if (r < p.HeadRow) {
            expected.Glyph(p.Layer, p.Glyphs[static_cast<std::size_t>(r)] % 62, x, r * 17);
        } else if (r == p.HeadRow) {
            expected.Head(p.Layer, x, r * 17);
        } else {
            expected.Blank(x, r * 17 + 1);
        }
    }
}

} // namespace raintest
