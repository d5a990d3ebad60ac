/*
 * Real elapsed time comes from the steady clock and calendar seconds from the system's, so
 * resetting the calendar leaves Now() undisturbed.
 */
#include "ui/Clock.h"

#include <ctime>

namespace ui {

SteadyClock::SteadyClock() : origin_(std::chrono::steady_clock::now()) {}

Instant SteadyClock::Now() const {
    return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now() - origin_);
}

std::uint32_t SteadyClock::WallSeconds() const {
    return static_cast<std::uint32_t>(std::time(nullptr));
}

std::uint32_t VirtualClock::WallSeconds() const {
    // The cast drops the fraction: 1.9 s elapsed adds 1.
    return start_ + static_cast<std::uint32_t>(
                        std::chrono::duration_cast<std::chrono::seconds>(now_).count());
}

} // namespace ui
