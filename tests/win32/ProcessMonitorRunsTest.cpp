// The run of pluie.scr over several monitors as processes (saver/windows/ProcessMonitorRuns),
// under Wine: the supervisor's part starts this program itself once per monitor with "/s /m:",
// and each such process is a stand-in for a monitor's run, doing what the test asked of it
// (ending by itself with a code, waiting for its stop, or never ending), so that what the
// processes do to one another is seen without a rain: the event that the first run to end sets
// ends the others without the supervisor, the supervisor's end ends them, a run that ignores
// its stop is killed, and each end comes with the process's exit code.

// The system's headers first, then the library's: none of its names may be a macro of
// windows.h.
#include "ui/win32/Win32Internal.h"

#include "saver/MonitorRun.h"
#include "saver/SaverRain.h"
#include "saver/ScrOptions.h"
#include "saver/windows/ProcessMonitorRuns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// What a monitor's stand-in does, in the environment of the processes started after it is set.
constexpr const wchar_t* kBehaviour = L"PLUIE_TEST_RUN";
// A stand-in's exit code when nothing came that should have: the supervisor's part is at fault.
constexpr int kNothingCame = 9;
// Where a stand-in gives up: far beyond what any of its waits takes, and the grace.
constexpr auto kLimit = std::chrono::seconds(60);

// A monitor's stand-in, given "/s /m:..." and its behaviour: "exit:N" ends at once with N;
// "wait" waits for its stop and ends as a monitor's run does (kEndedWithAnother when another
// run's end asked for it, else 0); "ignore" takes no notice of its stop.
int StandIn(std::string_view monitorArgument, std::string_view behaviour) {
    const std::vector<std::string_view> args{"/s", monitorArgument};
    const saver::ScrOptions options = saver::ParseScrOptions(args);
    if (!options.Error.empty() || !options.Monitor) {
        return 2;
    }
    saver::RunStop stop;
    const saver::windows::SupervisedRun supervised(*options.Monitor, stop);
    if (behaviour.starts_with("exit:")) {
        return std::atoi(std::string(behaviour.substr(5)).c_str());
    }
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < end) {
        if (behaviour == "wait" && stop.Requested()) {
            return stop.ForAnother() ? saver::kEndedWithAnother : 0;
        }
        Sleep(10);
    }
    return kNothingCame;
}

std::string Behaviour() {
    wchar_t value[64] = {};
    const DWORD n = GetEnvironmentVariableW(kBehaviour, value, 64);
    std::string out;
    for (DWORD i = 0; i < n && i < 64; ++i) {
        out.push_back(static_cast<char>(value[i]));
    }
    return out;
}

std::vector<ui::Monitor> Monitors(std::size_t count) {
    std::vector<ui::Monitor> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int left = static_cast<int>(i) * 100;
        out[i].Area = ui::TRect{left, 0, left + 100, 100};
    }
    return out;
}

// The platform's part as the supervisor uses it, each monitor's stand-in given its behaviour
// as it starts, and what came of each run noted: its exit code, whether it was stopped or
// killed.
class Noted final : public saver::MonitorRuns {
public:
    Noted(saver::MonitorRuns& inner, std::vector<std::string> behaviours)
        : inner_(inner), behaviours_(std::move(behaviours)) {}

    bool Start(std::size_t index, const ui::Monitor& monitor) override {
        const std::wstring behaviour(behaviours_[index].begin(), behaviours_[index].end());
        SetEnvironmentVariableW(kBehaviour, behaviour.c_str());
        return inner_.Start(index, monitor);
    }
    Event Wait(std::optional<Clock::time_point> deadline) override {
        const Event event = inner_.Wait(deadline);
        if (event.What == Event::Kind::Ended) {
            codes[event.Run] = event.Code;
        }
        return event;
    }
    void Stop(std::size_t index, int signal) override { inner_.Stop(index, signal); }
    void Kill(std::size_t index) override {
        killed.push_back(index);
        inner_.Kill(index);
    }
    Clock::time_point Now() override { return inner_.Now(); }

    std::map<std::size_t, int> codes;
    std::vector<std::size_t> killed;

private:
    saver::MonitorRuns& inner_;
    std::vector<std::string> behaviours_;
};

struct SuperviseCase {
    const char* Name;
    std::vector<std::string> Behaviours;
    int Code;                         // the supervisor's
    std::map<std::size_t, int> Codes; // each run's
    std::vector<std::size_t> Killed;
};

void PrintTo(const SuperviseCase& c, std::ostream* os) {
    *os << c.Name;
}

class SuperviseTest : public ::testing::TestWithParam<SuperviseCase> {};

TEST_P(SuperviseTest, EndsEveryRunWithTheFirstEndsCode) {
    const SuperviseCase& c = GetParam();
    std::ostringstream messages;
    saver::windows::ProcessMonitorRuns processes(messages, "pluie.scr");
    Noted runs(processes, c.Behaviours);
    const saver::MonitorRunsEnd end =
        saver::SuperviseMonitorRuns(runs, Monitors(c.Behaviours.size()));
    EXPECT_EQ(end.Code, c.Code);
    EXPECT_EQ(end.Signal, 0);
    EXPECT_EQ(runs.codes, c.Codes);
    EXPECT_EQ(runs.killed, c.Killed);
    EXPECT_EQ(messages.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SuperviseTest,
    ::testing::Values(
        // The second monitor's run ends by itself: its code is the whole run's, the others end
        // with it.
        SuperviseCase{"OneEndsTheOthers",
                      {"wait", "exit:5", "wait"},
                      5,
                      {{0, saver::kEndedWithAnother}, {1, 5}, {2, saver::kEndedWithAnother}},
                      {}},
        SuperviseCase{"TheFirstMonitorsEnd",
                      {"exit:0", "wait"},
                      0,
                      {{0, 0}, {1, saver::kEndedWithAnother}},
                      {}},
        // A run that takes no notice of its stop is killed after the grace, exit code 1.
        SuperviseCase{"OneThatIgnoresItsStopIsKilled",
                      {"wait", "exit:0", "ignore"},
                      0,
                      {{0, saver::kEndedWithAnother}, {1, 0}, {2, 1}},
                      {2}}),
    [](const auto& c) { return std::string(c.param.Name); });

// Without the supervisor asking anything: the end of the run that ends first ends the others.
TEST(ProcessMonitorRuns, OneRunsEndEndsTheOthersWithoutTheSupervisor) {
    std::ostringstream messages;
    saver::windows::ProcessMonitorRuns processes(messages, "pluie.scr");
    Noted runs(processes, {"wait", "exit:4", "wait"});
    const std::vector<ui::Monitor> monitors = Monitors(3);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        ASSERT_TRUE(runs.Start(i, monitors[i]));
    }
    const auto deadline = runs.Now() + kLimit;
    while (runs.codes.size() < monitors.size()) {
        ASSERT_NE(runs.Wait(deadline).What, saver::MonitorRuns::Event::Kind::Timeout)
            << runs.codes.size() << " runs ended";
    }
    const std::map<std::size_t, int> codes{
        {0, saver::kEndedWithAnother}, {1, 4}, {2, saver::kEndedWithAnother}};
    EXPECT_EQ(runs.codes, codes);
}

// A monitor's side in this process, with the handles that a supervisor passes: a process that
// stands in for the supervisor (this program, idle) and an event.
class SupervisedRunTest : public ::testing::Test {
protected:
    SupervisedRunTest() {
        SECURITY_ATTRIBUTES plain{sizeof(plain), nullptr, FALSE};
        event = CreateEventW(&plain, TRUE, FALSE, nullptr);
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(path) + L"\" --idle";
        STARTUPINFOW start{};
        start.cb = sizeof(start);
        PROCESS_INFORMATION process{};
        if (CreateProcessW(path, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                           &process)) {
            CloseHandle(process.hThread);
            supervisor = process.hProcess;
        }
    }
    ~SupervisedRunTest() override {
        if (supervisor != nullptr) {
            TerminateProcess(supervisor, 0);
            CloseHandle(supervisor);
        }
        if (event != nullptr) {
            CloseHandle(event);
        }
    }

    // The "/m:" of a monitor's run naming copies of the event and of the supervisor's process
    // (the run closes those it is given).
    saver::ScrMonitor Monitor() const {
        HANDLE e = nullptr;
        HANDLE s = nullptr;
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &e, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        DuplicateHandle(GetCurrentProcess(), supervisor, GetCurrentProcess(), &s, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        return saver::ScrMonitor{0,
                                 0,
                                 100,
                                 100,
                                 0,
                                 reinterpret_cast<std::uintptr_t>(e),
                                 reinterpret_cast<std::uintptr_t>(s)};
    }

    // Waits (within the limit) until stop is asked for.
    static bool Asked(const saver::RunStop& stop) {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (!stop.Requested()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Sleep(10);
        }
        return true;
    }

    HANDLE event = nullptr;
    HANDLE supervisor = nullptr;
};

TEST_F(SupervisedRunTest, TheEventSetAsksTheRunToEndForAnother) {
    ASSERT_NE(supervisor, nullptr);
    saver::RunStop stop;
    const saver::windows::SupervisedRun run(Monitor(), stop);
    EXPECT_EQ(run.Group(), GetProcessId(supervisor));
    Sleep(100);
    EXPECT_FALSE(stop.Requested()) << "asked before anything came";
    SetEvent(event);
    ASSERT_TRUE(Asked(stop));
    EXPECT_TRUE(stop.ForAnother());
}

TEST_F(SupervisedRunTest, TheSupervisorsEndAsksTheRunToEndForAnother) {
    ASSERT_NE(supervisor, nullptr);
    saver::RunStop stop;
    const saver::windows::SupervisedRun run(Monitor(), stop);
    TerminateProcess(supervisor, 0);
    ASSERT_TRUE(Asked(stop));
    EXPECT_TRUE(stop.ForAnother());
}

TEST_F(SupervisedRunTest, ItsEndSetsTheEvent) {
    ASSERT_NE(supervisor, nullptr);
    saver::RunStop stop;
    { const saver::windows::SupervisedRun run(Monitor(), stop); }
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(stop.Requested());
}

// Handles that this process never had (a run started by hand): the run is asked to end at
// once, by itself, not for another run.
TEST_F(SupervisedRunTest, HandlesNeverInheritedAskTheRunToEnd) {
    saver::RunStop stop;
    const saver::windows::SupervisedRun run(
        saver::ScrMonitor{0, 0, 100, 100, 0, 2147483632, 2147483636}, stop);
    ASSERT_TRUE(Asked(stop));
    EXPECT_FALSE(stop.ForAnother());
}

} // namespace

int main(int argc, char** argv) {
    // Started by the test itself: a monitor's stand-in, or the supervisor's.
    if (argc == 3 && std::string_view(argv[1]) == "/s") {
        return StandIn(argv[2], Behaviour());
    }
    if (argc == 2 && std::string_view(argv[1]) == "--idle") {
        Sleep(static_cast<DWORD>(std::chrono::milliseconds(kLimit).count()));
        return kNothingCame;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
