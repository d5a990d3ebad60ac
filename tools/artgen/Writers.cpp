// File formats: the image-list stream, BMP files, PNG, and the contact sheet.

#include "ArtGen.h"

#include "tools/bmp/BmpWriter.h"
#include "tools/png/PngEncoder.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace artgen {

using bmpwrite::Put16;
using bmpwrite::Put32;
using bmpwrite::Stride;

// Lays out one buffer front to back: a 28-byte header, a 32-bit colour bitmap with 54 bytes of
// headers, a 1-bit mask bitmap whose 62 bytes add a two-entry colour table, and 22 bytes that stay
// zero. Takes at most 64 cells: a 65th would fall in row 16, below the sheet, and its stored row
// number would wrap around.
std::vector<std::uint8_t> ImageListStream(const std::vector<Picture>& cells) {
    constexpr int kColumns = 4, kRows = 16, kCapacity = 64;
    constexpr int kSheetW = kColumns * kCell, kSheetH = kRows * kCell;
    const std::size_t colourStride = Stride(kSheetW, 32);
    const std::size_t maskStride = Stride(kSheetW, 1);
    const std::size_t colourBytes = colourStride * kSheetH;
    const std::size_t maskBytes = maskStride * kSheetH;
    const std::size_t colourAt = 28;
    const std::size_t maskAt = colourAt + 54 + colourBytes;
    // The zero fill matters: WriteHeaders skips some fields, the mask bits are OR-ed in, and slots
    // past the last cell are never written, so they stay black with clear mask bits.
    std::vector<std::uint8_t> d(maskAt + 62 + maskBytes + 22, 0);

    d[0] = 'I';
    d[1] = 'L';
    Put16(d, 2, 0x0101);
    // The number of cells in use, while the sheet behind it always has room for kCapacity.
    Put16(d, 4, static_cast<std::uint32_t>(cells.size()));
    Put16(d, 6, kCapacity);
    Put16(d, 8, 4);
    Put16(d, 10, kCell);
    Put16(d, 12, kCell);
    Put32(d, 14, 0); // background black
    Put16(d, 18, 0x10FF);
    // Four 16-bit values fill bytes 20 to 27, so the header ends exactly where the colour bitmap
    // starts.
    for (std::size_t i = 0; i < 4; ++i) {
        Put16(d, 20 + 2 * i, 0xFFFF);
    }
    // The size field holds only the length of the headers, and the pixel offset counts from this
    // bitmap's own file header, not from the start of the stream.
    bmpwrite::WriteHeaders(d, colourAt,
                           {54, 54, kSheetW, kSheetH, 32, static_cast<std::uint32_t>(colourBytes)});
    bmpwrite::WriteHeaders(d, maskAt,
                           {62, 62, kSheetW, kSheetH, 1, static_cast<std::uint32_t>(maskBytes)});
    // Entry 0 at maskAt + 54 is already zero, so only entry 1 needs storing.
    Put32(d, maskAt + 58, 0x00FFFFFF); // mask colour table: black, white

    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Cells fill the sheet row by row: cell 6 goes to column 2 of row 1.
        const int left = static_cast<int>(i % kColumns) * kCell;
        const int top = static_cast<int>(i / kColumns) * kCell;
        for (int y = 0; y < kCell; ++y) {
            // A positive height means rows are stored bottom-up, so the sheet's top row becomes
            // the last stored one.
            const auto stored = static_cast<std::size_t>(kSheetH - 1 - (top + y));
            for (int x = 0; x < kCell; ++x) {
                const Rgb8& c = cells[i].At(x, y);
                const auto sx = static_cast<std::size_t>(left + x);
                std::uint8_t* p = &d[colourAt + 54 + stored * colourStride + sx * 4];
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                p[3] = 0;
                // The mask is derived from the colour, and a set bit means transparent. Only an
                // exact match counts, so a nearly black pixel stays opaque. The leftmost pixel
                // takes the highest bit: sx = 10 sets 0x20 in byte 1 of the row.
                if (c == Rgb8{}) {
                    d[maskAt + 62 + stored * maskStride + sx / 8] |=
                        static_cast<std::uint8_t>(0x80u >> (sx % 8));
                }
            }
        }
    }
    return d;
}

std::vector<std::uint8_t> Bmp24(const Picture& p) {
    // A width of 5 needs 15 bytes of pixels and gets a stride of 16; the padding byte keeps its
    // zero.
    const std::size_t stride = Stride(p.w, 24);
    const std::size_t bytes = stride * static_cast<std::size_t>(p.h);
    std::vector<std::uint8_t> d(54 + bytes, 0);
    bmpwrite::WriteHeaders(d, 0,
                           {static_cast<std::uint32_t>(d.size()), 54, p.w, p.h, 24,
                            static_cast<std::uint32_t>(bytes)});
    for (int y = 0; y < p.h; ++y) {
        const auto stored = static_cast<std::size_t>(p.h - 1 - y);
        for (int x = 0; x < p.w; ++x) {
            const Rgb8& c = p.At(x, y);
            // BMP stores blue first, so the channels go in the reverse of their RGB order.
            std::uint8_t* q = &d[54 + stored * stride + static_cast<std::size_t>(x) * 3];
            q[0] = c.b;
            q[1] = c.g;
            q[2] = c.r;
        }
    }
    return d;
}

std::vector<std::uint8_t> BlankBmp() {
    const std::size_t stride = Stride(kCell, 1);
    const std::size_t bytes = stride * kCell;
    // 62 is the 54 bytes of headers plus two colour table entries of 4 bytes each.
    std::vector<std::uint8_t> d(62 + bytes, 0);
    bmpwrite::WriteHeaders(d, 0,
                           {static_cast<std::uint32_t>(d.size()), 62, kCell, kCell, 1,
                            static_cast<std::uint32_t>(bytes)});
    Put32(d, 58, 0x00FFFFFF); // entry 0 black, entry 1 white; every pixel uses entry 0
    return d;
}

// Every index must be below 16. A larger one at an odd x would spill into the high half of the
// byte and corrupt its left neighbour.
std::vector<std::uint8_t> Bmp4(const IndexedPicture& p, const std::array<Rgb8, 16>& palette) {
    const std::size_t stride = Stride(p.w, 4);
    const std::size_t bytes = stride * static_cast<std::size_t>(p.h);
    // The pixels start at 118, after the headers and 16 table entries of 4 bytes.
    const std::size_t offset = 54 + 16 * 4;
    std::vector<std::uint8_t> d(offset + bytes, 0);
    bmpwrite::WriteHeaders(d, 0,
                           {static_cast<std::uint32_t>(d.size()),
                            static_cast<std::uint32_t>(offset), p.w, p.h, 4,
                            static_cast<std::uint32_t>(bytes)});
    // Byte 46 is the information header's count of colours used, which WriteHeaders leaves alone.
    Put32(d, 46, 16);
    for (std::size_t i = 0; i < 16; ++i) {
        d[54 + i * 4] = palette[i].b;
        d[54 + i * 4 + 1] = palette[i].g;
        d[54 + i * 4 + 2] = palette[i].r;
    }
    for (int y = 0; y < p.h; ++y) {
        const auto stored = static_cast<std::size_t>(p.h - 1 - y);
        for (int x = 0; x < p.w; ++x) {
            const std::uint8_t index = p.index[static_cast<std::size_t>(y * p.w + x)];
            // Two pixels share a byte, the left one in the high half: x = 4 and x = 5 both land in
            // byte 2. The OR keeps the half already written and relies on the buffer starting at
            // zero.
            d[offset + stored * stride + static_cast<std::size_t>(x / 2)] |=
                static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
    }
    return d;
}

std::vector<std::uint8_t> Png(const RgbaPicture& p) {
    return pngenc::EncodePng(p.w, p.h, pngenc::Channels::Rgba, p.rgba);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The unique_ptr closes the file on every way out, including the throw below, and does not
    // call fclose when the open failed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    // An empty vector passes this test, since zero bytes are asked for and zero written, and
    // leaves an empty file.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        throw std::runtime_error("cannot write " + path);
    }
}

RgbaPicture ContactSheet(const std::array<std::vector<Picture>, kSets>& sets,
                         const std::array<Picture, kSets>& heads, const IndexedPicture& key,
                         const IndexedPicture& door, int scale) {
    // Each set as 4 rows of 16 cells (index = row x 16 + column), then the sprites, the
    // blank cell and the buttons. Cells sit on a dark grey ground so that black cells show.
    constexpr int kGap = 2;
    constexpr int kPerRow = 16;
    // Layout is worked out in unscaled pixels; only the buffer size and put know about scale.
    const int pitch = kCell + kGap;
    const int width = kGap + kPerRow * pitch;
    // Room for exactly four rows, so a set of more than 64 pictures would run into the next one.
    const int setHeight = 4 * pitch + 2 * kGap;
    const int height = kGap + kSets * setHeight + pitch + kGap;
    RgbaPicture sheet{
        width * scale, height * scale,
        std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * scale * scale * 4))};
    // Alpha is set here once for the whole sheet; put writes only the three colours.
    for (std::size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 48;
        sheet.rgba[i + 3] = 255;
    }
    // Paints one layout pixel as a scale by scale block: at scale 4, (3, 2) covers columns 12 to
    // 15 and rows 8 to 11. Nothing is clipped, so callers must stay inside the sheet.
    const auto put = [&](int x, int y, Rgb8 c) {
        for (int j = 0; j < scale; ++j) {
            for (int i = 0; i < scale; ++i) {
                const auto at =
                    static_cast<std::size_t>(((y * scale + j) * sheet.w + x * scale + i) * 4);
                sheet.rgba[at] = c.r;
                sheet.rgba[at + 1] = c.g;
                sheet.rgba[at + 2] = c.b;
            }
        }
    };
    const auto cell = [&](const Picture& p, int left, int top) {
        for (int y = 0; y < p.h; ++y) {
            for (int x = 0; x < p.w; ++x) {
                put(left + x, top + y, p.At(x, y));
            }
        }
    };
    for (std::size_t s = 0; s < kSets; ++s) {
        const int top = kGap + static_cast<int>(s) * setHeight;
        for (std::size_t i = 0; i < sets[s].size(); ++i) {
            // Picture 17 lands in column 1 of row 1.
            cell(sets[s][i], kGap + static_cast<int>(i % kPerRow) * pitch,
                 top + static_cast<int>(i / kPerRow) * pitch);
        }
    }
    const int bottom = kGap + kSets * setHeight;
    for (std::size_t s = 0; s < kSets; ++s) {
        cell(heads[s], kGap + static_cast<int>(s) * pitch, bottom);
    }
    // Slot 3 is fixed while the heads take slots 0 to kSets - 1, so a fourth set would have its
    // head painted over by this cell.
    cell(Picture(kCell, kCell), kGap + 3 * pitch, bottom);
    // Pointers spare copying the two pictures; the number is the slot in the bottom row.
    for (const auto& [glyph, slot] : {std::pair{&key, 5}, std::pair{&door, 6}}) {
        for (int y = 0; y < glyph->h; ++y) {
            for (int x = 0; x < glyph->w; ++x) {
                // These pictures hold palette indices, so each is looked up in the palette that
                // main also passes to Bmp4.
                put(kGap + slot * pitch + x, bottom + y,
                    ButtonPalette()[glyph->index[static_cast<std::size_t>(y * glyph->w + x)]]);
            }
        }
    }
    return sheet;
}

} // namespace artgen
