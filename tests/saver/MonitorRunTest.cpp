// The saver's run over several monitors: the supervisor against a scripted platform (who is
// stopped, killed, and with what exit code the run ends), and whole runs on two scripted
// monitors of the headless backend in virtual time, each in a thread of its own: two rains
// with their own seeds, each grown to its monitor, one key ends both.

#include "saver/MonitorRun.h"
#include "settings/Presets.h"
#include "ui/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using saver::MonitorRuns;
using Event = MonitorRuns::Event;

// ---- The supervisor against a scripted platform, in virtual time.

// What a scripted run does once it is asked to stop.
enum class Answer {
    Ends,      // ends at once, with kEndedWithAnother (or by the signal sent: exit code 1)
    Stuck,     // ends only when killed (exit code 1)
};

struct Happening {
    std::chrono::milliseconds At;
    Event What;
};

class ScriptedRuns final : public MonitorRuns {
public:
    ScriptedRuns(std::vector<Answer> answers, std::vector<Happening> script,
                 std::optional<std::size_t> refused = std::nullopt, bool follows = false)
        : answers_(std::move(answers)), script_(std::move(script)), refused_(refused),
          follows_(follows) {}

    bool Start(std::size_t index, const ui::Monitor& /*monitor*/) override {
        Log.push_back("start " + std::to_string(index));
        return refused_ != index;
    }
    Event Wait(std::optional<Clock::time_point> deadline) override {
        std::sort(script_.begin(), script_.end(),
                  [](const Happening& a, const Happening& b) { return a.At < b.At; });
        if (script_.empty() || (deadline && Clock::time_point(script_.front().At) > *deadline)) {
            if (!deadline) {
                throw std::logic_error("nothing can happen any more: the supervisor waits for "
                                       "ever");
            }
            now_ = std::max(now_, *deadline);
            return Event{Event::Kind::Timeout, 0, 0, 0};
        }
        const Happening next = script_.front();
        script_.erase(script_.begin());
        now_ = std::max(now_, Clock::time_point(next.At));
        if (next.What.What == Event::Kind::Ended) {
            Log.push_back("ended " + std::to_string(next.What.Run));
        }
        return next.What;
    }
    void Stop(std::size_t index, int signal) override {
        Log.push_back("stop " + std::to_string(index) + " " + std::to_string(signal));
        if (answers_.at(index) == Answer::Ends && !asked_[index]) {
            asked_[index] = true;
            const int code = signal == 0 ? saver::kEndedWithAnother : 1;
            script_.push_back({Elapsed() + 10ms, Event{Event::Kind::Ended, index, code, 0}});
        }
    }
    void Leave(std::size_t index) override {
        Log.push_back("leave " + std::to_string(index));
        if (answers_.at(index) == Answer::Ends && !asked_[index]) {
            asked_[index] = true;
            script_.push_back(
                {Elapsed() + 10ms, Event{Event::Kind::Ended, index, saver::kMonitorGone, 0}});
        }
    }
    void Kill(std::size_t index) override {
        Log.push_back("kill " + std::to_string(index) + " at " +
                      std::to_string(Elapsed().count()));
        script_.push_back({Elapsed(), Event{Event::Kind::Ended, index, 1, 0}});
    }
    Clock::time_point Now() override { return now_; }
    bool FollowsMonitors() const override { return follows_; }

    std::vector<std::string> Log;

private:
    std::chrono::milliseconds Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_.time_since_epoch());
    }

    std::vector<Answer> answers_;
    std::vector<Happening> script_;
    std::optional<std::size_t> refused_;
    bool follows_;
    std::map<std::size_t, bool> asked_;
    Clock::time_point now_{};
};

Event Ended(std::size_t run, int code) {
    return Event{Event::Kind::Ended, run, code, 0};
}
Event Signal(int signal) {
    return Event{Event::Kind::Signal, 0, 0, signal};
}
ui::Monitor Output(std::uint32_t id) {
    ui::Monitor monitor;
    monitor.Area = ui::TRect{0, 0, 1280, 720};
    monitor.Id = id;
    return monitor;
}
Event Added(std::uint32_t id) {
    Event event;
    event.What = Event::Kind::MonitorAdded;
    event.Monitor = Output(id);
    return event;
}
Event Gone(std::uint32_t id) {
    Event event;
    event.What = Event::Kind::MonitorGone;
    event.Monitor = Output(id);
    return event;
}
Event Failed(int code) {
    Event event;
    event.What = Event::Kind::Failed;
    event.Code = code;
    return event;
}

struct SupervisorCase {
    const char* Name;
    friend void PrintTo(const SupervisorCase& c, std::ostream* os) { *os << c.Name; }
    std::vector<Answer> Answers;
    std::vector<Happening> Script;
    std::optional<std::size_t> Refused;
    saver::MonitorRunsEnd End;
    std::vector<std::string> Log;
};

class Supervisor : public ::testing::TestWithParam<SupervisorCase> {};

TEST_P(Supervisor, EndsEveryRunWhenOneEnds) {
    const SupervisorCase& c = GetParam();
    ScriptedRuns runs(c.Answers, c.Script, c.Refused);
    const std::vector<ui::Monitor> monitors(c.Answers.size());
    saver::MonitorRunsEnd end;
    ASSERT_NO_THROW(end = saver::SuperviseMonitorRuns(runs, monitors));
    EXPECT_EQ(end.Code, c.End.Code);
    EXPECT_EQ(end.Signal, c.End.Signal);
    EXPECT_EQ(runs.Log, c.Log);
}

constexpr int kGraceMs = std::chrono::milliseconds(saver::kRunsGrace).count();

INSTANTIATE_TEST_SUITE_P(
    Cases, Supervisor,
    ::testing::Values(
        // A key on the second monitor: its exit code is the run's; the others are asked to
        // end and do.
        SupervisorCase{"OneRunsEndEndsTheOthers",
                       {Answer::Ends, Answer::Ends, Answer::Ends},
                       {{2000ms, Ended(1, 0)}},
                       {},
                       {0, 0},
                       {"start 0", "start 1", "start 2", "ended 1", "stop 0 0", "stop 2 0",
                        "ended 0", "ended 2"}},
        // A failed run (its window gone): exit code 1 for the whole run.
        SupervisorCase{"AFailedRunsCodeIsTheRuns",
                       {Answer::Ends, Answer::Ends},
                       {{500ms, Ended(0, 1)}},
                       {},
                       {1, 0},
                       {"start 0", "start 1", "ended 0", "stop 1 0", "ended 1"}},
        // The runs end one another without the supervisor: one that ended with another comes
        // first, and the run's code is that other one's.
        SupervisorCase{"EndedWithAnotherIsNotTheRunsEnd",
                       {Answer::Ends, Answer::Ends},
                       {{900ms, Ended(0, saver::kEndedWithAnother)}, {950ms, Ended(1, 0)}},
                       {},
                       {0, 0},
                       {"start 0", "start 1", "ended 0", "ended 1"}},
        // A stop signal goes on to every run; the supervisor then ends by it.
        SupervisorCase{"StopSignalGoesOnToEveryRun",
                       {Answer::Ends, Answer::Ends},
                       {{700ms, Signal(SIGTERM)}},
                       {},
                       {0, SIGTERM},
                       {"start 0", "start 1", "stop 0 " + std::to_string(SIGTERM),
                        "stop 1 " + std::to_string(SIGTERM), "ended 0", "ended 1"}},
        // A run that does not end when asked (stopped, stuck) is killed after the grace, and
        // so is every other one still going. A stop signal that comes meanwhile goes on too,
        // and the supervisor ends by it; a second one is not passed on again.
        SupervisorCase{"StuckRunKilledAfterTheGrace",
                       {Answer::Stuck, Answer::Ends, Answer::Stuck},
                       {{1000ms, Ended(1, 0)}, {1500ms, Signal(SIGINT)}, {1600ms, Signal(SIGTERM)}},
                       {},
                       {0, SIGINT},
                       {"start 0", "start 1", "start 2", "ended 1", "stop 0 0", "stop 2 0",
                        "stop 0 " + std::to_string(SIGINT), "stop 2 " + std::to_string(SIGINT),
                        "kill 0 at " + std::to_string(1000 + kGraceMs),
                        "kill 2 at " + std::to_string(1000 + kGraceMs), "ended 0", "ended 2"}},
        // A run that cannot be started: the runs started are ended, exit code 1.
        SupervisorCase{"RunNotStartedEndsTheOthers",
                       {Answer::Ends, Answer::Ends, Answer::Ends},
                       {},
                       1,
                       {1, 0},
                       {"start 0", "start 1", "stop 0 0", "ended 0"}}),
    [](const ::testing::TestParamInfo<SupervisorCase>& param) { return param.param.Name; });

// Where monitors come and go (Wayland's outputs): the runs of the monitors there at the start,
// by their ids, then the script.
struct FollowingCase {
    const char* Name;
    friend void PrintTo(const FollowingCase& c, std::ostream* os) { *os << c.Name; }
    std::vector<std::uint32_t> Ids;
    std::vector<Answer> Answers; // of every run, also those of the monitors that come
    std::vector<Happening> Script;
    saver::MonitorRunsEnd End;
    std::vector<std::string> Log;
};

class SupervisorOfOutputs : public ::testing::TestWithParam<FollowingCase> {};

TEST_P(SupervisorOfOutputs, RunsFollowTheMonitors) {
    const FollowingCase& c = GetParam();
    ScriptedRuns runs(c.Answers, c.Script, std::nullopt, true);
    std::vector<ui::Monitor> monitors;
    for (std::uint32_t id : c.Ids) {
        monitors.push_back(Output(id));
    }
    saver::MonitorRunsEnd end;
    ASSERT_NO_THROW(end = saver::SuperviseMonitorRuns(runs, monitors));
    EXPECT_EQ(end.Code, c.End.Code);
    EXPECT_EQ(end.Signal, c.End.Signal);
    EXPECT_EQ(runs.Log, c.Log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupervisorOfOutputs,
    ::testing::Values(
        // A monitor that comes gets a run of its own; one told gone is asked to leave and
        // ends alone, whatever its exit code; a key on the new one ends the rest.
        FollowingCase{"AddedGetsARunGoneEndsAlone",
                      {31, 32},
                      {Answer::Ends, Answer::Stuck, Answer::Ends},
                      {{500ms, Added(40)}, {800ms, Gone(32)}, {850ms, Ended(1, 1)},
                       {2000ms, Ended(2, 0)}},
                      {0, 0},
                      {"start 0", "start 1", "start 2", "leave 1", "ended 1", "ended 2",
                       "stop 0 0", "ended 0"}},
        // One that leaves when asked.
        FollowingCase{"GoneLeavesWhenAsked",
                      {31, 32},
                      {Answer::Ends, Answer::Ends},
                      {{800ms, Gone(31)}, {2000ms, Signal(SIGHUP)}},
                      {0, SIGHUP},
                      {"start 0", "start 1", "leave 0", "ended 0",
                       "stop 1 " + std::to_string(SIGHUP), "ended 1"}},
        // A run whose window went with its monitor says so by its exit code, before the
        // monitor is told gone (or when it never is): it ends alone too.
        FollowingCase{"GoneByItsOwnCode",
                      {31, 32},
                      {Answer::Ends, Answer::Ends},
                      {{600ms, Ended(0, saver::kMonitorGone)}, {900ms, Signal(SIGTERM)}},
                      {0, SIGTERM},
                      {"start 0", "start 1", "ended 0", "stop 1 " + std::to_string(SIGTERM),
                       "ended 1"}},
        // Every monitor gone is no end: the next one that comes gets a run.
        FollowingCase{"NoRunLeftWaitsForAMonitor",
                      {31},
                      {Answer::Ends, Answer::Ends},
                      {{300ms, Ended(0, saver::kMonitorGone)}, {1000ms, Added(33)},
                       {1500ms, Ended(1, 0)}},
                      {0, 0},
                      {"start 0", "ended 0", "start 1", "ended 1"}},
        // Once the runs are asked to end, a monitor that comes gets none.
        FollowingCase{"NoRunStartsWhileEnding",
                      {31, 32},
                      {Answer::Ends, Answer::Ends, Answer::Ends},
                      {{400ms, Ended(0, 0)}, {405ms, Added(50)}},
                      {0, 0},
                      {"start 0", "start 1", "ended 0", "stop 1 0", "ended 1"}},
        // The display lost: every run ends, the display's exit code is the run's.
        FollowingCase{"DisplayFailedEndsEveryRun",
                      {31, 32},
                      {Answer::Ends, Answer::Ends},
                      {{700ms, Failed(1)}},
                      {1, 0},
                      {"start 0", "start 1", "stop 0 0", "stop 1 0", "ended 0", "ended 1"}}),
    [](const ::testing::TestParamInfo<FollowingCase>& param) { return param.param.Name; });

// ---- Whole runs on two scripted monitors, each run in a thread with a headless backend.

// Where each run waits until both have taken their picture, so that the key on the first
// monitor comes after the second monitor's picture (each run's virtual clock runs at its own
// pace). A run that ends counts as arrived.
class Meeting {
public:
    explicit Meeting(int count) : left_(count) {}
    void Arrive(bool wait) {
        std::unique_lock lock(mutex_);
        --left_;
        changed_.notify_all();
        if (wait) {
            changed_.wait(lock, [this] { return left_ <= 0; });
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int left_;
};

// What one run's window showed, taken during its run.
struct Seen {
    bool Taken = false;
    ui::TSize Window;
    RainGrid Grid;
    bool TakesKeyboard = false;
    std::vector<long> Slots; // LitSlots in the part that both monitors have
    long LitRightOfPreset = 0;
    int Code = -1;
};

// The lit pixels of each column slot (20 pixels apart) within `width` x `height`.
std::vector<long> LitSlots(const ui::TBitmap& screen, int width, int height) {
    std::vector<long> slots(static_cast<std::size_t>(width / 20), 0);
    for (int y = 0; y < std::min(height, screen.Height()); ++y) {
        for (int x = 0; x < std::min(width / 20 * 20, screen.Width()); ++x) {
            if ((screen.Pixel(x, y) & 0xFFFFFFu) != 0) {
                ++slots[static_cast<std::size_t>(x / 20)];
            }
        }
    }
    return slots;
}

long LitBeyond(const ui::TBitmap& screen, int left) {
    long lit = 0;
    for (int y = 0; y < screen.Height(); ++y) {
        for (int x = left; x < screen.Width(); ++x) {
            lit += (screen.Pixel(x, y) & 0xFFFFFFu) != 0 ? 1 : 0;
        }
    }
    return lit;
}

TEST(SaverMonitors, TwoMonitorsTwoRainsOneKeyEndsBoth) {
    saver::ClearStopRequest();
    // A desktop of two monitors: 1100 x 700 at scale 1, and beside it 2400 x 1800 at scale 2
    // (a window of 1200 x 900 of the library's pixels); both larger than the preset's grid.
    const std::vector<ui::Monitor> monitors{
        ui::Monitor{ui::TRect{0, 0, 1100, 700}, 1, true},
        ui::Monitor{ui::TRect{1100, 0, 3500, 1800}, 2, false},
    };
    saver::SaverSettings settings;
    settings.ColumnCount = 40; // 800 x 600
    settings.RowCount = 35;
    settings.SpinCount = 1000;
    const RainGrid preset{settings.ColumnCount, settings.RowCount};

    Meeting pictures(2);
    std::vector<Seen> seen(2);
    std::vector<std::ostringstream> messages(2);
    std::optional<saver::ThreadMonitorRuns> runs;
    runs.emplace([&](const saver::MonitorRunPlace& place, saver::RunStop& stop) {
        bool arrived = false;
        struct Leave {
            Meeting& meeting;
            bool& arrived;
            ~Leave() {
                if (!arrived) {
                    meeting.Arrive(false);
                }
            }
        } leave{pictures, arrived};
        ui::headless::HeadlessBackend backend({3500, 1800});
        backend.MonitorList = monitors;
        Seen& mine = seen[place.Index];
        auto rain = [&backend] {
            return dynamic_cast<saver::TSaverRain*>(backend.Windows().front().Form);
        };
        backend.At(2s, [&] {
            saver::TSaverRain* form = rain();
            ASSERT_NE(form, nullptr);
            const ui::headless::HeadlessBackend::Window& window = backend.Windows().front();
            mine.Taken = true;
            mine.Window = {window.Screen.Width(), window.Screen.Height()};
            mine.Grid = {form->ColumnCount, form->RowCount};
            mine.TakesKeyboard = form->Placement.TakesKeyboard;
            mine.Slots = LitSlots(window.Screen, 1100, 700);
            mine.LitRightOfPreset = LitBeyond(window.Screen, 800);
            arrived = true;
            pictures.Arrive(true);
        });
        if (place.Index == 0) {
            backend.At(3s, [&] { backend.Key(*rain(), 'A'); });
        }
        // Nothing more happens on a monitor whose run has not ended by then: the other run's
        // end must end it.
        backend.At(5s, [&] { runs->Idle(stop); });
        saver::SaverBackend saverBackend(backend, messages[place.Index]);
        mine.Code = saver::RunMonitor(saverBackend, "/usr/bin/pluie-saver", settings, place,
                                      saver::RunWindow::Covering, stop, 4242);
        return mine.Code;
    });
    const saver::MonitorRunsEnd end = [&] {
        try {
            return saver::SuperviseMonitorRuns(*runs, monitors);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            return saver::MonitorRunsEnd{-1, -1};
        }
    }();
    runs.reset();

    EXPECT_EQ(end.Code, 0);
    EXPECT_EQ(end.Signal, 0);
    EXPECT_EQ(seen[0].Code, 0) << "the key's monitor ends by itself";
    EXPECT_EQ(seen[1].Code, saver::kEndedWithAnother) << "the other one with it";
    const ui::TSize sizes[] = {{1100, 700}, {1200, 900}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("monitor " + std::to_string(i + 1));
        ASSERT_TRUE(seen[i].Taken);
        EXPECT_TRUE(messages[i].str().empty()) << messages[i].str();
        EXPECT_EQ(seen[i].Window.Width, sizes[i].Width);
        EXPECT_EQ(seen[i].Window.Height, sizes[i].Height);
        EXPECT_EQ(seen[i].TakesKeyboard, i == 0);
        const RainGrid grown = GridGrownTo(preset, sizes[i]);
        EXPECT_GT(grown.ColumnCount, preset.ColumnCount);
        EXPECT_EQ(seen[i].Grid, grown);
        EXPECT_GT(seen[i].LitRightOfPreset, 1000) << "rain right of the preset's grid";
    }
    // Their own seeds: other columns, other lengths, in the part both monitors have.
    EXPECT_NE(seen[0].Slots, seen[1].Slots);
}

// Outputs that come and go, each output's run in a thread with a headless backend: two at the
// start, a third that comes (a rain of its own, grown to it), the second's window closed by the
// display as its output goes (that run ends alone, the others go on), then a key on the third
// ends the rest.
TEST(SaverMonitors, OutputsComeAndGoAKeyEndsTheRest) {
    saver::ClearStopRequest();
    auto output = [](ui::TRect area, int scale, std::uint32_t id) {
        ui::Monitor monitor{area, scale, false};
        monitor.Id = id;
        return monitor;
    };
    const std::vector<ui::Monitor> monitors{output({0, 0, 1280, 720}, 1, 31),
                                            output({0, 0, 1280, 720}, 2, 32)};
    const ui::Monitor third = output({0, 0, 1600, 900}, 1, 40);
    saver::SaverSettings settings;
    settings.ColumnCount = 40; // 800 x 600
    settings.RowCount = 35;
    settings.SpinCount = 1000;
    const RainGrid preset{settings.ColumnCount, settings.RowCount};

    Meeting pictures(2); // the first output's and the third's
    std::mutex mutex;
    std::condition_variable changed;
    bool secondEnded = false;
    std::vector<Seen> seen(3);
    std::vector<std::ostringstream> messages(3);
    std::optional<saver::ThreadMonitorRuns> runs;
    runs.emplace(
        [&](const saver::MonitorRunPlace& place, saver::RunStop& stop) {
            const bool pictured = place.Index != 1;
            bool arrived = !pictured;
            struct Leave {
                Meeting& meeting;
                bool& arrived;
                ~Leave() {
                    if (!arrived) {
                        meeting.Arrive(false);
                    }
                }
            } leave{pictures, arrived};
            ui::headless::HeadlessBackend backend({1600, 900});
            backend.MonitorList = {place.Monitor};
            Seen& mine = seen[place.Index];
            auto rain = [&backend] {
                return dynamic_cast<saver::TSaverRain*>(backend.Windows().front().Form);
            };
            if (place.Index == 1) {
                backend.At(1s, [&] { backend.DestroyWindow(*rain()); });
            } else {
                backend.At(2s, [&] {
                    saver::TSaverRain* form = rain();
                    ASSERT_NE(form, nullptr);
                    const ui::headless::HeadlessBackend::Window& window = backend.Windows().front();
                    mine.Taken = true;
                    mine.Window = {window.Screen.Width(), window.Screen.Height()};
                    mine.Grid = {form->ColumnCount, form->RowCount};
                    mine.Slots = LitSlots(window.Screen, 1280, 720);
                    mine.LitRightOfPreset = LitBeyond(window.Screen, 800);
                    arrived = true;
                    pictures.Arrive(true);
                });
            }
            if (place.Index == 2) {
                // The key comes once the second output's run has ended: what the supervisor
                // did with that end is told before this one.
                backend.At(3s, [&] {
                    {
                        std::unique_lock lock(mutex);
                        changed.wait_for(lock, 60s, [&] { return secondEnded; });
                    }
                    backend.Key(*rain(), 'A');
                });
            }
            backend.At(5s, [&] { runs->Idle(stop); });
            saver::SaverBackend saverBackend(backend, messages[place.Index]);
            mine.Code = saver::RunMonitor(saverBackend, "/usr/bin/pluie-saver", settings, place,
                                          saver::RunWindow::Layer, stop, 4242);
            if (place.Index == 1) {
                std::lock_guard lock(mutex);
                secondEnded = true;
                changed.notify_all();
            }
            return mine.Code;
        },
        true);
    Event added;
    added.What = Event::Kind::MonitorAdded;
    added.Monitor = third;
    runs->Tell(added);
    const saver::MonitorRunsEnd end = [&] {
        try {
            return saver::SuperviseMonitorRuns(*runs, monitors);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            return saver::MonitorRunsEnd{-1, -1};
        }
    }();
    runs.reset();

    EXPECT_EQ(end.Code, 0);
    EXPECT_EQ(end.Signal, 0);
    EXPECT_EQ(seen[1].Code, saver::kMonitorGone) << "the output gone took its rain";
    EXPECT_EQ(seen[2].Code, 0) << "the key's output ends by itself";
    EXPECT_EQ(seen[0].Code, saver::kEndedWithAnother) << "the first one with it";
    const ui::TSize sizes[] = {{1280, 720}, {0, 0}, {1600, 900}};
    for (std::size_t i : {0u, 2u}) {
        SCOPED_TRACE("output " + std::to_string(i + 1));
        ASSERT_TRUE(seen[i].Taken);
        EXPECT_TRUE(messages[i].str().empty()) << messages[i].str();
        EXPECT_EQ(seen[i].Window.Width, sizes[i].Width);
        EXPECT_EQ(seen[i].Window.Height, sizes[i].Height);
        EXPECT_EQ(seen[i].Grid, GridGrownTo(preset, sizes[i]));
        EXPECT_GT(seen[i].LitRightOfPreset, 1000) << "rain right of the preset's grid";
    }
    EXPECT_NE(seen[0].Slots, seen[2].Slots);
}

} // namespace
