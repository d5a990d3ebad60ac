// The program's entry on Windows: the Win32 backend, the application object named after the
// running executable, then the run. The program takes nothing from its command line.

#include "app/Program.h"
#include "ui/Forms.h"
#include "ui/win32/Win32Backend.h"

int main() {
    ui::win32::Win32Backend backend;
    ui::TApplication app(backend, ui::win32::ExecutablePath());
    return pluie::RunProgram(app);
}
