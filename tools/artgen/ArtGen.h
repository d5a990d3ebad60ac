#pragma once
// The artwork generator: draws the glyph sets, the head sprites, the blank cell, the two
// button glyphs and the application icon, and writes them in the formats the program embeds.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

constexpr int kCell = 17;
constexpr int kGlyphs = 62;     // drawn glyphs; the lists hold one more, blank, image
constexpr int kListImages = 63; // images stored in each list
constexpr int kSets = 3;

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// A picture of w x h colour pixels, row-major from the top.
struct Picture {
    int w = 0, h = 0;
    std::vector<Rgb8> px;
    Picture() = default;
    Picture(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(w * h)) {}
    Rgb8& At(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
    const Rgb8& At(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

// A float field of w x h values, row-major from the top.
struct Field {
    int w = 0, h = 0;
    std::vector<float> v;
    Field() = default;
    Field(int width, int height) : w(width), h(height), v(static_cast<std::size_t>(w * h), 0.0f) {}
    float& At(int x, int y) { return v[static_cast<std::size_t>(y * w + x)]; }
    float At(int x, int y) const { return v[static_cast<std::size_t>(y * w + x)]; }
};

// One point of a stroke's centre line in cell pixels (x to the right, y down, the cell spans
// 0..17 on both axes) with a weight that scales the pen there.
struct PenPoint {
    float x, y, weight;
};
using CentreLine = std::vector<PenPoint>;

// Fonts the glyphs are traced from.
struct Fonts {
    std::string kana;  // katakana and kanji
    std::string latin; // Latin capitals, digits, Greek
    std::string serif; // the serifed I
};

// The centre lines of the 62 glyphs, in catalogue order, before any squeezing.
std::vector<CentreLine> TraceGlyphs(const Fonts& fonts);

// Paints the three glyph sets (63 cells each, the last one blank) from the centre lines.
std::array<std::vector<Picture>, kSets> PaintGlyphSets(const std::vector<CentreLine>& lines);

// Head sprites of layers 1 to 3.
std::array<Picture, kSets> PaintHeadSprites();

// 16 x 16 button glyphs as indices into the 16-colour palette.
struct IndexedPicture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> index;
};
const std::array<Rgb8, 16>& ButtonPalette();
IndexedPicture KeyGlyph();
IndexedPicture DoorGlyph();

// The application icon, drawn for each of its sizes (IconSizes: 16, 24, 32, 48 and 256
// pixels) from the first glyph set and head sprite.
struct RgbaPicture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
};
std::vector<int> IconSizes();
RgbaPicture PaintIcon(int size, const std::vector<Picture>& glyphSet1, const Picture& head1);

// File formats.
std::vector<std::uint8_t> ImageListStream(const std::vector<Picture>& cells);
std::vector<std::uint8_t> Bmp24(const Picture& p);
std::vector<std::uint8_t> BlankBmp();
std::vector<std::uint8_t> Bmp4(const IndexedPicture& p, const std::array<Rgb8, 16>& palette);
std::vector<std::uint8_t> Png(const RgbaPicture& p);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The overview picture: every glyph of the three sets, the sprites and the buttons, enlarged.
RgbaPicture ContactSheet(const std::array<std::vector<Picture>, kSets>& sets,
                         const std::array<Picture, kSets>& heads, const IndexedPicture& key,
                         const IndexedPicture& door, int scale);

} // namespace artgen
