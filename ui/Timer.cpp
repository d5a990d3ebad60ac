/*
 * Keeps the due instant of a timer that is registered with its application for its whole life;
 * setters recompute it, and TakeTick moves it on.
 */
#include "ui/Timer.h"

#include "ui/Exceptions.h"
#include "ui/Forms.h"

#include <chrono>

namespace ui {

TTimer::TTimer(TApplication& app, std::string name) : TComponent(std::move(name)), app_(app) {
    app_.RegisterTimer(*this);
}

TTimer::~TTimer() {
    app_.UnregisterTimer(*this);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        Rearm();
    }
}

void TTimer::SetInterval(unsigned milliseconds) {
    if (milliseconds != interval_) {
        interval_ = milliseconds;
        Rearm();
    }
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    on_timer_ = std::move(handler);
    Rearm();
}

// Clearing the due instant first leaves the timer stopped when a condition is missing or the throw
// happens.
void TTimer::Rearm() {
    due_.reset();
    if (enabled_ && interval_ != 0 && on_timer_) {
        if (!app_.GetBackend().CanArmTimer()) {
            throw EOutOfResources("Pas assez de timers disponibles");
        }
        due_ = app_.GetClock().Now() + std::chrono::milliseconds(interval_);
    }
}

void TTimer::TakeTick(Instant now) {
    // The next tick keeps the period; a tick that is already late is not made up by a burst.
    const auto period = std::chrono::milliseconds(interval_);
    // Needs a running timer. With period 100 and due 1000, a tick taken at 1030 gives 1100; one
    // taken at 1250 gives 1350.
    Instant next = *due_ + period;
    if (next <= now) {
        next = now + period;
    }
    due_ = next;
}

} // namespace ui
