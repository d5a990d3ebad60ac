/*
 * Starts one process per monitor and reports their ends one at a time, and holds the monitor
 * process's side of the same arrangement. Start passes two inheritable handles as numbers on the
 * command line and registers a system wait on the new process. When that process ends, a pool
 * thread queues its index and wakes Wait, which turns it into an event with the exit code. In the
 * child, a watcher thread waits on the same two handles and asks the run to stop. The slots are
 * not locked, so Start, Wait and Kill belong on one thread.
 */
#include "saver/windows/ProcessMonitorRuns.h"

#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <string>

namespace saver::windows {

namespace {

std::wstring ProgramFile() {
    // A path that does not fit comes back cut, with the buffer's full size as the count, so only a
    // smaller count means a whole path; otherwise the buffer doubles, 260 to 520 and on.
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

// The desktop's corner is negative when a monitor lies left of or above the primary one. With left
// -1920 and width 3840, a monitor at -1920 that is 1920 wide ends at 0, within the limit of 1920.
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

ProcessMonitorRuns::ProcessMonitorRuns(std::ostream& messages, const char* program)
    : messages_(messages), program_(program) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    end_ = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    changed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE self = nullptr;
    // GetCurrentProcess gives a pseudo handle that would mean the child itself once used there;
    // the duplicate is a real handle that names this process in every child.
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                        SYNCHRONIZE, TRUE, 0)) {
        self_ = self;
    }
}

ProcessMonitorRuns::~ProcessMonitorRuns() {
    if (end_ != nullptr) {
        SetEvent(end_);
    }
    for (const std::unique_ptr<Slot>& slot : slots_) {
        if (!slot) {
            continue;
        }
        // Waits for a call of Ended in progress, so that none comes after the slot is gone.
        UnregisterWaitEx(slot->Watch, INVALID_HANDLE_VALUE);
        CloseHandle(slot->Process);
    }
    // Closed only after every wait is unregistered, since Ended sets changed_ until then.
    for (void* handle : {end_, self_, changed_}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

// Touches only the queue under the mutex, never the slots, which the supervising thread uses
// without a lock.
void __stdcall ProcessMonitorRuns::Ended(void* context, unsigned char /*timedOut*/) {
    auto& slot = *static_cast<Slot*>(context);
    ProcessMonitorRuns& runs = *slot.Runs;
    {
        std::lock_guard lock(runs.mutex_);
        runs.ended_.push_back(slot.Index);
    }
    SetEvent(runs.changed_);
}

bool ProcessMonitorRuns::Start(std::size_t index, const ui::Monitor& monitor) {
    // The constructor does not report a handle that could not be made; it shows here as null, and
    // no run starts.
    if (end_ == nullptr || self_ == nullptr || changed_ == nullptr) {
        messages_ << program_ << ": les moniteurs restent sans pluie (erreur " << GetLastError()
                  << ")" << std::endl;
        return false;
    }
    const ui::TRect& m = monitor.Area;
    const ScrMonitor arg{m.Left,
                         m.Top,
                         m.Width(),
                         m.Height(),
                         static_cast<std::uint32_t>(index),
                         reinterpret_cast<std::uintptr_t>(end_),
                         reinterpret_cast<std::uintptr_t>(self_)};
    const std::wstring program = ProgramFile();
    std::wstring line = L"\"" + program + L"\" /s " + ui::win32::Wide(ScrMonitorArgument(arg));
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    // The error stream is shared, so that a start-up error of a monitor's run is seen.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Inheritance must be on: an inherited handle keeps its value in the child, which is what
    // makes the numbers in the "/m:" argument usable there.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &start, &process)) {
        messages_ << program_ << ": le moniteur " << (index + 1) << " reste sans pluie (erreur "
                  << GetLastError() << ")" << std::endl;
        return false;
    }
    CloseHandle(process.hThread);
    // The system let this process, which it started, take the foreground; the first monitor's
    // window, which takes the keyboard, is its run's.
    if (index == 0) {
        AllowSetForegroundWindow(process.dwProcessId);
    }
    if (slots_.size() <= index) {
        slots_.resize(index + 1);
    }
    // On the heap because the system keeps its address as the callback's context, while slots_ may
    // move its elements when it grows.
    auto slot = std::make_unique<Slot>();
    slot->Runs = this;
    slot->Index = index;
    slot->Process = process.hProcess;
    HANDLE watch = nullptr;
    // A process handle stays signalled after the end, so without the once-only flag the callback
    // would repeat.
    if (!RegisterWaitForSingleObject(&watch, process.hProcess, &ProcessMonitorRuns::Ended,
                                     slot.get(), INFINITE, WT_EXECUTEONLYONCE)) {
        messages_ << program_ << ": le moniteur " << (index + 1) << " reste sans pluie (erreur "
                  << GetLastError() << ")" << std::endl;
        // A run whose end could not be noticed is not left going; termination is asynchronous,
        // hence the wait.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        return false;
    }
    slot->Watch = watch;
    slots_[index] = std::move(slot);
    return true;
}

// The queue is read before the deadline, so a noted end wins over a timeout. Two ends may set
// changed_ only once: if runs 0 and 2 end together, this call returns one and the next finds the
// other without waiting. A leftover signal costs one more turn of the loop.
MonitorRuns::Event ProcessMonitorRuns::Wait(std::optional<Clock::time_point> deadline) {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!ended_.empty()) {
                const std::size_t run = ended_.front();
                ended_.erase(ended_.begin());
                DWORD code = 1;
                GetExitCodeProcess(slots_[run]->Process, &code);
                return Event{Event::Kind::Ended, run, static_cast<int>(code), 0};
            }
        }
        DWORD wait = INFINITE;
        if (deadline) {
            const auto left = *deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                return Event{Event::Kind::Timeout, 0, 0, 0};
            }
            // Rounded up: a wait that ends before the deadline would only come back here.
            wait = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        WaitForSingleObject(changed_, wait);
    }
}

void ProcessMonitorRuns::Stop(std::size_t /*index*/, int /*signal*/) {
    SetEvent(end_);
}

// Does not wait or free the slot: the end comes through Ended and Wait like any other, and the
// handle stays open until the destructor.
void ProcessMonitorRuns::Kill(std::size_t index) {
    if (index < slots_.size() && slots_[index]) {
        TerminateProcess(slots_[index]->Process, 1);
    }
}

// The watcher keeps a reference to stop, which must outlive this object.
SupervisedRun::SupervisedRun(const ScrMonitor& monitor, RunStop& stop) {
    end_ = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(monitor.EndEvent));
    supervisor_ = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(monitor.Supervisor));
    group_ = GetProcessId(supervisor_);
    quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watcher_ = std::thread([this, &stop] {
        // When several are signalled the lowest index is returned, so quit_ comes first and this
        // run's own end wins.
        const HANDLE waits[] = {quit_, end_, supervisor_};
        const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0) {
            return; // this run's own end
        }
        if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_OBJECT_0 + 2) {
            stop.RequestForAnother();
        } else {
            stop.Request();
        }
    });
}

SupervisedRun::~SupervisedRun() {
    SetEvent(quit_);
    // Joined before end_ is set and the handles are closed, so the watcher neither takes this
    // run's own signal for another's nor waits on a closed handle.
    watcher_.join();
    SetEvent(end_);
    for (void* handle : {quit_, end_, supervisor_}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

} // namespace saver::windows
