#pragma once

#include "ui/Forms.h"

namespace pluie {

// The program's run on the given application: the rain window (which shows the settings
// dialog while it is created), the hidden settings instance, then the main loop. Errors that
// leave the start-up are shown in the error box. Returns the exit code, 0 on every path. A
// failure of the backend itself (ui::BackendFailure) is no error of the program and no box
// could show it: it is passed on to the caller.
int RunProgram(ui::TApplication& app);

} // namespace pluie
