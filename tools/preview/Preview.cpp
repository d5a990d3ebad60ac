// pluie-preview: draws a number of rain ticks with the embedded artwork onto an in-memory
// surface and writes it as a PNG file. A developer tool, not part of the program.

#include "assets/Assets.h"
#include "rain/Renderer.h"
#include "ui/Graphics.h"

#include "tools/png/PngEncoder.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// These defaults are repeated as text in Usage, so a change here needs the same change there.
struct Options {
    long Ticks = 4000;
    int Width = 1024;
    int Height = 768;
    std::int32_t Columns = 51;
    std::int32_t Rows = 45;
    std::uint32_t Start = 12345;
    std::string Out = "preview.png";
};

constexpr const char* Usage =
    "usage: pluie-preview [--ticks N] [--size WxH] [--grid COLUMNSxROWS] [--start VALUE]\n"
    "                     [--out FILE.png]\n"
    "Draws N rain ticks (no busy-wait) with the generator started from VALUE onto a black\n"
    "W x H surface and writes it as a PNG file.\n"
    "Defaults: --ticks 4000 --size 1024x768 --grid 51x45 --start 12345 --out preview.png\n";

// Reads the whole text as one number within lowest to highest, both included. from_chars skips no
// leading space and takes no plus sign, and stopping before the end counts as failure: "12a" gives
// 12 with one character unread, so the result is empty. A number too big for T comes back as an
// error, not wrapped.
template <class T> std::optional<T> Number(std::string_view text, T lowest, T highest) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        return std::nullopt;
    }
    return value;
}

// Splits at the first 'x' and holds both halves to the same range. "1024x768" gives 1024 and 768,
// while "10x20x30" fails because its second half is "20x30". The outputs are written only once
// both halves are good.
template <class T> bool Pair(std::string_view text, T lowest, T highest, T& first, T& second) {
    const auto cross = text.find('x');
    if (cross == std::string_view::npos) {
        return false;
    }
    const auto a = Number<T>(text.substr(0, cross), lowest, highest);
    const auto b = Number<T>(text.substr(cross + 1), lowest, highest);
    if (!a || !b) {
        return false;
    }
    first = *a;
    second = *b;
    return true;
}

// Returns the options, or nothing after printing why the arguments are not understood.
std::optional<Options> Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        // Help is looked for before the value check because it takes no value. It ends the process
        // at once, leaving later arguments unread.
        if (name == "--help" || name == "-h") {
            std::cout << Usage;
            std::exit(0);
        }
        if (i + 1 == argc) {
            std::cerr << "pluie-preview: " << name << " needs a value\n" << Usage;
            return std::nullopt;
        }
        // Advancing i here makes the loop step over the value, so a value that looks like an
        // option is still taken as a value.
        const std::string_view value = argv[++i];
        bool ok = true;
        if (name == "--ticks") {
            const auto ticks = Number<long>(value, 0, 100000000);
            ok = ticks.has_value();
            // The 0 is only a filler for a failed parse: ok is then false and the options are
            // dropped below.
            o.Ticks = ticks.value_or(0);
        } else if (name == "--size") {
            // The lower bound is 1 because EncodePng refuses an empty picture. At the upper bound
            // the RGB buffer takes 16384 x 16384 x 3 = 805,306,368 bytes.
            ok = Pair<int>(value, 1, 16384, o.Width, o.Height);
        } else if (name == "--grid") {
            ok = Pair<std::int32_t>(value, 0, 10000, o.Columns, o.Rows);
        } else if (name == "--start") {
            const auto start = Number<std::uint32_t>(value, 0, 0xFFFFFFFFu);
            ok = start.has_value();
            o.Start = start.value_or(0);
        } else if (name == "--out") {
            o.Out = value;
        } else {
            std::cerr << "pluie-preview: unknown option " << name << "\n" << Usage;
            return std::nullopt;
        }
        if (!ok) {
            std::cerr << "pluie-preview: bad value for " << name << ": " << value << "\n";
            return std::nullopt;
        }
    }
    return o;
}

// The surface as a PNG file; false when the file cannot be written.
bool WritePng(const std::string& path, const ui::TBitmap& image) {
    // Each pixel is unpacked into red, green and blue bytes in that order, without padding, which
    // is the layout EncodePng expects for Channels::Rgb. Its size check relies on exactly three
    // bytes per pixel.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()) *
                3);
    for (const ui::TPixel p : image.Pixels()) {
        rgb.push_back(ui::RedOf(p));
        rgb.push_back(ui::GreenOf(p));
        rgb.push_back(ui::BlueOf(p));
    }
    const std::vector<std::uint8_t> png =
        pngenc::EncodePng(image.Width(), image.Height(), pngenc::Channels::Rgb, rgb);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A failed open needs no test of its own: it puts the stream in a failed state that write does
    // not clear, so the result here is false.
    return static_cast<bool>(file);
}

} // namespace

// Returns 2 for arguments that are not understood, 1 when drawing, encoding or writing fails, and
// 0 otherwise.
int main(int argc, char** argv) {
    const std::optional<Options> options = Parse(argc, argv);
    if (!options) {
        return 2;
    }
    try {
        rain::LayerArt art({assets::GlyphSet, assets::HeadSprite, assets::BlankCell()});

        ui::TBitmap surface(options->Width, options->Height, ui::clBlack);
        ui::TCanvas canvas(surface);
        // The state and the generator live outside the loop, so each tick carries on from the one
        // before it.
        rain::RainState state;
        state.ColumnCount = options->Columns;
        state.RowCount = options->Rows;
        rain::Lcg gen(options->Start);
        // With --ticks 0 the loop is skipped and the untouched black surface is written.
        for (long tick = 0; tick < options->Ticks; ++tick) {
            rain::DrawTick(canvas, art.Layers, art.Blank, state, gen);
        }

        if (!WritePng(options->Out, surface)) {
            std::cerr << "pluie-preview: cannot write " << options->Out << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        // An encoding failure arrives here as an exception, whereas WritePng's false result stands
        // for trouble with the file.
        std::cerr << "pluie-preview: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
