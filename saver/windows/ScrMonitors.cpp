#include "saver/windows/ScrMonitors.h"

#include "saver/SaverRain.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace saver::windows {

namespace {

// How long the first process waits for the others to end before it ends them itself: each
// ends within a tick of the event, and a tick's waits are cut short by a stop request.
constexpr DWORD kChildEndMs = 10000;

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

bool OnTheDesktop(const ScrMonitor& monitor) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Bounded by the command line's reading: no sum overflows.
    return monitor.Left >= left && monitor.Top >= top &&
           monitor.Left + monitor.Width <= left + width &&
           monitor.Top + monitor.Height <= top + height;
}

MonitorGroup::MonitorGroup(const std::vector<ui::Monitor>& monitors, std::ostream& messages)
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
        const ui::TRect& m = monitors[i].Area;
        const ScrMonitor arg{m.Left,
                             m.Top,
                             m.Width(),
                             m.Height(),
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
    Watch(children_);
}

MonitorGroup::MonitorGroup(const ScrMonitor& monitor) {
    end_ = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(monitor.EndEvent));
    leader_ = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(monitor.Leader));
    run_ = GetProcessId(leader_);
    quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Watch({leader_});
}

void MonitorGroup::Watch(const std::vector<void*>& processes) {
    // Each wait holds the quit event and the run's event besides its processes.
    constexpr std::size_t kPerWait = MAXIMUM_WAIT_OBJECTS - 2;
    std::size_t first = 0;
    do {
        const std::size_t count = std::min(kPerWait, processes.size() - first);
        std::vector<HANDLE> waits{quit_, end_};
        waits.insert(waits.end(), processes.begin() + static_cast<std::ptrdiff_t>(first),
                     processes.begin() + static_cast<std::ptrdiff_t>(first + count));
        first += count;
        watchers_.emplace_back([this, waits = std::move(waits)] {
            // A handle that is not what the command line says (a run started by hand) fails
            // the wait: the run then ends at once rather than outlive its first process unseen.
            const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(waits.size()),
                                                      waits.data(), FALSE, INFINITE);
            if (woke == WAIT_OBJECT_0) {
                return; // this process's own end
            }
            // A process of the run ended, perhaps killed before it could set the event: set it
            // for the others, which may not be watching that process.
            SetEvent(end_);
            saver::RequestStop();
        });
    } while (first < processes.size());
}

MonitorGroup::~MonitorGroup() {
    if (end_ != nullptr) {
        SetEvent(end_);
    }
    if (quit_ != nullptr) {
        SetEvent(quit_);
    }
    for (std::thread& watcher : watchers_) {
        watcher.join();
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
    for (void* handle : {end_, quit_, self_, leader_}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

} // namespace saver::windows
