#pragma once
// Pixels and the operations on them that the program uses: bitmaps, pictures, image lists and
// the canvas copy. Every pixel is 32-bit 0xFFRRGGBB (opaque); no drawing here blends.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ui {

using TPixel = std::uint32_t;

constexpr TPixel Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | (TPixel{r} << 16) | (TPixel{g} << 8) | TPixel{b};
}
constexpr std::uint8_t RedOf(TPixel p) {
    return static_cast<std::uint8_t>(p >> 16);
}
constexpr std::uint8_t GreenOf(TPixel p) {
    return static_cast<std::uint8_t>(p >> 8);
}
constexpr std::uint8_t BlueOf(TPixel p) {
    return static_cast<std::uint8_t>(p);
}
constexpr TPixel clBlack = Rgb(0, 0, 0);

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // Right and Bottom are exclusive
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
TRect Intersect(const TRect& a, const TRect& b);
TRect Union(const TRect& a, const TRect& b); // of two non-empty rectangles

class TBitmap;

// Told about every change a canvas makes, so the owner can push it to the screen.
class CanvasObserver {
public:
    virtual ~CanvasObserver() = default;
    // Called before the first pixel is touched (a window gets its system handle here).
    virtual void BeforeDraw() = 0;
    // The pixels of `area` differ from what they were before the last operation.
    virtual void Changed(const TRect& area) = 0;
    // The drawing is about to stop for a while without going back to a message loop.
    virtual void BeforeBusyWait() {}
};

// Draws into one bitmap. The canvas of a form draws into the form's surface.
class TCanvas {
public:
    explicit TCanvas(TBitmap& target, CanvasObserver* observer = nullptr)
        : target_(target), observer_(observer) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Copies the graphic at its own size, opaquely, with its top-left at (x, y), clipped to
    // the target. An absent or empty graphic draws nothing. Only the rows whose pixels really
    // changed are reported to the observer: a copy over identical pixels reports nothing.
    void Draw(int x, int y, const TBitmap* graphic);
    // Fills the rectangle, clipped to the target; reported as Draw is.
    void FillRect(const TRect& r, TPixel colour);
    // Says that the caller is about to busy-wait: what it drew so far must be seen during
    // the wait, although no message loop runs until it ends. Cheap when nothing is pending.
    void BeforeBusyWait();

private:
    TBitmap& target_;
    CanvasObserver* observer_;
};

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height, TPixel fill = clBlack);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    // Size changes keep the overlapping pixels; new pixels are black.
    void SetWidth(int w) { SetSize(w, height_); }
    void SetHeight(int h) { SetSize(width_, h); }
    void SetSize(int w, int h);
    // Makes the bitmap w x h in `memory` (w * h pixels, row after row), which it then shares
    // with whoever gave it: a window's image that the display reads straight from, so that
    // the pixels are not kept twice. The pixels are what the memory holds. A later size
    // change moves them back into memory of the bitmap's own.
    void SetSize(int w, int h, std::shared_ptr<TPixel[]> memory);

    TPixel Pixel(int x, int y) const { return data_[static_cast<std::size_t>(y * width_ + x)]; }
    void SetPixel(int x, int y, TPixel p) { data_[static_cast<std::size_t>(y * width_ + x)] = p; }
    TPixel* ScanLine(int y) { return data_ + static_cast<std::ptrdiff_t>(y) * width_; }
    const TPixel* ScanLine(int y) const { return data_ + static_cast<std::ptrdiff_t>(y) * width_; }
    std::span<TPixel> Pixels() { return {data_, Count()}; }
    std::span<const TPixel> Pixels() const { return {data_, Count()}; }

    // Reads a BMP file held in memory (uncompressed 1, 4, 8, 24 or 32 bits per pixel,
    // bottom-up or top-down). Throws EInvalidGraphic("Image de bitmap non valide") when the
    // data is not such a file; the bitmap is then unchanged.
    void LoadFromBmp(std::span<const std::uint8_t> data);

    // A canvas onto this bitmap (created on first use).
    TCanvas& Canvas();

private:
    std::size_t Count() const {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    }
    void Own(std::vector<TPixel> pixels, int w, int h);

    int width_ = 0, height_ = 0;
    std::vector<TPixel> own_;
    std::shared_ptr<TPixel[]> shared_;
    TPixel* data_ = nullptr; // own_'s or shared_'s pixels
    std::unique_ptr<TCanvas> canvas_;
};

// Holds at most one bitmap. Bitmap() creates an empty one on first use and keeps it.
class TPicture {
public:
    TBitmap& Bitmap();
    bool HasGraphic() const { return bitmap_ != nullptr; }
    const TBitmap* Graphic() const { return bitmap_.get(); }
    void LoadFromBmp(std::span<const std::uint8_t> data); // throws EInvalidGraphic

private:
    std::unique_ptr<TBitmap> bitmap_;
};

// A list of equally sized images on a black background.
class TImageList {
public:
    TImageList(int width = 17, int height = 17) : width_(width), height_(height) {}
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }
    TPixel BkColor() const { return bk_color_; }

    // Reads the image-list stream (header, 32-bit colour sheet, 1-bit mask sheet, trailer).
    // Throws EReadError("Erreur à la lecture des données ImageList dans le flux") when the
    // stream is malformed; the list is then unchanged.
    void ReadStream(std::span<const std::uint8_t> data);

    // When 0 <= index < Count(): sizes bitmap to the list's cell size and paints image index
    // into it over the background colour; returns true. Otherwise leaves bitmap untouched and
    // returns false.
    bool GetBitmap(int index, TBitmap& bitmap) const;

    // The colour cell of one image, row-major, Width() * Height() pixels.
    std::span<const TPixel> Image(int index) const {
        return images_.at(static_cast<std::size_t>(index));
    }

private:
    int width_, height_;
    TPixel bk_color_ = clBlack;
    std::vector<std::vector<TPixel>> images_;
};

} // namespace ui
