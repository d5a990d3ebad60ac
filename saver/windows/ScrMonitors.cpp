#include "saver/windows/ScrMonitors.h"

#include "saver/SaverRain.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <string>

namespace saver::windows {

namespace {

// How long the first process waits for the others to end before it ends them itself: each
// ends within a tick of the event, and a tick's waits are cut short by a stop request.
constexpr DWORD kChildEndMs = 10000;

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC /*dc*/, LPRECT /*area*/, LPARAM data) {
    auto& out = *reinterpret_cast<std::vector<MonitorArea>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        const MonitorArea area{r.left, r.top, r.right - r.left, r.bottom - r.top};
        if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) {
            out.insert(out.begin(), area);
        } else {
            out.push_back(area);
        }
    }
    return TRUE;
}

std::wstring ProgramFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

std::vector<MonitorArea> Monitors() {
    std::vector<MonitorArea> out;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&out));
    if (out.empty()) {
        out.push_back({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    }
    return out;
}

MonitorGroup::MonitorGroup(const std::vector<MonitorArea>& monitors, std::ostream& messages)
    : run_(GetCurrentProcessId()) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    end_ = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                    SYNCHRONIZE, TRUE, 0);
    self_ = self;
    if (end_ == nullptr || quit_ == nullptr || self_ == nullptr) {
        messages << "pluie.scr: les autres moniteurs restent sans pluie (erreur " << GetLastError()
                 << ")" << std::endl;
        return;
    }
    const std::wstring program = ProgramFile();
    for (std::size_t i = 1; i < monitors.size(); ++i) {
        const MonitorArea& m = monitors[i];
        const ScrMonitor arg{m.Left,
                             m.Top,
                             m.Width,
                             m.Height,
                             static_cast<std::uint32_t>(i),
                             reinterpret_cast<std::uintptr_t>(end_),
                             reinterpret_cast<std::uintptr_t>(self_)};
        std::wstring line = L"\"" + program + L"\" /s " + ui::win32::Wide(ScrMonitorArgument(arg));
        STARTUPINFOW start{};
        start.cb = sizeof(start);
        // The error stream is shared, so that a start-up error of another monitor is seen.
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &start, &process)) {
            CloseHandle(process.hThread);
            children_.push_back(process.hProcess);
        } else {
            messages << "pluie.scr: le moniteur " << (i + 1) << " reste sans pluie (erreur "
                     << GetLastError() << ")" << std::endl;
        }
    }
    watcher_ = std::thread([this] { Watch(nullptr); });
}

MonitorGroup::MonitorGroup(const ScrMonitor& monitor) {
    end_ = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(monitor.EndEvent));
    HANDLE leader = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(monitor.Leader));
    run_ = GetProcessId(leader);
    quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watcher_ = std::thread([this, leader] { Watch(leader); });
}

void MonitorGroup::Watch(void* leader) {
    // A handle that is not what the command line says (a run started by hand) fails the wait:
    // the run then ends at once rather than outlive its first process unseen.
    HANDLE waits[3] = {quit_, end_, leader};
    const DWORD count = leader != nullptr ? 3 : 2;
    const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) {
        saver::RequestStop();
    }
    if (leader != nullptr) {
        CloseHandle(leader);
    }
}

MonitorGroup::~MonitorGroup() {
    if (end_ != nullptr) {
        SetEvent(end_);
    }
    if (quit_ != nullptr) {
        SetEvent(quit_);
    }
    if (watcher_.joinable()) {
        watcher_.join();
    }
    if (!children_.empty()) {
        const DWORD count = static_cast<DWORD>(children_.size());
        if (WaitForMultipleObjects(count, children_.data(), TRUE, kChildEndMs) != WAIT_OBJECT_0) {
            for (void* child : children_) {
                TerminateProcess(child, 0);
            }
        }
        for (void* child : children_) {
            CloseHandle(child);
        }
    }
    for (void* handle : {end_, quit_, self_}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

} // namespace saver::windows
