#pragma once
// What a layer surface's drawing decides without a connection, tested alone: the form's pixels
// on the device (each one a square of `scale` device pixels a side), which of the window's
// buffers the next frame goes into and what it lacks, and the display's refresh as the
// compositor's frame callbacks show it.

#include "ui/Backend.h"

#include <array>
#include <cstdint>
#include <deque>

namespace ui::wayland {

// `area` of the form, in device pixels at `scale`.
TRect DeviceRect(const TRect& area, int scale);

// Copies `area` of the form's pixels (`source`, `sourceWidth` pixels a row) into a device
// buffer (`target`, `targetWidth` pixels a row), each form pixel as scale x scale device ones.
void Magnify(const TPixel* source, int sourceWidth, TPixel* target, int targetWidth,
             const TRect& area, int scale);

// The buffers of one window, at most two: the compositor holds a buffer from its commit until
// it releases it, and nothing may be written into it meanwhile. A frame goes into a buffer the
// compositor does not hold, after what changed since that buffer was last drawn has been
// copied into it.
class BufferRing {
public:
    static constexpr int kMax = 2;
    explicit BufferRing(int count = kMax);

    int Count() const { return count_; }
    // `area` of the picture changed: every buffer lacks it until it is next taken.
    void Changed(const TRect& area);
    // A buffer that the compositor does not hold (the one that has waited longest when both
    // are free), or -1.
    int Free() const;
    // What buffer `i` lacks of the picture, to copy before it is committed; it is then up to
    // date and held by the compositor.
    TRect Take(int i);
    // The compositor released buffer `i`.
    void Released(int i);
    bool Held(int i) const { return slots_[static_cast<std::size_t>(i)].Held; }

private:
    struct Slot {
        TRect Lacking;
        bool Held = false;
        std::uint64_t TakenAt = 0;
    };
    int count_;
    std::array<Slot, kMax> slots_{};
    std::uint64_t takes_ = 0;
};

// The display's refresh, from the times of the compositor's frame callbacks (in milliseconds,
// its own clock): only the gap between two callbacks of frames committed one right after the
// other measures one refresh (a frame committed later than the callback before it says nothing
// of the display). The period is the mean of the recent such gaps near their median, so that a
// refresh the compositor skipped does not count; with none yet, the fallback.
class FramePeriodMeter {
public:
    // A frame callback done at `ms`; `backToBack`: its frame was committed when the callback
    // before it came.
    void Done(std::uint32_t ms, bool backToBack);
    Duration Period(Duration fallback = DefaultFramePeriod) const;

private:
    std::deque<std::uint32_t> gaps_;
    std::uint32_t last_ = 0;
    bool has_last_ = false;
};

// The period of a refresh rate in millihertz (0: none known).
Duration PeriodOfRefresh(int milliHz, Duration fallback = DefaultFramePeriod);

} // namespace ui::wayland
