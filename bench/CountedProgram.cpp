// pluie-counted: the program's own run (the same libraries and entry as pluie, or pluie.exe on
// Windows) on the system's backend (Qt, or Win32) wrapped in the counting backend. At exit it
// prints one line with the rain's ticks, the time they took and the CPU time the process spent
// on them (bench/run.sh and bench/windows.sh read it). Nothing that the run does is changed: it
// reads Ecran.txt in the current folder and ends on a key press like the program; the rain
// window's timer handler is only wrapped, once the window is shown, to count ticks.

#include "app/Program.h"
#include "bench/CountingBackend.h"
#include "rain/Unit1.h"
#include "ui/Forms.h"

#ifdef _WIN32
#include "ui/win32/Win32Backend.h"
#else
#include "assets/Assets.h"
#include "ui/qt/QtBackend.h"
#endif

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    ui::win32::Win32Backend system;
    const std::string exePath = ui::win32::ExecutablePath();
#else
    ui::qt::QtBackend system(argc, argv);
    system.SetApplicationIcon(assets::AppIcon());
    const std::string exePath = "pluie";
#endif
    bench::CountingBackend backend(system);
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
        ui::TApplication app(backend, exePath);
        code = pluie::RunProgram(app);
    }
    backend.Report(stdout);
    return code;
}
