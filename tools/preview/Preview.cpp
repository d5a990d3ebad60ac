// pluie-preview: draws a number of rain ticks with the embedded artwork onto an in-memory
// surface and writes it as a PNG file. A developer tool, not part of the program.

#include "assets/Assets.h"
#include "rain/Renderer.h"
#include "ui/Exceptions.h"
#include "ui/Graphics.h"

#include <png.h>

#include <array>
#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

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

template <class T> std::optional<T> Number(std::string_view text, T lowest, T highest) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        return std::nullopt;
    }
    return value;
}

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
        if (name == "--help" || name == "-h") {
            std::cout << Usage;
            std::exit(0);
        }
        if (i + 1 == argc) {
            std::cerr << "pluie-preview: " << name << " needs a value\n" << Usage;
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        bool ok = true;
        if (name == "--ticks") {
            const auto ticks = Number<long>(value, 0, 100000000);
            ok = ticks.has_value();
            o.Ticks = ticks.value_or(0);
        } else if (name == "--size") {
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

class PngWriteStruct {
public:
    PngWriteStruct()
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)),
          info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
    ~PngWriteStruct() { png_destroy_write_struct(&png_, &info_); }
    PngWriteStruct(const PngWriteStruct&) = delete;
    PngWriteStruct& operator=(const PngWriteStruct&) = delete;

    bool Valid() const { return png_ != nullptr && info_ != nullptr; }
    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

// libpng reports its errors by a long jump back to the setjmp here, so nothing between the two
// may own anything: the row buffer comes from the caller.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, const ui::TBitmap& image,
               png_bytep row) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
                 static_cast<png_uint_32>(image.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.Height(); ++y) {
        const ui::TPixel* pixels = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            png_bytep out = row + 3 * x;
            out[0] = ui::RedOf(pixels[x]);
            out[1] = ui::GreenOf(pixels[x]);
            out[2] = ui::BlueOf(pixels[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

bool WritePng(const std::string& path, const ui::TBitmap& image) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               &std::fclose);
    if (!file) {
        return false;
    }
    PngWriteStruct png;
    if (!png.Valid()) {
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(image.Width()) * 3);
    return WriteRows(png.Png(), png.Info(), file.get(), image, row.data());
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = Parse(argc, argv);
    if (!options) {
        return 2;
    }
    try {
        std::array<ui::TImageList, 3> glyphs;
        std::array<ui::TPicture, 3> scratch;
        std::array<ui::TPicture, 3> heads;
        ui::TPicture blank;
        for (int layer = 1; layer <= 3; ++layer) {
            const auto i = static_cast<std::size_t>(layer - 1);
            glyphs[i].ReadStream(assets::GlyphSet(layer));
            heads[i].LoadFromBmp(assets::HeadSprite(layer));
        }
        blank.LoadFromBmp(assets::BlankCell());
        const std::array<rain::RainLayer, 3> layers{{{glyphs[0], scratch[0], heads[0]},
                                                     {glyphs[1], scratch[1], heads[1]},
                                                     {glyphs[2], scratch[2], heads[2]}}};

        ui::TBitmap surface(options->Width, options->Height, ui::clBlack);
        ui::TCanvas canvas(surface);
        rain::RainState state;
        state.ColumnCount = options->Columns;
        state.RowCount = options->Rows;
        rain::Lcg gen(options->Start);
        for (long tick = 0; tick < options->Ticks; ++tick) {
            rain::DrawTick(canvas, layers, blank, state, gen);
        }

        if (!WritePng(options->Out, surface)) {
            std::cerr << "pluie-preview: cannot write " << options->Out << "\n";
            return 1;
        }
    } catch (const ui::Exception& e) {
        std::cerr << "pluie-preview: " << e.Message() << "\n";
        return 1;
    }
    return 0;
}
