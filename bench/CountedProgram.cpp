// pluie-counted: the program's own run (the same libraries and entry as build/pluie) on the Qt
// backend wrapped in a counting backend. At exit it prints one line with the rain's ticks, the
// time they took and the CPU time the process spent on them. Nothing that the run does is
// changed: it reads Ecran.txt in the current folder and ends on a key press like the program;
// the rain window's timer handler is only wrapped, once the window is shown, to count ticks.

#include "app/Program.h"
#include "assets/Assets.h"
#include "bench/CountingBackend.h"
#include "rain/Unit1.h"
#include "ui/Forms.h"
#include "ui/qt/QtBackend.h"

#include <cstdio>

int main(int argc, char** argv) {
    ui::qt::QtBackend qt(argc, argv);
    qt.SetApplicationIcon(assets::AppIcon());
    bench::CountingBackend backend(qt);
    backend.OnRainShown = [&backend] {
        ui::TNotifyEvent tick = Form1->Timer1.OnTimer();
        Form1->Timer1.SetOnTimer([tick, &backend](ui::TObject* sender) {
            tick(sender);
            backend.TickDone();
        });
    };
    int code = 0;
    {
        ui::TApplication app(backend, "pluie");
        code = pluie::RunProgram(app);
    }
    backend.Report(stdout);
    return code;
}
