// pluie-counted.exe: the Windows program's own run (the same libraries and entry as pluie.exe)
// on the Win32 backend wrapped in the counting backend. At exit it prints one line with the
// rain's ticks, the time they took and the CPU time spent on them (bench/windows.sh reads it).

#include "app/Program.h"
#include "bench/CountingBackend.h"
#include "rain/Unit1.h"
#include "ui/Forms.h"
#include "ui/win32/Win32Backend.h"

#include <cstdio>

int main() {
    ui::win32::Win32Backend win32;
    bench::CountingBackend backend(win32);
    // Each of the rain's ticks is counted once the rain window is on screen.
    backend.OnRainShown = [&backend] {
        ui::TNotifyEvent tick = Form1->Timer1.OnTimer();
        Form1->Timer1.SetOnTimer([tick, &backend](ui::TObject* sender) {
            tick(sender);
            backend.TickDone();
        });
    };
    int code = 0;
    {
        ui::TApplication app(backend, ui::win32::ExecutablePath());
        code = pluie::RunProgram(app);
    }
    backend.Report(stdout);
    return code;
}
