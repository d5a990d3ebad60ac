#pragma once
// A backend that forwards every call to another one (the Qt backend in the measurement
// programs) and counts the rain's ticks and their cost, without changing what the program
// does. The rain window is the one shown maximized; when it is shown, OnRainShown lets the
// measured program wrap the rain's timer handler so that it calls TickDone after each tick
// (pixels are pushed once per frame of the display, not after every tick, so the pushes cannot
// count them). Wall and CPU time are taken at every counted tick, so the figures cover the span
// from the first tick to the last and leave start-up and exit out.

#include "ui/Forwarding.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

namespace bench {

class CountingBackend final : public ui::ForwardingBackend {
public:
    explicit CountingBackend(ui::Backend& inner) : ForwardingBackend(inner) {}

    std::unique_ptr<ui::NativeWindow> CreateNativeWindow(ui::TForm& form) override;

    // Called once, when the rain window is first shown.
    std::function<void()> OnRainShown;
    // One tick of the rain has been drawn.
    void TickDone();

    // Used by the windows.
    void RainShown(const ui::NativeWindow& window);
    void Forget(const ui::NativeWindow& window) {
        if (&window == rain_) {
            rain_ = nullptr;
        }
    }

    // One line of key=value pairs: ticks, the seconds and CPU seconds from the first counted
    // tick to the last, and the process's peak resident memory in kB.
    void Report(std::FILE* out) const;

private:
    struct Moment {
        std::chrono::steady_clock::time_point Wall;
        std::chrono::nanoseconds Cpu{0};
    };
    static Moment Now();

    const ui::NativeWindow* rain_ = nullptr;
    bool rain_shown_ = false;
    std::int64_t ticks_ = 0;
    Moment first_;
    Moment last_;
};

} // namespace bench
