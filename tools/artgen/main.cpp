// pluie_artgen: draws the program's artwork and writes it into a folder (see assets/README.md).
//
//   pluie_artgen [--out DIR] [--sheet FILE.png] [--report]
//                [--kana-font F] [--latin-font F] [--serif-font F]

#include "ArtGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

using namespace artgen;

// Prints the figures the artwork is held to, for tuning by eye.
void Report(const std::array<std::vector<Picture>, kSets>& sets) {
    // Gathers totals over the first kGlyphs pictures of each set, which must hold at least that
    // many, then prints averages.
    for (std::size_t s = 0; s < kSets; ++s) {
        double lit = 0, width = 0;
        int minCol = kCell, maxCol = -1;
        double sum[4][3] = {}, count[4] = {};
        for (int g = 0; g < kGlyphs; ++g) {
            const Picture& p = sets[s][static_cast<std::size_t>(g)];
            // Starting values beyond both ends, so the first lit pixel replaces them.
            int lo = kCell, hi = -1;
            for (int y = 0; y < kCell; ++y) {
                for (int x = 0; x < kCell; ++x) {
                    const Rgb8& c = p.At(x, y);
                    // Brightness is the strongest channel, so a saturated colour counts as fully
                    // bright; zero means unlit ground and is left out of every figure.
                    const int top = std::max({int{c.r}, int{c.g}, int{c.b}});
                    if (top == 0) {
                        continue;
                    }
                    ++lit;
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                    // Bands run 1-99, 100-199, 200-239 and 240-255, matching the names printed
                    // below: (30, 210, 60) has a top of 210 and counts as bright.
                    const int band = top >= 240 ? 3 : top >= 200 ? 2 : top >= 100 ? 1 : 0;
                    sum[band][0] += c.r;
                    sum[band][1] += c.g;
                    sum[band][2] += c.b;
                    ++count[band];
                }
            }
            // Both ends are included: ink from column 3 to column 12 is 10 wide.
            width += hi - lo + 1;
            minCol = std::min(minCol, lo);
            maxCol = std::max(maxCol, hi);
        }
        // Lit pixels and width are means per glyph, while the ink columns are the extremes over
        // the whole set.
        std::printf("set %zu: lit %.1f, ink columns %d-%d, mean width %.2f\n", s + 1, lit / kGlyphs,
                    minCol, maxCol, width / kGlyphs);
        const char* names[4] = {"edge", "mid", "bright", "core"};
        for (int b = 0; b < 4; ++b) {
            // Prints the band's mean colour and its part of the set's lit pixels; every lit pixel
            // falls in exactly one band.
            std::printf("  %-6s (%.0f,%.0f,%.0f) share %.2f\n", names[b], sum[b][0] / count[b],
                        sum[b][1] / count[b], sum[b][2] / count[b], count[b] / lit);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // A relative path, so the default depends on the working directory. The folder must already
    // exist, because WriteFile only opens files.
    std::string out = "assets";
    std::string sheet;
    bool report = false;
    Fonts fonts{"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // It is accepted whatever it looks like, even another option's name. With none left, the
        // program ends with status 2.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--out") {
            out = value();
        } else if (arg == "--sheet") {
            sheet = value();
        } else if (arg == "--report") {
            report = true;
        } else if (arg == "--kana-font") {
            fonts.kana = value();
        } else if (arg == "--latin-font") {
            fonts.latin = value();
        } else if (arg == "--serif-font") {
            fonts.serif = value();
        } else {
            // Any unknown argument ends up here, before any drawing starts. Status 2 marks a bad
            // command line, 1 a failure during the work.
            std::fprintf(stderr,
                         "usage: %s [--out DIR] [--sheet FILE.png] [--report] "
                         "[--kana-font F] [--latin-font F] [--serif-font F]\n",
                         argv[0]);
            return 2;
        }
    }
    try {
        // All the shared artwork is made before the first WriteFile, so an exception from these
        // calls comes before main has written anything. One thrown later leaves the files already
        // written in place.
        const auto sets = PaintGlyphSets(TraceGlyphs(fonts));
        const auto heads = PaintHeadSprites();
        const IndexedPicture key = KeyGlyph();
        const IndexedPicture door = DoorGlyph();
        for (std::size_t s = 0; s < kSets; ++s) {
            // Sets count from 0 in the code but from 1 in file names: set 0 becomes glyphs1.il and
            // head1.bmp.
            const std::string n = std::to_string(s + 1);
            WriteFile(out + "/glyphs" + n + ".il", ImageListStream(sets[s]));
            WriteFile(out + "/head" + n + ".bmp", Bmp24(heads[s]));
        }
        WriteFile(out + "/blank.bmp", BlankBmp());
        WriteFile(out + "/key.bmp", Bmp4(key, ButtonPalette()));
        WriteFile(out + "/door.bmp", Bmp4(door, ButtonPalette()));
        // icon.png is the large picture (the Linux desktop's icon too); icon-N.png are the
        // smaller sizes of the Windows icon group, each drawn for itself.
        for (const int size : IconSizes()) {
            // A size of 32 gives icon-32.png; only 256 goes without a suffix.
            const std::string name = size == 256 ? "icon" : "icon-" + std::to_string(size);
            // Every icon size is painted from the first set and its head, so a change to those
            // also changes the icons.
            WriteFile(out + "/" + name + ".png", Png(PaintIcon(size, sets[0], heads[0])));
        }
        // The sheet's path is used as given, not placed under the output folder. It is enlarged 4
        // times.
        if (!sheet.empty()) {
            WriteFile(sheet, Png(ContactSheet(sets, heads, key, door, 4)));
        }
        // Runs last, so the figures appear only once every file has been written.
        if (report) {
            Report(sets);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pluie_artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
