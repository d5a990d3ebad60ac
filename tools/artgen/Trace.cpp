// Tracing the glyphs' centre lines.
//
// A glyph of a free font is rasterised large, thinned to a one-sample-wide skeleton and the
// skeleton is fitted into the glyph's box of the cell. The painter later strokes that centre
// line with a pen of the set's width, so every set gets even strokes of the width it needs
// whatever the weight of the font. A few glyphs have no fitting font character and are drawn
// here from straight and curved pen strokes instead. Horizontal bars are finally moved onto
// pixel boundaries (a simple form of hinting) so that each bar lights two whole rows.

#include "ArtGen.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace artgen {

namespace {

constexpr float kPi = 3.14159265358979f;

// Pen of set 1, half-width and half-height in pixels; the boxes below are ink boxes, and the
// centre line is fitted into the box shrunk by the pen.
constexpr float kPenX = 2.0f;
constexpr float kPenY = 1.5f;

enum class Source { Kana, Latin, Serif, Drawn };

struct Box {
    float left = 2.5f, top = 1.5f, right = 15.0f, bottom = 15.0f;
};

struct Recipe {
    Source source = Source::Drawn;
    char32_t code = 0;
    Box box;
    bool mirror = false;
    float shear = 0.0f; // x shift per unit of height, leaning the glyph to the right
    float weight = 1.0f;
    // Strokes drawn on top of (or instead of) the traced ones, in cell pixels.
    std::function<void(CentreLine&)> draw;
};

// ---------------------------------------------------------------------------------------
// Pen strokes

void Line(CentreLine& c, float x0, float y0, float x1, float y1, float weight = 1.0f) {
    const float length = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / 0.1f)));
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        c.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, weight});
    }
}

// An elliptic arc from angle a0 to a1 (degrees, 0 = right, 90 = down).
void Arc(CentreLine& c, float cx, float cy, float rx, float ry, float a0, float a1,
         float weight = 1.0f) {
    const float span = std::abs(a1 - a0) * kPi / 180.0f * std::max(rx, ry);
    const int steps = std::max(2, static_cast<int>(std::ceil(span / 0.1f)));
    for (int i = 0; i <= steps; ++i) {
        const float a =
            (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * kPi / 180.0f;
        c.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a), weight});
    }
}

// The height of the longest horizontal run of a traced centre line.
float LongestBarY(const CentreLine& line) {
    std::map<int, std::vector<float>> bands; // key: y in quarter pixels
    for (const PenPoint& p : line) {
        bands[static_cast<int>(std::lround(p.y * 4.0f))].push_back(p.x);
    }
    float best = 0.0f, bestY = 0.0f;
    for (auto& [key, xs] : bands) {
        std::sort(xs.begin(), xs.end());
        float runStart = xs.front();
        for (std::size_t i = 1; i < xs.size(); ++i) {
            if (xs[i] - xs[i - 1] > 0.5f) {
                runStart = xs[i];
            }
            if (xs[i] - runStart > best) {
                best = xs[i] - runStart;
                bestY = static_cast<float>(key) / 4.0f;
            }
        }
    }
    return bestY;
}

// ---------------------------------------------------------------------------------------
// Font tracing

struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0) {
            throw std::runtime_error("FreeType could not be initialised");
        }
    }
    ~FtLibrary() { FT_Done_FreeType(lib); }
    FtLibrary(const FtLibrary&) = delete;
    FtLibrary& operator=(const FtLibrary&) = delete;
};

struct FtFace {
    FT_Face face = nullptr;
    FtFace(FT_Library lib, const std::string& path) {
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
            throw std::runtime_error("cannot open font " + path);
        }
        FT_Set_Char_Size(face, 0, 256 * 64, 72, 72);
    }
    ~FtFace() { FT_Done_Face(face); }
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;
};

// Binary raster, 1 = ink.
struct Mask {
    int w, h;
    std::vector<std::uint8_t> m;
    Mask(int width, int height) : w(width), h(height), m(static_cast<std::size_t>(w * h), 0) {}
    std::uint8_t& At(int x, int y) { return m[static_cast<std::size_t>(y * w + x)]; }
    std::uint8_t Get(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : m[static_cast<std::size_t>(y * w + x)];
    }
};

constexpr int kTraceSize = 240; // raster the font glyphs are thinned in
constexpr int kTraceMargin = 8;

// Renders one character so that its ink fills the trace raster (aspect kept), optionally
// mirrored and sheared, and returns the ink mask.
Mask RenderCharacter(FT_Library lib, FT_Face face, char32_t code, bool mirror, float shear) {
    if (FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        throw std::runtime_error("font has no outline for a catalogue character");
    }
    FT_Outline& outline = face->glyph->outline;
    // Mirror and shear in font units (y up), then fit into the raster.
    for (int i = 0; i < outline.n_points; ++i) {
        FT_Vector& p = outline.points[i];
        double x = static_cast<double>(p.x);
        const double y = static_cast<double>(p.y);
        if (mirror) {
            x = -x;
        }
        x += shear * y;
        p.x = static_cast<FT_Pos>(std::lround(x));
    }
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const double width = static_cast<double>(box.xMax - box.xMin);
    const double height = static_cast<double>(box.yMax - box.yMin);
    const double room = (kTraceSize - 2 * kTraceMargin) * 64.0;
    const double scale = room / std::max(width, height);
    const double offsetX = (kTraceSize * 64.0 - width * scale) / 2.0;
    const double offsetY = (kTraceSize * 64.0 - height * scale) / 2.0;
    for (int i = 0; i < outline.n_points; ++i) {
        FT_Vector& p = outline.points[i];
        p.x = static_cast<FT_Pos>(
            std::lround((static_cast<double>(p.x - box.xMin)) * scale + offsetX));
        p.y = static_cast<FT_Pos>(
            std::lround((static_cast<double>(p.y - box.yMin)) * scale + offsetY));
    }
    if (mirror) {
        // Mirroring reverses the contours' direction; the fill rule would then see holes.
        FT_Outline_Reverse(&outline);
    }

    std::vector<unsigned char> buffer(static_cast<std::size_t>(kTraceSize * kTraceSize), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = kTraceSize;
    bitmap.width = kTraceSize;
    bitmap.pitch = kTraceSize;
    bitmap.buffer = buffer.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    if (FT_Outline_Get_Bitmap(lib, &outline, &bitmap) != 0) {
        throw std::runtime_error("FreeType could not render a glyph");
    }
    Mask mask(kTraceSize, kTraceSize);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        mask.m[i] = buffer[i] >= 128 ? 1 : 0;
    }
    return mask;
}

// Zhang and Suen's thinning: peels boundary pixels in two alternating sub-passes until only
// a one-pixel-wide skeleton remains.
void Thin(Mask& mask) {
    bool changed = true;
    std::vector<std::size_t> remove;
    while (changed) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            remove.clear();
            for (int y = 0; y < mask.h; ++y) {
                for (int x = 0; x < mask.w; ++x) {
                    if (mask.Get(x, y) == 0) {
                        continue;
                    }
                    const int p2 = mask.Get(x, y - 1), p3 = mask.Get(x + 1, y - 1),
                              p4 = mask.Get(x + 1, y), p5 = mask.Get(x + 1, y + 1),
                              p6 = mask.Get(x, y + 1), p7 = mask.Get(x - 1, y + 1),
                              p8 = mask.Get(x - 1, y), p9 = mask.Get(x - 1, y - 1);
                    const int neighbours = p2 + p3 + p4 + p5 + p6 + p7 + p8 + p9;
                    if (neighbours < 2 || neighbours > 6) {
                        continue;
                    }
                    const int ring[9] = {p2, p3, p4, p5, p6, p7, p8, p9, p2};
                    int transitions = 0;
                    for (int i = 0; i < 8; ++i) {
                        transitions += (ring[i] == 0 && ring[i + 1] == 1) ? 1 : 0;
                    }
                    if (transitions != 1) {
                        continue;
                    }
                    const bool ok = pass == 0 ? (p2 * p4 * p6 == 0 && p4 * p6 * p8 == 0)
                                              : (p2 * p4 * p8 == 0 && p2 * p6 * p8 == 0);
                    if (ok) {
                        remove.push_back(static_cast<std::size_t>(y * mask.w + x));
                    }
                }
            }
            for (std::size_t i : remove) {
                mask.m[i] = 0;
            }
            changed = changed || !remove.empty();
        }
    }
}

// Fits the skeleton pixels into `box` shrunk by the pen, one scale per axis.
CentreLine FitSkeleton(const Mask& skeleton, const Box& box, float weight) {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (int y = 0; y < skeleton.h; ++y) {
        for (int x = 0; x < skeleton.w; ++x) {
            if (skeleton.Get(x, y) != 0) {
                minX = std::min(minX, static_cast<float>(x));
                maxX = std::max(maxX, static_cast<float>(x));
                minY = std::min(minY, static_cast<float>(y));
                maxY = std::max(maxY, static_cast<float>(y));
            }
        }
    }
    const float left = box.left + kPenX * weight, right = box.right - kPenX * weight;
    const float top = box.top + kPenY * weight, bottom = box.bottom - kPenY * weight;
    const auto map = [](float v, float lo, float hi, float toLo, float toHi) {
        if (hi - lo < 1.0f) {
            return (toLo + toHi) / 2.0f;
        }
        return toLo + (v - lo) / (hi - lo) * (toHi - toLo);
    };
    CentreLine line;
    for (int y = 0; y < skeleton.h; ++y) {
        for (int x = 0; x < skeleton.w; ++x) {
            if (skeleton.Get(x, y) != 0) {
                line.push_back({map(static_cast<float>(x), minX, maxX, left, right),
                                map(static_cast<float>(y), minY, maxY, top, bottom), weight});
            }
        }
    }
    return line;
}

// Moves each horizontal bar of the centre line onto the nearest pixel boundary and shifts
// everything between two bars proportionally, so that a bar lights two whole pixel rows.
void HintBars(CentreLine& line) {
    // A bar: at least 3 px of centre line within a band a quarter pixel high.
    std::map<int, std::vector<float>> bands; // key: y in quarter pixels
    for (const PenPoint& p : line) {
        bands[static_cast<int>(std::lround(p.y * 4.0f))].push_back(p.x);
    }
    std::vector<float> bars;
    for (auto& [key, xs] : bands) {
        std::sort(xs.begin(), xs.end());
        float runStart = xs.front(), longest = 0.0f;
        for (std::size_t i = 1; i < xs.size(); ++i) {
            if (xs[i] - xs[i - 1] > 0.5f) {
                runStart = xs[i];
            }
            longest = std::max(longest, xs[i] - runStart);
        }
        if (longest >= 3.0f) {
            const float y = static_cast<float>(key) / 4.0f;
            if (!bars.empty() && y - bars.back() < 1.0f) {
                continue; // the same bar seen in a neighbouring band
            }
            bars.push_back(y);
        }
    }
    if (bars.empty()) {
        return;
    }
    std::vector<std::pair<float, float>> anchors; // (from, to)
    float last = -100.0f;
    for (float y : bars) {
        float to = std::round(y);
        // Two bars need a dark row between them, or they merge into one at this size.
        if (to - last < 4.0f) {
            to = last + 4.0f;
        }
        anchors.emplace_back(y, to);
        last = to;
    }
    const auto warp = [&](float y) {
        if (y <= anchors.front().first) {
            return y + anchors.front().second - anchors.front().first;
        }
        if (y >= anchors.back().first) {
            return y + anchors.back().second - anchors.back().first;
        }
        for (std::size_t i = 1; i < anchors.size(); ++i) {
            const auto [a0, b0] = anchors[i - 1];
            const auto [a1, b1] = anchors[i];
            if (y <= a1) {
                return b0 + (y - a0) / (a1 - a0) * (b1 - b0);
            }
        }
        return y;
    };
    for (PenPoint& p : line) {
        p.y = warp(p.y);
    }
}

// ---------------------------------------------------------------------------------------
// The catalogue, in index order.

Box B(float left, float top, float right, float bottom) {
    return {left, top, right, bottom};
}

std::vector<Recipe> Catalogue() {
    const Box full{};
    std::vector<Recipe> r;
    const auto add = [&](Source source, char32_t code, Box box) {
        Recipe recipe;
        recipe.source = source;
        recipe.code = code;
        recipe.box = box;
        r.push_back(std::move(recipe));
    };
    const auto kana = [&](char32_t c, Box b = Box{}) { add(Source::Kana, c, b); };
    const auto latin = [&](char32_t c, Box b = Box{}) { add(Source::Latin, c, b); };
    const auto drawn = [&] { add(Source::Drawn, 0, full); };

    latin(U'V');      // 0
    kana(U'\u30AF');  // 1 ku
    kana(U'\u30CA');  // 2 na
    latin(U'\u0431'); // 3 6 with a flat top (Cyrillic be)
    drawn();          // 4 boxy slashed zero
    r.back().draw = [](CentreLine& c) {
        Line(c, 5.5f, 3.0f, 11.5f, 3.0f);
        Arc(c, 11.5f, 5.0f, 1.5f, 2.0f, 270.0f, 360.0f);
        Line(c, 13.0f, 5.0f, 13.0f, 11.5f);
        Arc(c, 11.5f, 11.5f, 1.5f, 2.0f, 0.0f, 90.0f);
        Line(c, 11.5f, 13.5f, 5.5f, 13.5f);
        Arc(c, 5.5f, 11.5f, 1.5f, 2.0f, 90.0f, 180.0f);
        Line(c, 4.0f, 11.5f, 4.0f, 5.0f);
        Arc(c, 5.5f, 5.0f, 1.5f, 2.0f, 180.0f, 270.0f);
        Line(c, 12.0f, 3.5f, 5.0f, 13.0f);
    };
    kana(U'\u30C1');                              // 5 chi
    kana(U'\u30AA');                              // 6 o
    kana(U'\u30CB', B(2.5f, 2.5f, 15.0f, 13.5f)); // 7 ni
    latin(U'S');                                  // 8
    latin(U'\u039B');                             // 9 lambda
    latin(U'H');                                  // 10
    kana(U'\u30F1');                              // 11 we
    kana(U'\u30B9');                              // 12 su
    drawn();                                      // 13 open 4
    r.back().draw = [](CentreLine& c) {
        Line(c, 4.0f, 2.5f, 3.5f, 10.0f);
        Line(c, 3.5f, 10.0f, 13.0f, 10.0f);
        Line(c, 11.0f, 2.5f, 11.0f, 14.0f);
    };
    kana(U'\u30EF');                              // 14 wa
    kana(U'\u5DF1');                              // 15 squared turn
    kana(U'\u30FC', B(1.5f, 6.5f, 15.5f, 10.5f)); // 16 long-vowel bar
    kana(U'\u30F3');                              // 17 n
    latin(U'6');                                  // 18 leaning 6
    r.back().shear = 0.12f;
    drawn(); // 19 ki
    r.back().draw = [](CentreLine& c) {
        Line(c, 4.0f, 4.5f, 12.5f, 3.8f);
        Line(c, 3.5f, 9.0f, 14.0f, 8.2f);
        Line(c, 7.0f, 2.0f, 9.5f, 14.0f);
    };
    latin(U'7');     // 20
    kana(U'\u30A2'); // 21 a
    kana(U'\u30E1'); // 22 me
    kana(U'\u30A4'); // 23 i
    latin(U'8');     // 24
    kana(U'\u30F2'); // 25 wo
    latin(U'J');     // 26
    drawn();         // 27 mirrored 9
    r.back().draw = [](CentreLine& c) {
        Arc(c, 9.0f, 5.5f, 3.8f, 3.2f, 0.0f, 360.0f);
        Line(c, 5.3f, 6.5f, 11.0f, 14.0f);
    };
    latin(U'Z');     // 28
    kana(U'\u30CE'); // 29 no
    drawn();         // 30 six-armed asterisk
    r.back().draw = [](CentreLine& c) {
        Line(c, 8.5f, 2.0f, 8.5f, 14.0f);
        Line(c, 3.5f, 8.0f, 13.5f, 8.0f);
        Line(c, 3.6f, 2.0f, 4.4f, 3.8f);
        Line(c, 13.4f, 2.0f, 12.6f, 3.8f);
        Line(c, 7.5f, 9.5f, 3.5f, 13.8f);
        Line(c, 9.5f, 9.5f, 13.5f, 13.8f);
    };
    kana(U'\u30BD');                               // 31 so
    kana(U'\u4EBA');                               // 32 person
    kana(U'\u30CE', B(1.5f, 1.0f, 15.5f, 15.0f));  // 33 second no
    kana(U'\u30A8');                               // 34 e
    kana(U'\u30B7');                               // 35 shi
    latin(U'\u03C9', B(2.5f, 3.0f, 15.0f, 15.0f)); // 36 squat W (omega)
    drawn();                                       // 37 ne
    r.back().draw = [](CentreLine& c) {
        Line(c, 8.5f, 1.8f, 8.5f, 2.4f);
        Line(c, 4.0f, 6.0f, 12.5f, 6.0f);
        Line(c, 12.5f, 6.0f, 3.5f, 12.0f);
        Line(c, 8.5f, 9.5f, 8.5f, 14.5f);
        Line(c, 11.0f, 10.5f, 13.5f, 13.0f);
    };
    kana(U'\u5927'); // 38 big
    kana(U'\u30B1'); // 39 ke
    latin(U'K');     // 40
    kana(U'\u30CF'); // 41 ha
    kana(U'\u30BB'); // 42 se
    drawn();         // 43 short i
    r.back().draw = [](CentreLine& c) {
        Line(c, 11.5f, 2.5f, 11.5f, 14.0f);
        Line(c, 11.0f, 4.0f, 4.0f, 8.5f);
    };
    kana(U'\u30D8', B(2.5f, 3.5f, 15.0f, 13.0f)); // 44 he
    latin(U'E');                                  // 45
    latin(U'U');                                  // 46
    drawn();                                      // 47 arch, heavy left leg
    r.back().draw = [](CentreLine& c) {
        Line(c, 4.5f, 14.0f, 4.5f, 7.5f, 1.25f);
        Arc(c, 8.5f, 7.5f, 4.0f, 5.0f, 180.0f, 270.0f, 1.25f);
        Arc(c, 8.5f, 7.5f, 4.0f, 5.0f, 270.0f, 360.0f, 0.8f);
        Line(c, 12.5f, 7.5f, 12.5f, 14.0f, 0.8f);
    };
    latin(U'X');     // 48
    kana(U'\u30B3'); // 49 ko
    kana(U'\u30A1'); // 50 second a
    drawn();         // 51 ya
    r.back().draw = [](CentreLine& c) {
        Line(c, 3.5f, 7.5f, 13.5f, 5.5f);
        Line(c, 13.5f, 5.5f, 11.0f, 9.0f);
        Line(c, 6.0f, 2.0f, 9.0f, 14.5f);
    };
    kana(U'\u30E8');                // 52 yo
    kana(U'\u30A6');                // 53 u
    add(Source::Serif, U'I', full); // 54 serifed I
    latin(U'L');                    // 55
    drawn();                        // 56 tree
    r.back().draw = [](CentreLine& c) {
        Line(c, 3.5f, 5.0f, 13.5f, 5.0f);
        Line(c, 8.5f, 2.0f, 8.5f, 14.5f, 1.1f);
        Line(c, 7.5f, 6.5f, 4.0f, 13.5f, 1.1f);
        Line(c, 9.5f, 6.5f, 13.0f, 13.5f, 1.1f);
    };
    kana(U'\u30AA', B(3.5f, 1.5f, 14.0f, 15.0f)); // 57 second o, its bar longer
    r.back().draw = [](CentreLine& c) {
        const float y = LongestBarY(c);
        Line(c, 4.5f, y, 13.0f, y);
    };
    kana(U'\u30D2'); // 58 hi
    latin(U'C');     // 59
    latin(U'F');     // 60
    kana(U'\u30DF'); // 61 mi
    return r;
}

} // namespace

std::vector<CentreLine> TraceGlyphs(const Fonts& fonts) {
    FtLibrary lib;
    FtFace kana(lib.lib, fonts.kana);
    FtFace latin(lib.lib, fonts.latin);
    FtFace serif(lib.lib, fonts.serif);
    std::vector<CentreLine> lines;
    for (const Recipe& recipe : Catalogue()) {
        CentreLine line;
        if (recipe.source != Source::Drawn) {
            FT_Face face = recipe.source == Source::Kana    ? kana.face
                           : recipe.source == Source::Latin ? latin.face
                                                            : serif.face;
            Mask mask = RenderCharacter(lib.lib, face, recipe.code, recipe.mirror, recipe.shear);
            Thin(mask);
            line = FitSkeleton(mask, recipe.box, recipe.weight);
        }
        if (recipe.draw) {
            recipe.draw(line);
        }
        HintBars(line);
        lines.push_back(std::move(line));
    }
    if (lines.size() != kGlyphs) {
        throw std::logic_error("the catalogue must hold 62 glyphs");
    }
    return lines;
}

} // namespace artgen
