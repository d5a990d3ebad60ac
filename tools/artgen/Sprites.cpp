// The head sprites, the two button glyphs and the application icon.
//
// A head sprite is laid out as classes of pixels: the bright core (green 200 or more), the
// glow (green 64 to 199, exactly as many per row as the sprite's row widths say) and the dark
// fringe (below 64). Within its class a pixel's green falls off with its distance from the
// sprite's centre line; red and blue follow the mint tint.

#include "ArtGen.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace artgen {

namespace {

constexpr int kMid = 8;

struct SpriteShape {
    std::array<int, kCell> widths;      // glow pixels per row, centred on column 8
    std::set<std::pair<int, int>> core; // (x, y) of the bright core
    int peakX, peakY;
    Rgb8 peak;
    bool sparkle; // brighter streaks along the peak's row and column
};

// Mint tint: ratios of red and blue to green for ordinary glow and, blended towards the
// top, for the peak.
Rgb8 Mint(double g, const Rgb8& peak) {
    const double s = std::clamp((g - 187.0) / (255.0 - 187.0), 0.0, 1.0);
    const double rr = 115.0 / 187.0 + s * (peak.r / 255.0 - 115.0 / 187.0);
    const double br = 141.0 / 187.0 + s * (peak.b / 255.0 - 141.0 / 187.0);
    const auto c = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return {c(g * rr), c(g), c(g * br)};
}

Picture PaintSprite(const SpriteShape& shape) {
    Picture p(kCell, kCell);
    // Distance from the peak to the farthest core pixel, to spread the core over 200..254.
    double coreReach = 1.0;
    for (const auto& [x, y] : shape.core) {
        coreReach = std::max(coreReach, std::hypot(x - shape.peakX, y - shape.peakY));
    }
    for (int y = 0; y < kCell; ++y) {
        const int half = (shape.widths[static_cast<std::size_t>(y)] - 1) / 2;
        for (int x = 0; x < kCell; ++x) {
            const int dx = std::abs(x - kMid);
            double g;
            if (shape.core.count({x, y}) != 0) {
                double d = std::hypot(x - shape.peakX, y - shape.peakY) / coreReach;
                if (shape.sparkle && (x == shape.peakX || y == shape.peakY)) {
                    d *= 0.55; // the streaks stay brighter further out
                }
                g = 200.0 + 54.0 * (1.0 - d);
            } else if (dx <= half) {
                const double f = 1.0 - static_cast<double>(dx) / (half + 1.0);
                g = 64.0 + 135.0 * std::pow(f, 0.8);
            } else {
                g = 60.0 * std::exp(-1.1 * (dx - half - 0.3));
            }
            p.At(x, y) = Mint(std::floor(g), shape.peak);
        }
    }
    p.At(shape.peakX, shape.peakY) = shape.peak;
    return p;
}

std::set<std::pair<int, int>> Spans(std::initializer_list<std::array<int, 3>> rows) {
    std::set<std::pair<int, int>> s;
    for (const auto& [y, from, to] : rows) {
        for (int x = from; x <= to; ++x) {
            s.insert({x, y});
        }
    }
    return s;
}

} // namespace

std::array<Picture, kSets> PaintHeadSprites() {
    // Layer 2: a teardrop, its round head in the upper half and a thin tail to the bottom.
    const SpriteShape drop{
        {5, 7, 11, 11, 13, 13, 13, 13, 11, 7, 5, 3, 3, 3, 3, 3, 1},
        Spans({{1, 7, 9}, {2, 6, 10}, {3, 5, 11}, {4, 6, 10}, {5, 7, 9}, {6, 7, 9}, {7, 8, 8}}),
        8,
        3,
        {176, 255, 205},
        false};
    Picture image5 = PaintSprite(drop);
    // A pale grey-green glint on the tail, and a faint wisp to its right that makes the
    // tail lean a little.
    image5.At(8, 13) = {179, 193, 180};
    image5.At(9, 14) = Mint(96, drop.peak);
    image5.At(10, 15) = Mint(40, drop.peak);
    image5.At(9, 16) = Mint(52, drop.peak);

    // Layer 1: a four-pointed sparkle, a diamond with streaks along column 8 and row 7.
    std::set<std::pair<int, int>> sparkleCore;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            const int dx = std::abs(x - 8), dy = std::abs(y - 7);
            if (dx + dy <= 4 || (x == 8 && dy <= 5) || (y == 7 && dx <= 5)) {
                sparkleCore.insert({x, y});
            }
        }
    }
    const SpriteShape sparkle{{3, 7, 9, 11, 13, 15, 15, 17, 15, 15, 13, 11, 9, 7, 3, 3, 1},
                              sparkleCore,
                              8,
                              7,
                              {161, 255, 198},
                              true};
    Picture image4 = PaintSprite(sparkle);
    for (int y = 14; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            image4.At(x, y) = image5.At(x, y);
        }
    }

    // Layer 3: the teardrop narrowed; column 8 is kept pixel for pixel.
    const SpriteShape thin{
        {3, 3, 7, 7, 9, 9, 9, 9, 7, 3, 3, 1, 1, 1, 1, 1, 1},
        Spans({{1, 8, 8}, {2, 7, 9}, {3, 7, 9}, {4, 7, 9}, {5, 7, 9}, {6, 8, 8}, {7, 8, 8}}),
        8,
        3,
        {176, 255, 205},
        false};
    Picture image6 = PaintSprite(thin);
    for (int y = 0; y < kCell; ++y) {
        image6.At(8, y) = image5.At(8, y);
        image6.At(0, y) = {};
        image6.At(16, y) = {};
    }
    return {image4, image5, image6};
}

// ---------------------------------------------------------------------------------------
// Button glyphs

const std::array<Rgb8, 16>& ButtonPalette() {
    static const std::array<Rgb8, 16> palette = {{{0, 0, 0},
                                                  {128, 0, 0},
                                                  {0, 128, 0},
                                                  {128, 128, 0},
                                                  {0, 0, 128},
                                                  {128, 0, 128},
                                                  {0, 128, 128},
                                                  {192, 192, 192},
                                                  {128, 128, 128},
                                                  {255, 0, 0},
                                                  {0, 255, 0},
                                                  {255, 255, 0},
                                                  {0, 0, 255},
                                                  {255, 0, 255},
                                                  {0, 255, 255},
                                                  {255, 255, 255}}};
    return palette;
}

namespace {

// Rows of letters: '.' white, 'K' black, 'Y' yellow, 'g' grey, 's' silver, 'o' olive,
// 'B' blue, 'c' cyan.
IndexedPicture FromRows(const std::array<const char*, 16>& rows) {
    IndexedPicture p{16, 16, std::vector<std::uint8_t>(256, 15)};
    for (int y = 0; y < 16; ++y) {
        const std::string row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < 16; ++x) {
            std::uint8_t index = 15;
            switch (row.at(static_cast<std::size_t>(x))) {
            case 'K':
                index = 0;
                break;
            case 'o':
                index = 3;
                break;
            case 's':
                index = 7;
                break;
            case 'g':
                index = 8;
                break;
            case 'Y':
                index = 11;
                break;
            case 'B':
                index = 12;
                break;
            case 'c':
                index = 14;
                break;
            default:
                break;
            }
            p.index[static_cast<std::size_t>(y * 16 + x)] = index;
        }
    }
    return p;
}

} // namespace

IndexedPicture KeyGlyph() {
    // The bow at the upper left, the shaft running down to the bit at the lower right.
    return FromRows({"................", "..KKKK..........", ".KYYYYK.........", "KYYggYYK........",
                     "KYg..gYK........", "KYg..gYK........", "KYYggYYK........", ".KYYYYgKK.......",
                     "..KKKYYgYK......", "......KYgYK.....", ".......KYgYK....", "........KYgYK...",
                     ".......KKKYgYK..", ".......KYKKYgK..", "........KYYKK...",
                     ".........KK....."});
}

IndexedPicture DoorGlyph() {
    return FromRows({"................", "...oooooooooo...", "...oBBBBBBBBo...", "...oBccccccBo...",
                     "...oBccccccBo...", "...oBBBBBBBBo...", "...oBBBBBBBBo...", "...oBBBBBBBBo...",
                     "...oBBBBBBYBo...", "...oBBBBBBYBo...", "...oBBBBBBBBo...", "...oBBBBBBBBo...",
                     "...oBBBBBBBBo...", "...oBBBBBBBBo...", "...oBBBBBBBBo...",
                     ".oooooooooooooo."});
}

// ---------------------------------------------------------------------------------------
// Icon: a few columns of rain, drawn from the first glyph set at twice its size.

RgbaPicture PaintIcon(const std::vector<Picture>& glyphSet1, const Picture& head1) {
    constexpr int kSize = 256;
    constexpr int kScale = 2;
    RgbaPicture icon{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4, 0)};
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
        icon.rgba[i] = 255;
    }
    const auto blit = [&](const Picture& cell, int left, int top, double fade) {
        for (int y = 0; y < kCell * kScale; ++y) {
            for (int x = 0; x < kCell * kScale; ++x) {
                const int px = left + x, py = top + y;
                if (px < 0 || py < 0 || px >= kSize || py >= kSize) {
                    continue;
                }
                const Rgb8& c = cell.At(x / kScale, y / kScale);
                std::uint8_t* out = &icon.rgba[static_cast<std::size_t>((py * kSize + px) * 4)];
                out[0] = static_cast<std::uint8_t>(c.r * fade);
                out[1] = static_cast<std::uint8_t>(c.g * fade);
                out[2] = static_cast<std::uint8_t>(c.b * fade);
            }
        }
    };
    // Fixed column lengths and glyphs, so that the icon is the same at every run.
    const int heads[] = {4, 6, 2, 5, 3, 6, 4};
    std::uint32_t state = 12345;
    for (int column = 0; column < 7; ++column) {
        const int left = 2 + column * 36;
        const int head = heads[column];
        for (int row = 0; row < head; ++row) {
            state = state * 1103515245u + 12345u;
            const auto glyph = static_cast<std::size_t>((state >> 16) % kGlyphs);
            const double fade = 0.35 + 0.65 * (row + 1) / head;
            blit(glyphSet1[glyph], left, 4 + row * kCell * kScale - 12, fade);
        }
        blit(head1, left, 4 + head * kCell * kScale - 12, 1.0);
    }
    return icon;
}

} // namespace artgen
