/*
 * Scales a form's pixels up into device buffers, tracks what each buffer of a window lacks, and
 * derives the refresh period from frame callback times. For a frame, Changed records the area,
 * Free picks a buffer and Take hands back the rectangle that Magnify then has to copy. Released
 * makes that buffer eligible for Free again.
 */
#include "ui/wayland/Frames.h"

#include <algorithm>
#include <vector>

namespace ui::wayland {

TRect DeviceRect(const TRect& area, int scale) {
    return TRect{area.Left * scale, area.Top * scale, area.Right * scale, area.Bottom * scale};
}

void Magnify(const TPixel* source, int sourceWidth, TPixel* target, int targetWidth,
             const TRect& area, int scale) {
    for (int y = area.Top; y < area.Bottom; ++y) {
        const TPixel* row = source + static_cast<std::ptrdiff_t>(y) * sourceWidth;
        TPixel* first = target + static_cast<std::ptrdiff_t>(y) * scale * targetWidth;
        TPixel* out = first + static_cast<std::ptrdiff_t>(area.Left) * scale;
        for (int x = area.Left; x < area.Right; ++x) {
            // fill_n returns the position after its last write, so out moves on by scale pixels
            // each time.
            out = std::fill_n(out, scale, row[x]);
        }
        const auto width = static_cast<std::ptrdiff_t>(area.Width()) * scale;
        // Only the first device line is built pixel by pixel; the other scale - 1 lines are copies
        // of it.
        for (int copy = 1; copy < scale; ++copy) {
            TPixel* line = first + static_cast<std::ptrdiff_t>(copy) * targetWidth;
            std::copy_n(first + static_cast<std::ptrdiff_t>(area.Left) * scale, width,
                        line + static_cast<std::ptrdiff_t>(area.Left) * scale);
        }
    }
}

BufferRing::BufferRing(int count) : count_(std::clamp(count, 1, kMax)) {}

void BufferRing::Changed(const TRect& area) {
    if (area.IsEmpty()) {
        return;
    }
    // Held buffers gather the area too, since they will be out of date when they come back.
    for (int i = 0; i < count_; ++i) {
        Slot& s = slots_[static_cast<std::size_t>(i)];
        s.Lacking = s.Lacking.IsEmpty() ? area : Union(s.Lacking, area);
    }
}

int BufferRing::Free() const {
    int best = -1;
    for (int i = 0; i < count_; ++i) {
        const Slot& s = slots_[static_cast<std::size_t>(i)];
        // A buffer never taken has TakenAt 0 and goes first; on a tie the lower index wins.
        if (!s.Held && (best < 0 || s.TakenAt < slots_[static_cast<std::size_t>(best)].TakenAt)) {
            best = i;
        }
    }
    return best;
}

TRect BufferRing::Take(int i) {
    Slot& s = slots_[static_cast<std::size_t>(i)];
    const TRect lacking = s.Lacking;
    s.Lacking = TRect{};
    s.Held = true;
    s.TakenAt = ++takes_;
    return lacking;
}

void BufferRing::Released(int i) {
    slots_[static_cast<std::size_t>(i)].Held = false;
}

namespace {
constexpr std::size_t kGaps = 32;
constexpr std::uint32_t kLongestGapMs = 1000;
} // namespace

void FramePeriodMeter::Done(std::uint32_t ms, bool backToBack) {
    if (backToBack && has_last_) {
        // Unsigned subtraction survives the wrap: from 4294967290 to 10 the gap is 16.
        const std::uint32_t gap = ms - last_; // the compositor's clock may wrap
        if (gap > 0 && gap <= kLongestGapMs) {
            gaps_.push_back(gap);
            if (gaps_.size() > kGaps) {
                gaps_.pop_front();
            }
        }
    }
    // Kept even when the gap was not measured, as the next back-to-back gap starts here.
    last_ = ms;
    has_last_ = true;
}

Duration FramePeriodMeter::Period(Duration fallback) const {
    if (gaps_.empty()) {
        return fallback;
    }
    std::vector<std::uint32_t> sorted(gaps_.begin(), gaps_.end());
    std::sort(sorted.begin(), sorted.end());
    const std::uint32_t median = sorted[sorted.size() / 2];
    // Callback times are whole milliseconds: at 60 Hz the gaps are 16 and 17, whose mean is
    // the period. A skipped refresh doubles a gap and is left out.
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    for (std::uint32_t gap : sorted) {
        // Keeps half to one and a half times the median: with 16, a gap of 24 stays and 33 goes.
        // The median itself passes, so count is never zero.
        if (2 * gap >= median && 2 * gap <= 3 * median) {
            sum += gap;
            ++count;
        }
    }
    // Gaps of 16, 17 and 17 give 50000 / 3 = 16666 microseconds.
    return std::chrono::duration_cast<Duration>(std::chrono::microseconds(sum * 1000 / count));
}

Duration PeriodOfRefresh(int milliHz, Duration fallback) {
    if (milliHz <= 0) {
        return fallback;
    }
    // 60000 millihertz gives 16666666 nanoseconds.
    return Duration(static_cast<std::int64_t>(1'000'000'000'000LL / milliHz));
}

} // namespace ui::wayland
