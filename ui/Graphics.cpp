// Bitmaps, pictures, image lists and the canvas copy.
//
// Map of the file:
//  - rectangles and the canvas (clipped opaque copies, row by row);
//  - TBitmap: sizing and the BMP reader;
//  - TImageList: the image-list stream reader (a header, a 32-bit colour sheet and a 1-bit
//    mask sheet, each with its own BMP headers) and GetBitmap.
// Both readers parse into local storage and only swap it in once everything has been
// checked, so a malformed input leaves the object exactly as it was.

#include "ui/Graphics.h"

#include "ui/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ui {

namespace {

const char* const kInvalidBitmap = "Image de bitmap non valide";
const char* const kImageListReadError = "Erreur à la lecture des données ImageList dans le flux";

// Little-endian readers over a span whose bounds the caller has already checked.
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d[at + 2]) << 16) |
           (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::int32_t I32(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::int32_t>(U32(d, at));
}

// The rectangle of the target that a width x height block placed at (x, y) covers. Computed
// in 64 bits so that positions near the int limits cannot overflow.
TRect ClipToTarget(long long x, long long y, long long width, long long height, int targetWidth,
                   int targetHeight) {
    const long long left = std::max(x, 0LL);
    const long long top = std::max(y, 0LL);
    const long long right = std::min(x + width, static_cast<long long>(targetWidth));
    const long long bottom = std::min(y + height, static_cast<long long>(targetHeight));
    if (right <= left || bottom <= top) {
        return {};
    }
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
            static_cast<int>(bottom)};
}

// Bytes per stored row of a BMP: rows are padded to a multiple of 4 bytes.
std::uint64_t BmpStride(std::uint64_t width, unsigned bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The largest picture the reader accepts; well above anything the program holds, and small
// enough that the pixel count fits in memory and in int arithmetic.
constexpr std::int64_t kMaxBmpSide = 16384;
constexpr std::int64_t kMaxBmpPixels = 1 << 26;

// Width of the artwork's cells, which Draw copies with a fixed-size row copy.
constexpr int kCellWidth = 17;

// Copies one row of a cell unless it holds those pixels already; says whether it changed.
// A loop of a fixed count that the compiler unrolls into a few wide compares, and a copy of a
// fixed size that it inlines: a library call per row (memcmp, then memcpy) cost the rain more
// than the work itself, at thousands of rows a tick.
bool CopyCellRow(TPixel* to, const TPixel* from) {
    TPixel differs = 0;
    for (int i = 0; i < kCellWidth; ++i) {
        differs |= to[i] ^ from[i];
    }
    if (differs == 0) {
        return false;
    }
    std::memcpy(to, from, kCellWidth * sizeof(TPixel));
    return true;
}

} // namespace

TRect Intersect(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty()) {
        return {};
    }
    return r;
}

TRect Union(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// ---------------------------------------------------------------------------------------
// TCanvas

void TCanvas::Draw(int x, int y, const TBitmap* graphic) {
    if (graphic == nullptr || graphic->Empty()) {
        return;
    }
    if (observer_ != nullptr) {
        observer_->BeforeDraw();
    }
    const TRect area =
        ClipToTarget(x, y, graphic->Width(), graphic->Height(), target_.Width(), target_.Height());
    if (area.IsEmpty()) {
        return;
    }
    // Each row is compared before it is copied: most of the rain's blank cells land on pixels
    // that are black already, and pixels that did not change need not be pushed to the screen.
    const int sourceLeft = area.Left - x;
    int firstChanged = area.Bottom;
    int lastChanged = area.Top - 1;
    if (graphic != &target_ && area.Width() == kCellWidth) {
        // The rain draws hundreds of whole 17-pixel cells a tick. Each row of a cell lies in
        // another page of a large surface, seldom in the cache: asking for all of them first
        // lets the memory fetch them together instead of one after the other (measured: about
        // a tenth less CPU for the rain at 96 x 70).
        for (int row = area.Top; row < area.Bottom; ++row) {
            const TPixel* line = target_.ScanLine(row) + area.Left;
            __builtin_prefetch(line);
            __builtin_prefetch(line + kCellWidth - 1);
        }
        for (int row = area.Top; row < area.Bottom; ++row) {
            if (CopyCellRow(target_.ScanLine(row) + area.Left,
                            graphic->ScanLine(row - y) + sourceLeft)) {
                firstChanged = std::min(firstChanged, row);
                lastChanged = row;
            }
        }
    } else {
        const auto rowBytes = static_cast<std::size_t>(area.Width()) * sizeof(TPixel);
        for (int row = area.Top; row < area.Bottom; ++row) {
            TPixel* to = target_.ScanLine(row) + area.Left;
            const TPixel* from = graphic->ScanLine(row - y) + sourceLeft;
            if (std::memcmp(to, from, rowBytes) != 0) {
                // memmove: a bitmap may be drawn onto its own canvas.
                std::memmove(to, from, rowBytes);
                firstChanged = std::min(firstChanged, row);
                lastChanged = row;
            }
        }
    }
    if (observer_ != nullptr && lastChanged >= firstChanged) {
        observer_->Changed({area.Left, firstChanged, area.Right, lastChanged + 1});
    }
}

void TCanvas::FillRect(const TRect& r, TPixel colour) {
    // Before the clipping, as in Draw: a window's surface only gets its size there.
    if (observer_ != nullptr) {
        observer_->BeforeDraw();
    }
    const TRect area = Intersect(r, {0, 0, target_.Width(), target_.Height()});
    if (area.IsEmpty()) {
        return;
    }
    int firstChanged = area.Bottom;
    int lastChanged = area.Top - 1;
    for (int row = area.Top; row < area.Bottom; ++row) {
        TPixel* line = target_.ScanLine(row);
        TPixel* const end = line + area.Right;
        TPixel* const differs =
            std::find_if(line + area.Left, end, [colour](TPixel p) { return p != colour; });
        if (differs != end) {
            std::fill(differs, end, colour);
            firstChanged = std::min(firstChanged, row);
            lastChanged = row;
        }
    }
    if (observer_ != nullptr && lastChanged >= firstChanged) {
        observer_->Changed({area.Left, firstChanged, area.Right, lastChanged + 1});
    }
}

void TCanvas::BeforeBusyWait() {
    if (observer_ != nullptr) {
        observer_->BeforeBusyWait();
    }
}

// ---------------------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap(int width, int height, TPixel fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), own_(Count(), fill),
      data_(own_.data()) {}

void TBitmap::Own(std::vector<TPixel> pixels, int w, int h) {
    own_ = std::move(pixels);
    shared_.reset();
    data_ = own_.data();
    width_ = w;
    height_ = h;
}

void TBitmap::SetSize(int w, int h, std::shared_ptr<TPixel[]> memory) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (memory == nullptr || w == 0 || h == 0) {
        Own({}, 0, 0);
        SetSize(w, h);
        return;
    }
    own_ = {};
    shared_ = std::move(memory);
    data_ = shared_.get();
    width_ = w;
    height_ = h;
}

void TBitmap::SetSize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width_ && h == height_) {
        return;
    }
    std::vector<TPixel> resized(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), clBlack);
    const int keepWidth = std::min(w, width_);
    const int keepHeight = std::min(h, height_);
    for (int row = 0; row < keepHeight; ++row) {
        std::copy_n(data_ + static_cast<std::ptrdiff_t>(row) * width_, keepWidth,
                    resized.begin() + static_cast<std::ptrdiff_t>(row) * w);
    }
    Own(std::move(resized), w, h);
}

TCanvas& TBitmap::Canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>(*this);
    }
    return *canvas_;
}

void TBitmap::LoadFromBmp(std::span<const std::uint8_t> data) {
    constexpr std::size_t kFileHeader = 14;
    constexpr std::size_t kInfoHeader = 40;
    const auto fail = [] { throw EInvalidGraphic(kInvalidBitmap); };

    if (data.size() < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') {
        fail();
    }
    const std::uint32_t fileSize = U32(data, 2);
    const std::uint32_t pixelOffset = U32(data, 10);
    const std::uint32_t infoSize = U32(data, 14);
    // A size field of 0 is common in files written by careless tools; a larger size than the
    // data means the file was cut short.
    if (fileSize > data.size() || infoSize < kInfoHeader || infoSize > data.size() - kFileHeader) {
        fail();
    }
    const std::int64_t width = I32(data, 18);
    const std::int64_t rawHeight = I32(data, 22);
    const std::uint16_t planes = U16(data, 26);
    const std::uint16_t bits = U16(data, 28);
    const std::uint32_t compression = U32(data, 30);
    const std::uint32_t imageSize = U32(data, 34);
    const std::uint32_t coloursUsed = U32(data, 46);

    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kMaxBmpSide || height > kMaxBmpSide ||
        width * height > kMaxBmpPixels || planes != 1 || compression != 0) {
        fail();
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        fail();
    }

    // Colour table: right after the information header, 4 bytes (blue, green, red, unused)
    // per entry; only pictures of 8 bits or fewer index into it.
    std::vector<TPixel> palette;
    const std::size_t tableAt = kFileHeader + infoSize;
    if (bits <= 8) {
        const std::uint32_t maxEntries = 1u << bits;
        const std::uint32_t entries = coloursUsed == 0 ? maxEntries : coloursUsed;
        if (entries > maxEntries || tableAt + std::size_t{entries} * 4 > data.size() ||
            tableAt + std::size_t{entries} * 4 > pixelOffset) {
            fail();
        }
        palette.reserve(entries);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::size_t at = tableAt + std::size_t{i} * 4;
            palette.push_back(Rgb(data[at + 2], data[at + 1], data[at]));
        }
    }

    const std::uint64_t stride = BmpStride(static_cast<std::uint64_t>(width), bits);
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(height);
    if (pixelOffset < tableAt || pixelOffset > data.size() || needed > data.size() - pixelOffset ||
        (imageSize != 0 && imageSize < needed)) {
        fail();
    }

    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    std::vector<TPixel> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row) {
        const int stored = topDown ? row : h - 1 - row;
        const std::uint8_t* src =
            data.data() + pixelOffset + stride * static_cast<unsigned>(stored);
        TPixel* dst = pixels.data() + static_cast<std::ptrdiff_t>(row) * w;
        for (int col = 0; col < w; ++col) {
            switch (bits) {
            case 32:
                // The fourth byte carries no meaning here: every pixel is opaque.
                dst[col] = Rgb(src[col * 4 + 2], src[col * 4 + 1], src[col * 4]);
                break;
            case 24:
                dst[col] = Rgb(src[col * 3 + 2], src[col * 3 + 1], src[col * 3]);
                break;
            default: {
                const int bitIndex = col * bits;
                const int shift = 8 - bits - bitIndex % 8;
                const unsigned index = (src[bitIndex / 8] >> shift) & ((1u << bits) - 1);
                if (index >= palette.size()) {
                    fail();
                }
                dst[col] = palette[index];
                break;
            }
            }
        }
    }

    Own(std::move(pixels), w, h);
}

// ---------------------------------------------------------------------------------------
// TPicture

TBitmap& TPicture::Bitmap() {
    if (!bitmap_) {
        bitmap_ = std::make_unique<TBitmap>();
    }
    return *bitmap_;
}

void TPicture::LoadFromBmp(std::span<const std::uint8_t> data) {
    if (bitmap_) {
        // Loading into the existing object keeps references to it (and its canvas) valid.
        bitmap_->LoadFromBmp(data);
        return;
    }
    auto loaded = std::make_unique<TBitmap>();
    loaded->LoadFromBmp(data);
    bitmap_ = std::move(loaded);
}

// ---------------------------------------------------------------------------------------
// TImageList

namespace {

// Layout of the image-list stream. All numbers are little-endian.
//   0  "IL", version 0x0101, image count, capacity, grow step, cell width, cell height
//  14  background colour (red, green, blue, 0; or all 0xFF for none), flags, 4 overlay slots
//  28  colour sheet: BMP file header (size field 54), information header, 32-bit pixels
//      then the mask sheet: BMP file header (size field 62), information header,
//      two-entry colour table, 1-bit pixels (1 = background)
//      then a zero trailer.
// The sheets hold the cells four across, as many rows as the capacity needs, bottom row
// first.
constexpr std::uint16_t kImageListVersion = 0x0101;
constexpr int kSheetColumns = 4;
constexpr std::size_t kHeaderSize = 28;
constexpr std::size_t kTrailerSize = 22;
constexpr std::uint16_t kFlagMasked = 0x0001;

// Checks one embedded BMP header pair at `at`; returns the offset just past its pixels.
std::size_t CheckSheetHeader(std::span<const std::uint8_t> d, std::size_t at,
                             std::uint32_t headerSize, std::uint16_t bits, int width, int height,
                             std::size_t pixelBytes) {
    const auto fail = [] { throw EReadError(kImageListReadError); };
    if (d.size() < at + headerSize || d[at] != 'B' || d[at + 1] != 'M' ||
        U32(d, at + 2) != headerSize || U32(d, at + 10) != headerSize || U32(d, at + 14) != 40 ||
        I32(d, at + 18) != width || I32(d, at + 22) != height || U16(d, at + 26) != 1 ||
        U16(d, at + 28) != bits || U32(d, at + 30) != 0 || U32(d, at + 34) != pixelBytes) {
        fail();
    }
    return at + headerSize + pixelBytes;
}

} // namespace

void TImageList::ReadStream(std::span<const std::uint8_t> data) {
    const auto fail = [] { throw EReadError(kImageListReadError); };
    if (data.size() < kHeaderSize || data[0] != 'I' || data[1] != 'L' ||
        U16(data, 2) != kImageListVersion) {
        fail();
    }
    const int count = U16(data, 4);
    const int capacity = U16(data, 6);
    const int cellWidth = U16(data, 10);
    const int cellHeight = U16(data, 12);
    const std::uint32_t background = U32(data, 14);
    const std::uint16_t flags = U16(data, 18);
    if (count > capacity || capacity == 0 || cellWidth != width_ || cellHeight != height_ ||
        width_ <= 0 || height_ <= 0) {
        fail();
    }
    // A colour reference is red, green, blue and a zero byte; all ones means "no colour".
    TPixel bk = clBlack;
    if (background != 0xFFFFFFFFu) {
        if ((background >> 24) != 0) {
            fail();
        }
        bk = Rgb(static_cast<std::uint8_t>(background), static_cast<std::uint8_t>(background >> 8),
                 static_cast<std::uint8_t>(background >> 16));
    }

    const int sheetRows = (capacity + kSheetColumns - 1) / kSheetColumns;
    const int sheetWidth = kSheetColumns * cellWidth;
    const int sheetHeight = sheetRows * cellHeight;
    const std::size_t colourStride = static_cast<std::size_t>(sheetWidth) * 4;
    const auto maskStride =
        static_cast<std::size_t>(BmpStride(static_cast<unsigned>(sheetWidth), 1));
    const std::size_t colourBytes = colourStride * static_cast<std::size_t>(sheetHeight);
    const std::size_t maskBytes = maskStride * static_cast<std::size_t>(sheetHeight);

    const std::size_t colourAt = kHeaderSize;
    const std::size_t maskAt =
        CheckSheetHeader(data, colourAt, 54, 32, sheetWidth, sheetHeight, colourBytes);
    if (data.size() < maskAt) {
        fail();
    }
    const std::size_t end =
        CheckSheetHeader(data, maskAt, 62, 1, sheetWidth, sheetHeight, maskBytes);
    if (data.size() != end + kTrailerSize) {
        fail();
    }

    const bool masked = (flags & kFlagMasked) != 0;
    const std::uint8_t* colour = data.data() + colourAt + 54;
    const std::uint8_t* mask = data.data() + maskAt + 62;
    std::vector<std::vector<TPixel>> images(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& cell = images[static_cast<std::size_t>(i)];
        cell.resize(static_cast<std::size_t>(cellWidth) * static_cast<std::size_t>(cellHeight));
        const int left = (i % kSheetColumns) * cellWidth;
        const int top = (i / kSheetColumns) * cellHeight;
        for (int y = 0; y < cellHeight; ++y) {
            const auto stored = static_cast<std::size_t>(sheetHeight - 1 - (top + y));
            const std::uint8_t* colourRow = colour + stored * colourStride;
            const std::uint8_t* maskRow = mask + stored * maskStride;
            for (int x = 0; x < cellWidth; ++x) {
                const int sx = left + x;
                const bool isBackground = masked && ((maskRow[sx / 8] >> (7 - sx % 8)) & 1) != 0;
                const std::uint8_t* p = colourRow + static_cast<std::size_t>(sx) * 4;
                cell[static_cast<std::size_t>(y * cellWidth + x)] =
                    isBackground ? bk : Rgb(p[2], p[1], p[0]);
            }
        }
    }

    images_ = std::move(images);
    bk_color_ = bk;
}

bool TImageList::GetBitmap(int index, TBitmap& bitmap) const {
    if (index < 0 || index >= Count()) {
        return false;
    }
    bitmap.SetHeight(height_);
    bitmap.SetWidth(width_);
    // The cells were composed over the background colour when the stream was read, so
    // painting one over that background is a plain copy.
    const auto& cell = images_[static_cast<std::size_t>(index)];
    std::copy(cell.begin(), cell.end(), bitmap.Pixels().begin());
    return true;
}

} // namespace ui
