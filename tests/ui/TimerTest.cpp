// TTimer: which changes restart the wait and which stop the timer, when a timer armed while
// its form is built first ticks, a countdown that shortens its own interval, and a timer that
// the system refuses.

#include "UiTestSupport.h"

#include "ui/Exceptions.h"

#include <gmock/gmock.h>

namespace uitest {
namespace {

using ::testing::ElementsAreArray;

// Drives ui::TTimer in virtual time, so that each expected tick is an exact number of
// milliseconds. The table-driven tests take a change from their case and apply it to a timer: one
// applies it from inside the running loop and compares the instants that the form recorded, the
// other applies it after the backend has begun to refuse timers and looks for an exception. Two
// plain tests cover a late first tick and a handler that alters its own interval. In all of them a
// timer runs only while it is enabled and has both a handler and a nonzero interval.
struct RearmCase {
    const char* Name;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in its
    // messages instead of the struct's raw bytes.
    friend void PrintTo(const RearmCase& c, std::ostream* os) { *os << c.Name; }
    // Applied to a 10 ms timer at 25 ms, between its ticks at 20 and 30 ms.
    std::function<void(ui::TTimer&)> Change;
    std::vector<long long> Expected; // tick instants up to 100 ms
};

class TimerRearm : public UiTest, public ::testing::WithParamInterface<RearmCase> {};

TEST_P(TimerRearm, NextTickComesAFullIntervalAfterAChange) {
    TickForm* form = app.NewForm<TickForm>();
    // Replaces the 1 ms interval armed by the form's constructor. The clock still reads 0, so the
    // tick due at 1 ms is dropped and the first comes at 10.
    form->Timer1.SetInterval(10);
    backend.At(Ms(25), [&] { GetParam().Change(form->Timer1); });
    // The loop ends once the clock reads 101, which leaves room for a tick due at 100, the last
    // instant the tables can list.
    RunUntil(Ms(101));
    EXPECT_THAT(ToMs(form->Ticks), ElementsAreArray(GetParam().Expected));
}

// The ticks that precede the change; a case that stops the timer expects exactly these.
const std::vector<long long> kBefore = {10, 20};

// After a change that restarts the wait, the next tick falls at 25 plus the interval: 65 for 40
// ms, with the following one, 105, out of range, and 32 for 7 ms. Where nothing restarts, the tick
// at 30 stays.
INSTANTIATE_TEST_SUITE_P(
    Changes, TimerRearm,
    ::testing::Values(
        RearmCase{"LongerInterval", [](ui::TTimer& timer) { timer.SetInterval(40); },
                  Concat(kBefore, {65})},
        RearmCase{"ShorterInterval", [](ui::TTimer& timer) { timer.SetInterval(7); },
                  Concat(kBefore, Every(32, 7, 100))},
        RearmCase{"SameIntervalChangesNothing", [](ui::TTimer& timer) { timer.SetInterval(10); },
                  Every(10, 10, 100)},
        RearmCase{"Disabled", [](ui::TTimer& timer) { timer.SetEnabled(false); }, kBefore},
        RearmCase{"DisabledThenEnabled",
                  [](ui::TTimer& timer) {
                      timer.SetEnabled(false);
                      timer.SetEnabled(true);
                  },
                  Concat(kBefore, Every(35, 10, 100))},
        RearmCase{"EnabledWhileOnChangesNothing", [](ui::TTimer& timer) { timer.SetEnabled(true); },
                  Every(10, 10, 100)},
        RearmCase{"IntervalZero", [](ui::TTimer& timer) { timer.SetInterval(0); }, kBefore},
        RearmCase{"IntervalZeroThenBack",
                  [](ui::TTimer& timer) {
                      timer.SetInterval(0);
                      timer.SetInterval(10);
                  },
                  Concat(kBefore, Every(35, 10, 100))},
        RearmCase{"HandlerRemoved", [](ui::TTimer& timer) { timer.SetOnTimer({}); }, kBefore},
        RearmCase{"HandlerAssignedAgain",
                  [](ui::TTimer& timer) {
                      // Assigning an equal handler still restarts the wait, moving the next tick
                      // from 30 to 35, whereas setting an equal interval does not.
                      ui::TNotifyEvent same = timer.OnTimer();
                      timer.SetOnTimer(same);
                  },
                  Concat(kBefore, Every(35, 10, 100))},
        RearmCase{"IntervalChangedWhileDisabled",
                  [](ui::TTimer& timer) {
                      timer.SetEnabled(false);
                      timer.SetInterval(30);
                  },
                  kBefore}),
    [](const ::testing::TestParamInfo<RearmCase>& param) { return std::string(param.param.Name); });

using TimerTest = UiTest;

TEST_F(TimerTest, ArmedWhileItsFormIsBuiltTicksOnlyOnceALoopRuns) {
    TickForm* form = app.NewForm<TickForm>();
    ASSERT_TRUE(form->Timer1.Running());
    EXPECT_EQ(form->Timer1.Due(), Ms(1));

    // Time passes with no loop running: nothing ticks.
    backend.Virtual().Advance(50ms);
    EXPECT_TRUE(form->Ticks.empty());

    // The first loop step takes one late tick; the 49 missed ones are not made up.
    app.HandleMessage();
    EXPECT_THAT(ToMs(form->Ticks), ElementsAreArray({50}));
    // The wait after the late tick counts from 50, not from the missed due time of 1, so the next
    // ticks come at 51 to 54.
    RunUntil(Ms(55));
    EXPECT_THAT(ToMs(form->Ticks), ElementsAreArray(Every(50, 1, 54)));
}

TEST_F(TimerTest, CountdownThatShortensItsOwnIntervalWaitsOneMillisecondLessEachTime) {
    TickForm* form = app.NewForm<TickForm>();
    form->Timer1.SetInterval(960);
    // Runs inside the tick's handler, after the instant is recorded, and the new interval counts
    // from that tick: 960, then 960 + 959 = 1919, + 958 = 2877, + 957 = 3834.
    form->EachTick = [form] { form->Timer1.SetInterval(form->Timer1.Interval() - 1); };
    RunUntil(Ms(960 + 959 + 958 + 957 + 1));
    EXPECT_THAT(ToMs(form->Ticks), ElementsAreArray({960, 1919, 2877, 3834}));
    EXPECT_EQ(form->Timer1.Interval(), 956u);
}

struct RefuseCase {
    const char* Name;
    friend void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.Name; }
    std::function<void(ui::TTimer&)> Prepare; // while the system still gives timers
    std::function<void(ui::TTimer&)> Change;  // once it refuses them
    bool Throws;
};

class TimerRefused : public UiTest, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(TimerRefused, OnlyArmingRaisesOutOfResources) {
    const RefuseCase& c = GetParam();
    ui::TTimer timer(app, "Timer1");
    // Arms nothing, since the timer has no handler yet.
    timer.SetInterval(5);
    // A case with a null Prepare holds an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (c.Prepare) {
        c.Prepare(timer);
    }
    backend.RefuseTimers = true;
    if (c.Throws) {
        try {
            c.Change(timer);
            ADD_FAILURE() << "no error";
        } catch (const ui::EOutOfResources& e) {
            EXPECT_EQ(e.Message(), "Pas assez de timers disponibles");
        }
    } else {
        EXPECT_NO_THROW(c.Change(timer));
    }
    // Holds after a refusal too: in IntervalChanged the timer was running at 5 ms, and the refused
    // change to 7 leaves it stopped, not on its old interval.
    EXPECT_FALSE(timer.Running());
}

// Does nothing when called but is not empty, so the timer counts as having a handler.
ui::TNotifyEvent NoOp() {
    return [](ui::TObject*) {};
}

INSTANTIATE_TEST_SUITE_P(
    Operations, TimerRefused,
    ::testing::Values(
        RefuseCase{"HandlerAssigned", nullptr, [](ui::TTimer& timer) { timer.SetOnTimer(NoOp()); },
                   true},
        RefuseCase{"IntervalChanged", [](ui::TTimer& timer) { timer.SetOnTimer(NoOp()); },
                   [](ui::TTimer& timer) { timer.SetInterval(7); }, true},
        RefuseCase{"Enabled",
                   [](ui::TTimer& timer) {
                       // Disabling comes first so that assigning the handler arms nothing, which
                       // leaves the arming to the change under test.
                       timer.SetEnabled(false);
                       timer.SetOnTimer(NoOp());
                   },
                   [](ui::TTimer& timer) { timer.SetEnabled(true); }, true},
        RefuseCase{"Disabled", [](ui::TTimer& timer) { timer.SetOnTimer(NoOp()); },
                   [](ui::TTimer& timer) { timer.SetEnabled(false); }, false},
        RefuseCase{"IntervalZero", [](ui::TTimer& timer) { timer.SetOnTimer(NoOp()); },
                   [](ui::TTimer& timer) { timer.SetInterval(0); }, false},
        RefuseCase{"HandlerRemoved", [](ui::TTimer& timer) { timer.SetOnTimer(NoOp()); },
                   [](ui::TTimer& timer) { timer.SetOnTimer({}); }, false},
        RefuseCase{"HandlerAssignedWhileDisabled",
                   [](ui::TTimer& timer) { timer.SetEnabled(false); },
                   [](ui::TTimer& timer) { timer.SetOnTimer(NoOp()); }, false}),
    [](const ::testing::TestParamInfo<RefuseCase>& param) {
        return std::string(param.param.Name);
    });

} // namespace
} // namespace uitest
