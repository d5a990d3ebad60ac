// Painting the glyph sets from the centre lines.
//
// For each set the centre line is squeezed about the cell's centre column, stroked with an
// elliptic pen of the set's width on an 8x finer grid, softened a little and averaged down to
// 17 x 17 brightness values. The brightness is then calibrated over the whole set (how far the
// faint fringe reaches, and the mean of each brightness band) and tinted with the set's
// colours: each band has its own average colour, the dark ones leaning olive.

#include "ArtGen.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace artgen {

namespace {

constexpr int kFine = 8; // fine samples per pixel
constexpr int kFineSize = kCell * kFine;
constexpr float kCentre = 8.5f; // middle of column 8, the axis the sets are squeezed about

struct SetStyle {
    float squeeze;  // horizontal scale about the centre column
    float penX;     // pen half-width in pixels
    float penY;     // pen half-height in pixels
    double litMean; // lit pixels per glyph
    // Average colours of the brightness bands: edge, mid-tone, bright, core.
    std::array<std::array<double, 3>, 4> bands;
    int topChannel; // the channel that is brightest in this tint: 0 red, 1 green
    bool whiteTop;  // the brightest pixels go to pure white
};

const std::array<SetStyle, kSets> kStyles = {{
    {1.0f,
     2.0f,
     1.5f,
     156.0,
     {{{35, 39, 28}, {142, 156, 119}, {221, 233, 193}, {240, 250, 212}}},
     1,
     true},
    {0.62f,
     1.5f,
     1.5f,
     109.0,
     {{{37, 35, 21}, {155, 137, 91}, {228, 194, 140}, {247, 205, 153}}},
     0,
     false},
    {0.3f,
     1.0f,
     1.5f,
     65.0,
     {{{36, 26, 20}, {154, 103, 92}, {227, 146, 140}, {247, 154, 153}}},
     0,
     false},
}};

// The brightness bands, by brightest channel: [low, high] inclusive.
constexpr int kBandLow[4] = {1, 100, 200, 240};
constexpr int kBandHigh[4] = {99, 199, 239, 255};

int BandOf(double t) {
    for (int b = 3; b >= 0; --b) {
        if (t >= kBandLow[b]) {
            return b;
        }
    }
    return -1;
}

// Pen profile: full brightness on the centre line, a little darker towards the stroke's
// edge, so that the solid middle of a stroke is not one flat value.
constexpr float kEdgeDarkening = 0.1f;
constexpr float kSoftness = 0.42f; // Gaussian blur, in pixels
constexpr float kGain = 1.12f;

Field StrokeFine(const CentreLine& line, const SetStyle& style) {
    Field fine(kFineSize, kFineSize);
    for (const PenPoint& p : line) {
        const float cx = (kCentre + (p.x - kCentre) * style.squeeze) * kFine;
        const float cy = p.y * kFine;
        const float rx = style.penX * p.weight * kFine;
        const float ry = style.penY * p.weight * kFine;
        const int x0 = std::max(0, static_cast<int>(std::floor(cx - rx)));
        const int x1 = std::min(kFineSize - 1, static_cast<int>(std::ceil(cx + rx)));
        const int y0 = std::max(0, static_cast<int>(std::floor(cy - ry)));
        const int y1 = std::min(kFineSize - 1, static_cast<int>(std::ceil(cy + ry)));
        for (int y = y0; y <= y1; ++y) {
            const float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
            for (int x = x0; x <= x1; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f - cx) / rx;
                const float d2 = dx * dx + dy * dy;
                if (d2 <= 1.0f) {
                    float& v = fine.At(x, y);
                    v = std::max(v, 1.0f - kEdgeDarkening * d2);
                }
            }
        }
    }
    return fine;
}

void Blur(Field& f, float sigma) {
    const int radius = static_cast<int>(std::ceil(sigma * 3.0f));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        const float k = std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma));
        kernel[static_cast<std::size_t>(i + radius)] = k;
        sum += k;
    }
    for (float& k : kernel) {
        k /= sum;
    }
    Field tmp(f.w, f.h);
    for (int y = 0; y < f.h; ++y) {
        for (int x = 0; x < f.w; ++x) {
            float acc = 0.0f;
            for (int i = -radius; i <= radius; ++i) {
                const int xx = x + i;
                if (xx >= 0 && xx < f.w) {
                    acc += f.At(xx, y) * kernel[static_cast<std::size_t>(i + radius)];
                }
            }
            tmp.At(x, y) = acc;
        }
    }
    for (int y = 0; y < f.h; ++y) {
        for (int x = 0; x < f.w; ++x) {
            float acc = 0.0f;
            for (int i = -radius; i <= radius; ++i) {
                const int yy = y + i;
                if (yy >= 0 && yy < f.h) {
                    acc += tmp.At(x, yy) * kernel[static_cast<std::size_t>(i + radius)];
                }
            }
            f.At(x, y) = acc;
        }
    }
}

// Brightness 0..255 (not yet rounded) of one glyph of one set.
Field Brightness(const CentreLine& line, const SetStyle& style) {
    Field fine = StrokeFine(line, style);
    Blur(fine, kSoftness * kFine);
    Field cell(kCell, kCell);
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            float acc = 0.0f;
            for (int j = 0; j < kFine; ++j) {
                for (int i = 0; i < kFine; ++i) {
                    acc += fine.At(x * kFine + i, y * kFine + j);
                }
            }
            cell.At(x, y) = 255.0f * std::min(1.0f, kGain * acc / (kFine * kFine));
        }
    }
    return cell;
}

// Finds x in [lo, hi] with f(x) = target for a monotone f.
double Solve(const std::function<double(double)>& f, double target, double lo, double hi) {
    const bool rising = f(hi) > f(lo);
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        if ((f(mid) < target) == rising) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return (lo + hi) / 2.0;
}

// Calibrates the brightness of a whole set in place and returns the tinted cells.
std::vector<Picture> Calibrate(std::vector<Field>& glyphs, const SetStyle& style) {
    std::vector<float*> all;
    for (Field& g : glyphs) {
        for (float& v : g.v) {
            if (v > 0.0f) {
                all.push_back(&v);
            }
        }
    }
    // 1. The faint fringe: keep the brightest litMean x 62 pixels, drop the rest.
    std::vector<float> sorted;
    for (float* v : all) {
        sorted.push_back(*v);
    }
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const auto keep = static_cast<std::size_t>(style.litMean * kGlyphs);
    const float cutoff = keep < sorted.size() ? sorted[keep] : 0.0f;
    std::vector<float*> lit;
    for (float* v : all) {
        if (*v > cutoff) {
            lit.push_back(v);
        } else {
            *v = 0.0f;
        }
    }
    // The remaining faint values start at the cutoff; spread them over the edge band.
    for (float* v : lit) {
        if (*v < 100.0f) {
            *v = 1.0f + (*v - cutoff) / (100.0f - cutoff) * 98.0f;
        }
    }

    // 2. Each band's mean brightness: a power curve within the band moves its mean without
    // moving any pixel to another band.
    const auto top = static_cast<std::size_t>(style.topChannel);
    double meanTargets[4];
    for (std::size_t band = 0; band < 4; ++band) {
        meanTargets[band] = style.bands[band][top];
    }
    for (int band = 0; band < 4; ++band) {
        std::vector<float*> members;
        for (float* v : lit) {
            if (BandOf(std::round(*v)) == band) {
                members.push_back(v);
            }
        }
        if (members.empty()) {
            continue;
        }
        const double low = kBandLow[band], high = kBandHigh[band] + 0.49;
        const auto mapped = [&](double gamma, double v) {
            const double u = std::clamp((v - low) / (high - low), 0.0, 1.0);
            return low + std::pow(u, gamma) * (high - low);
        };
        const auto meanFor = [&](double gamma) {
            double sum = 0.0;
            for (float* v : members) {
                sum += std::round(mapped(gamma, *v));
            }
            return sum / static_cast<double>(members.size());
        };
        const double gamma = Solve(meanFor, meanTargets[band], 0.02, 30.0);
        for (float* v : members) {
            *v = static_cast<float>(std::round(mapped(gamma, *v)));
        }
    }

    // 3. Tint: the brightest channel is the brightness, the two others follow the band
    // colours' ratios, blended between the bands' mean brightness.
    struct Anchor {
        double t;
        std::array<double, 3> ratio;
    };
    std::vector<Anchor> anchors;
    for (int b = 0; b < 4; ++b) {
        std::array<double, 3> ratio{};
        for (int c = 0; c < 3; ++c) {
            const auto& colour = style.bands[static_cast<std::size_t>(b)];
            ratio[static_cast<std::size_t>(c)] = colour[static_cast<std::size_t>(c)] / colour[top];
        }
        anchors.push_back({meanTargets[b], ratio});
    }
    if (style.whiteTop) {
        anchors.push_back({255.0, {1.0, 1.0, 1.0}});
    }
    const auto ratioAt = [&](double t) {
        if (t <= anchors.front().t) {
            return anchors.front().ratio;
        }
        for (std::size_t i = 1; i < anchors.size(); ++i) {
            if (t <= anchors[i].t) {
                const double f = (t - anchors[i - 1].t) / (anchors[i].t - anchors[i - 1].t);
                std::array<double, 3> r{};
                for (std::size_t c = 0; c < 3; ++c) {
                    r[c] = anchors[i - 1].ratio[c] +
                           f * (anchors[i].ratio[c] - anchors[i - 1].ratio[c]);
                }
                return r;
            }
        }
        return anchors.back().ratio;
    };

    // Unrounded colours, then per band and channel a correction of the distance below the
    // brightest channel, so that the band's average colour comes out as wanted.
    struct Lit {
        std::size_t glyph, pixel;
        double t;
        std::array<double, 3> c;
    };
    std::vector<Lit> pixels;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        for (std::size_t i = 0; i < glyphs[g].v.size(); ++i) {
            const double t = glyphs[g].v[i];
            if (t >= 1.0) {
                const auto r = ratioAt(t);
                pixels.push_back({g, i, t, {t * r[0], t * r[1], t * r[2]}});
            }
        }
    }
    for (int band = 0; band < 4; ++band) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (c == top) {
                continue;
            }
            double sumT = 0.0, sumGap = 0.0;
            std::size_t n = 0;
            for (const Lit& p : pixels) {
                if (BandOf(p.t) == band) {
                    sumT += p.t;
                    sumGap += p.t - p.c[c];
                    ++n;
                }
            }
            if (n == 0 || sumGap <= 0.0) {
                continue;
            }
            const double target = style.bands[static_cast<std::size_t>(band)][c];
            const double k =
                (sumT / static_cast<double>(n) - target) / (sumGap / static_cast<double>(n));
            for (Lit& p : pixels) {
                if (BandOf(p.t) == band) {
                    p.c[c] = p.t - (p.t - p.c[c]) * k;
                }
            }
        }
    }

    std::vector<Picture> cells(glyphs.size(), Picture(kCell, kCell));
    for (const Lit& p : pixels) {
        const auto channel = [&](std::size_t c) {
            return static_cast<std::uint8_t>(std::clamp(std::lround(p.c[c]), 0L, std::lround(p.t)));
        };
        Rgb8 colour{channel(0), channel(1), channel(2)};
        cells[p.glyph].px[p.pixel] = colour;
    }
    return cells;
}

} // namespace

std::array<std::vector<Picture>, kSets> PaintGlyphSets(const std::vector<CentreLine>& lines) {
    std::array<std::vector<Picture>, kSets> sets;
    for (std::size_t s = 0; s < kSets; ++s) {
        std::vector<Field> glyphs;
        for (const CentreLine& line : lines) {
            glyphs.push_back(Brightness(line, kStyles[s]));
        }
        sets[s] = Calibrate(glyphs, kStyles[s]);
        sets[s].emplace_back(kCell, kCell); // the blank image 62
    }
    return sets;
}

} // namespace artgen
