// timer-rate.exe: what a 1 ms timer of the class library gives on the Win32 backend, alone:
// an empty handler, the loop's waits on the backend's timer. Prints the ticks per second over
// a few seconds and how late the ticks came against their due instants, and which timer the
// backend got (high-resolution waitable timer, or a 1 ms system timer period).

#include "ui/Forms.h"
#include "ui/Timer.h"
#include "ui/win32/Win32Backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    ui::win32::Win32Backend backend;
    ui::TApplication app(backend, ui::win32::ExecutablePath());
    ui::TTimer timer(app, "Timer1");
    ui::Clock& clock = app.GetClock();
    std::vector<double> gaps;
    gaps.reserve(20000);
    ui::Instant last = clock.Now();
    const ui::Instant end = last + std::chrono::seconds(4);
    timer.SetInterval(1);
    timer.SetOnTimer([&](ui::TObject*) {
        const ui::Instant now = clock.Now();
        gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (now >= end) {
            app.Terminate();
        }
    });
    const ui::Instant start = clock.Now();
    while (!app.Terminated()) {
        app.HandleMessage();
    }
    const double seconds = std::chrono::duration<double>(clock.Now() - start).count();
    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double q) {
        return gaps.empty()
                   ? 0.0
                   : gaps[static_cast<std::size_t>(q * static_cast<double>(gaps.size() - 1))];
    };
    std::printf("timer=%s ticks_per_second=%.1f gap_median_ms=%.3f gap_p90_ms=%.3f "
                "gap_p99_ms=%.3f\n",
                backend.HighResolutionTimer() ? "high-resolution" : "period-1ms",
                static_cast<double>(gaps.size()) / seconds, at(0.5), at(0.9), at(0.99));
    return 0;
}
