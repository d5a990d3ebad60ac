#pragma once
// The Win32 tests' run of the library's loop: the system delivers what the test did (a click, a
// key, a posted message) only while the loop runs, so a test runs it until what it waits for
// has come, within a limit that only a fault reaches.

#include "ui/Forms.h"

#include <chrono>
#include <functional>

namespace testsupport {

// Runs app's loop until `done` holds or `seconds` have passed; false when they passed first.
inline bool RunUntil(ui::TApplication& app, const std::function<bool()>& done,
                     double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        app.HandleMessage();
    }
    return true;
}

} // namespace testsupport
