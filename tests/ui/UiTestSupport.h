#pragma once
// What the class-library tests share: an application on a headless backend, a way to run its
// loop up to a virtual instant, and a small form with a timer that records its ticks.

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Timer.h"
#include "ui/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace uitest {

using namespace std::chrono_literals;
using ui::Instant;
using ui::headless::HeadlessBackend;

constexpr Instant Ms(long long ms) {
    return std::chrono::milliseconds(ms);
}

inline long long ToMs(Instant t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
}

inline std::vector<long long> ToMs(const std::vector<Instant>& instants) {
    std::vector<long long> out;
    for (Instant t : instants) {
        out.push_back(ToMs(t));
    }
    return out;
}

// first, first + step, ... up to last (included).
inline std::vector<long long> Every(long long first, long long step, long long last) {
    std::vector<long long> out;
    for (long long t = first; t <= last; t += step) {
        out.push_back(t);
    }
    return out;
}

inline std::vector<long long> Concat(std::vector<long long> a, const std::vector<long long>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A form whose timer is armed while the form is built, as a stored description does it
// (interval first, then the handler): 1 ms unless a test changes it. Every tick is recorded
// at the virtual instant it starts.
class TickForm : public ui::TForm {
public:
    explicit TickForm(ui::TApplication& app) : ui::TForm(app, "TickForm") {
        Caption = "Ticks";
        ClientWidth = 8;
        ClientHeight = 6;
        Color = ui::clBlack;
        Timer1.SetInterval(1);
        Timer1.SetOnTimer([this](ui::TObject*) {
            Ticks.push_back(Application().GetClock().Now());
            if (EachTick) {
                EachTick();
            }
        });
        OnClick = [this](ui::TObject*) {
            ++Clicks;
            if (EachClick) {
                EachClick();
            }
        };
        OnKeyDown = [this](ui::TObject*, std::uint16_t& key, ui::TShiftState shift) {
            Keys.push_back({key, shift});
        };
    }

    struct KeyPress {
        std::uint16_t Key;
        ui::TShiftState Shift;
        friend bool operator==(const KeyPress&, const KeyPress&) = default;
    };

    ui::TTimer Timer1{Application(), "Timer1"};
    std::vector<Instant> Ticks;
    std::function<void()> EachTick;
    int Clicks = 0;
    std::function<void()> EachClick;
    std::vector<KeyPress> Keys;
};

class UiTest : public ::testing::Test {
protected:
    // Runs the application's loop, one message at a time, until virtual time reaches `until`.
    void RunUntil(Instant until) {
        backend.At(until, [] {}); // so that the last wait ends there
        while (backend.Virtual().Now() < until) {
            app.HandleMessage();
        }
    }
    long long NowMs() { return ToMs(backend.Virtual().Now()); }

    HeadlessBackend backend;
    ui::TApplication app{backend, "/usr/bin/pluie"};
};

} // namespace uitest
