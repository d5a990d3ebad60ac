#pragma once
// A window's timer. It runs while Enabled is on, Interval is not 0 and OnTimer is set; any
// change of those re-arms it, so the next tick comes a full interval after the change.

#include "ui/Classes.h"
#include "ui/Clock.h"

#include <optional>

namespace ui {

class TApplication;

class TTimer : public TComponent {
public:
    TTimer(TApplication& app, std::string name);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    unsigned Interval() const { return interval_; }
    const TNotifyEvent& OnTimer() const { return on_timer_; }

    // Each setter re-arms the timer when the value changes (OnTimer: whenever assigned).
    // Throws EOutOfResources when the system has no timer to give.
    void SetEnabled(bool enabled);
    void SetInterval(unsigned milliseconds);
    void SetOnTimer(TNotifyEvent handler);

    bool Running() const { return due_.has_value(); }
    // The instant of the next tick, when running.
    std::optional<Instant> Due() const { return due_; }

private:
    friend class TApplication;
    void Rearm();
    // Called by the application when it takes this timer's tick at `now`.
    void TakeTick(Instant now);

    TApplication& app_;
    bool enabled_ = true;
    unsigned interval_ = 1000;
    TNotifyEvent on_timer_;
    std::optional<Instant> due_;
};

} // namespace ui
