#pragma once
// Time, as the application is given it: a steady real clock in the program, a virtual one in
// tests. Nothing outside ui/ reads a clock.

#include <chrono>
#include <cstdint>

namespace ui {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::nanoseconds; // since the clock's origin

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant Now() const = 0;
    // Calendar time in whole seconds, as an unsigned 32-bit number.
    virtual std::uint32_t WallSeconds() const = 0;
    // True when time moves on by itself (a real clock); false when only waits advance it.
    virtual bool IsReal() const = 0;
};

class SteadyClock final : public Clock {
public:
    SteadyClock();
    Instant Now() const override;
    std::uint32_t WallSeconds() const override;
    bool IsReal() const override { return true; }

private:
    std::chrono::steady_clock::time_point origin_;
};

// Moves only when told to. Its calendar time is a fixed start plus the virtual time elapsed.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::uint32_t startSeconds = 1'750'000'000u) : start_(startSeconds) {}
    Instant Now() const override { return now_; }
    std::uint32_t WallSeconds() const override;
    bool IsReal() const override { return false; }
    void AdvanceTo(Instant t) {
        if (t > now_) {
            now_ = t;
        }
    }
    void Advance(Duration d) { now_ += d; }

private:
    std::uint32_t start_;
    Instant now_{0};
};

} // namespace ui
