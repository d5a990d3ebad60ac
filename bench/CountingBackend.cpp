#include "bench/CountingBackend.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <time.h>

namespace bench {

namespace {

// The native window of the inner backend, with its maximized show reported.
class CountingWindow final : public ui::ForwardingWindow {
public:
    CountingWindow(CountingBackend& owner, std::unique_ptr<ui::NativeWindow> inner)
        : ForwardingWindow(std::move(inner)), owner_(owner) {}
    ~CountingWindow() override { owner_.Forget(*this); }

    void Show(ui::ShowState state) override {
        ForwardingWindow::Show(state);
        if (state == ui::ShowState::Maximized) {
            owner_.RainShown(*this);
        }
    }

private:
    CountingBackend& owner_;
};

} // namespace

std::unique_ptr<ui::NativeWindow> CountingBackend::CreateNativeWindow(ui::TForm& form) {
    return std::make_unique<CountingWindow>(*this, Inner().CreateNativeWindow(form));
}

CountingBackend::Moment CountingBackend::Now() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return {std::chrono::steady_clock::now(),
            std::chrono::seconds(cpu.tv_sec) + std::chrono::nanoseconds(cpu.tv_nsec)};
}

void CountingBackend::RainShown(const ui::NativeWindow& window) {
    rain_ = &window;
    if (!rain_shown_) {
        rain_shown_ = true;
        if (OnRainShown) {
            OnRainShown();
        }
    }
}

void CountingBackend::TickDone() {
    if (rain_ == nullptr) {
        return; // ticks under the dialog, onto the hidden window, are not counted
    }
    last_ = Now();
    if (ticks_ == 0) {
        first_ = last_;
    }
    ++ticks_;
}

void CountingBackend::Report(std::FILE* out) const {
#ifdef _WIN32
    // The Windows runs measure the process's peak memory from outside (bench/windows.sh).
    const long peak = -1;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long peak = usage.ru_maxrss;
#endif
    const std::chrono::duration<double> wall = last_.Wall - first_.Wall;
    const std::chrono::duration<double> cpu = last_.Cpu - first_.Cpu;
    // The first counted tick opens the span: the ticks inside it are one fewer.
    std::fprintf(out, "ticks=%lld seconds=%.6f cpu_seconds=%.6f peak_rss_kb=%ld\n",
                 static_cast<long long>(ticks_ > 0 ? ticks_ - 1 : 0), wall.count(), cpu.count(),
                 peak);
    std::fflush(out);
}

} // namespace bench
