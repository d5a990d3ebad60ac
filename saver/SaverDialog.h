#pragma once
// The settings dialog alone, as a screen saver's settings command shows it: "Réglages" as the
// main window, no rain after it. It reads and writes the settings file in the current folder,
// as the program's dialog does.

#include "ui/Forms.h"

#include <functional>

namespace saver {

// Runs the dialog until it closes (its close button, which writes the file, or its
// countdown). created, when set, sees the dialog's window once it exists, before it is shown
// (the system's settings page passes a window that it should belong to). Errors that leave
// the start-up are shown in the error box. Returns the exit code, 0.
int RunSettingsDialog(ui::TApplication& app, const std::function<void(ui::TForm&)>& created = {});

} // namespace saver
