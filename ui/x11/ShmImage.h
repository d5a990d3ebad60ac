#pragma once
// The pixels of one X window in a shared-memory segment that the X server reads from itself
// (the MIT-SHM extension): a push is one small request naming a rectangle of the segment, and
// the program keeps one copy of the pixels instead of its own plus a toolkit's backing store.

#include "ui/Backend.h"

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace ui::x11 {

class ShmImage {
public:
    // Null when the window cannot be painted so: the server has no MIT-SHM or cannot attach
    // the segment (a display on another machine), the window's visual is not 24-bit true
    // colour laid out as the library's pixels, or the system refuses the segment.
    static std::unique_ptr<ShmImage> Create(xcb_connection_t* connection, std::uint32_t window,
                                            TSize size);
    // Whether the server offers the extension at all (asked once per connection).
    static bool Available(xcb_connection_t* connection);
    ~ShmImage();
    ShmImage(const ShmImage&) = delete;
    ShmImage& operator=(const ShmImage&) = delete;

    // The segment's pixels, row after row; the segment lives as long as its last holder.
    const std::shared_ptr<TPixel[]>& Memory() const { return memory_; }
    TSize Size() const { return size_; }
    // Sends `area` (clipped to the image) to the window and flushes the connection. The
    // server copies it from the segment when it handles the request.
    void Put(const TRect& area);
    // Fills `area` of the window (beyond the image too) with `colour`, without the segment.
    void Fill(const TRect& area, TPixel colour);

private:
    ShmImage() = default;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    std::uint32_t segment_ = 0;
    std::uint8_t depth_ = 0;
    TSize size_;
    std::shared_ptr<TPixel[]> memory_;
};

} // namespace ui::x11
