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
#include <stdexcept>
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
// Icon: a black tile inside a light edge, with a few columns of rain ending in mint heads.
// Each size is drawn for itself on whole pixels (a scaled-down large picture turns into a
// grey smudge at 16 and 24 pixels): the black tile stands out on a light task bar, the edge on
// a dark one, and the columns are few and wide enough to stay apart. From 48 pixels up the
// column cells are the first glyph set's glyphs; below, plain lit cells.

namespace {

struct IconLayout {
    int size;
    int edge;      // width of the light edge
    int corner;    // radius of the rounded corners (0: square)
    int columns;   // number of columns of rain
    int width;     // a column's width
    int gap;       // the black between two columns
    int cell;      // a cell's height
    int rowGap;    // the black between two cells of a column
};

constexpr IconLayout kIconLayouts[] = {
    {16, 1, 0, 3, 2, 2, 2, 1},     {24, 1, 0, 4, 3, 2, 3, 1},   {32, 1, 2, 4, 5, 2, 4, 1},
    {48, 2, 3, 5, 6, 2, 6, 1},     {256, 8, 24, 6, 34, 4, 34, 0},
};

// Where each column's head ends, as a share of the tile's inner height, and how many cells of
// its trail are lit above the head (the rest of the column is dark).
constexpr double kHeadDepth[] = {0.62, 0.95, 0.45, 0.80, 0.55, 0.88};
constexpr int kTrailCells[] = {4, 6, 3, 5, 4, 6};

// The trail's green at strength t (0: faintest, 1: next to the head) and the head's mint.
Rgb8 TrailColour(double t) {
    const double k = 0.30 + 0.70 * t;
    return Rgb8{static_cast<std::uint8_t>(110 * k), static_cast<std::uint8_t>(235 * k),
                static_cast<std::uint8_t>(120 * k)};
}
constexpr Rgb8 kHeadMint{170, 255, 205};
constexpr Rgb8 kEdgeColour{208, 214, 210};

// The brightness (0 to 1) of glyph cell `glyph` at (x, y) of a w x h cell: the glyph's own
// pixels averaged over the part of its 17 x 17 picture that the cell's pixel covers.
double GlyphCoverage(const Picture& glyph, int x, int y, int w, int h) {
    const int x0 = x * kCell / w, x1 = std::max(x0 + 1, (x + 1) * kCell / w);
    const int y0 = y * kCell / h, y1 = std::max(y0 + 1, (y + 1) * kCell / h);
    double sum = 0;
    for (int gy = y0; gy < y1; ++gy) {
        for (int gx = x0; gx < x1; ++gx) {
            const Rgb8& c = glyph.At(gx, gy);
            sum += std::max({c.r, c.g, c.b}) / 255.0;
        }
    }
    return sum / ((x1 - x0) * (y1 - y0));
}

} // namespace

std::vector<int> IconSizes() {
    std::vector<int> sizes;
    for (const IconLayout& layout : kIconLayouts) {
        sizes.push_back(layout.size);
    }
    return sizes;
}

RgbaPicture PaintIcon(int size, const std::vector<Picture>& glyphSet1, const Picture& head1) {
    const IconLayout* found = nullptr;
    for (const IconLayout& layout : kIconLayouts) {
        if (layout.size == size) {
            found = &layout;
        }
    }
    if (found == nullptr) {
        throw std::runtime_error("no icon layout for " + std::to_string(size) + " pixels");
    }
    const IconLayout& L = *found;
    RgbaPicture icon{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4), 0)};
    const auto put = [&](int x, int y, Rgb8 c, std::uint8_t alpha = 255) {
        std::uint8_t* out = &icon.rgba[static_cast<std::size_t>((y * size + x) * 4)];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = alpha;
    };

    // The tile: the light edge, the black inside; outside the rounded corners, transparent.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double cx = std::clamp(x + 0.5, double(L.corner), double(size - L.corner));
            const double cy = std::clamp(y + 0.5, double(L.corner), double(size - L.corner));
            const double out = L.corner > 0 ? std::hypot(x + 0.5 - cx, y + 0.5 - cy) - L.corner : -1;
            if (out > 0.5) {
                continue;
            }
            const double inner = L.corner > 0 ? std::max(0, L.corner - L.edge) : 0;
            const double cxi = std::clamp(x + 0.5, double(L.edge + inner), double(size - L.edge - inner));
            const double cyi = std::clamp(y + 0.5, double(L.edge + inner), double(size - L.edge - inner));
            const bool inside = x >= L.edge && y >= L.edge && x < size - L.edge &&
                                y < size - L.edge &&
                                (inner == 0 || std::hypot(x + 0.5 - cxi, y + 0.5 - cyi) <= inner);
            // The corners' outermost pixels half covered, so that the curve is not jagged.
            const auto alpha = static_cast<std::uint8_t>(out > -0.5 ? 255 * (0.5 - out) : 255);
            put(x, y, inside ? Rgb8{} : kEdgeColour, alpha);
        }
    }

    // The columns, centred in the tile.
    const int span = L.columns * L.width + (L.columns - 1) * L.gap;
    const int left0 = (size - span) / 2;
    const int top = L.edge;
    const int bottom = size - L.edge; // first row below the inside
    const int pitch = L.cell + L.rowGap;
    std::uint32_t state = 12345; // fixed glyphs, so that the icon is the same at every run
    for (int column = 0; column < L.columns; ++column) {
        const int left = left0 + column * (L.width + L.gap);
        const int inner = bottom - top;
        // The head's bottom row, kept a row inside the edge.
        const int headBottom =
            std::min(bottom - 1 - L.rowGap, top + static_cast<int>(kHeadDepth[column] * inner));
        const int headTop = headBottom - L.cell + 1;
        const int trail = kTrailCells[column];
        for (int k = trail; k >= 0; --k) {
            const int cellTop = headTop - k * pitch;
            const bool head = k == 0;
            const double strength = trail > 0 ? 1.0 - double(k - 1) / trail : 1.0;
            state = state * 1103515245u + 12345u;
            const auto& glyph = glyphSet1[static_cast<std::size_t>((state >> 16) % kGlyphs)];
            for (int y = 0; y < L.cell; ++y) {
                const int py = cellTop + y;
                if (py < top || py >= bottom) {
                    continue;
                }
                for (int x = 0; x < L.width; ++x) {
                    const int px = left + x;
                    if (L.width >= 6) {
                        // Glyph cells: the glyph's (or the head sprite's) own shape.
                        const Picture& picture = head ? head1 : glyph;
                        const double ink = GlyphCoverage(picture, x, y, L.width, L.cell);
                        if (ink <= 0.02) {
                            continue;
                        }
                        const double v = std::min(1.0, L.width < 17 ? ink * 2.5 : ink);
                        const Rgb8 c = head ? kHeadMint : TrailColour(strength);
                        put(px, py,
                            Rgb8{static_cast<std::uint8_t>(c.r * v), static_cast<std::uint8_t>(c.g * v),
                                 static_cast<std::uint8_t>(c.b * v)});
                    } else {
                        put(px, py, head ? kHeadMint : TrailColour(strength));
                    }
                }
            }
        }
    }
    return icon;
}

} // namespace artgen
