/*
 * Asks for the primary screen's size in a forked child, so that a display failure that ends the
 * process leaves the caller running. The child sends width and height through a pipe as two ints.
 * The parent accepts them only complete and positive, then reaps the child; otherwise the result
 * is empty.
 */
#include "launcher/PrimaryScreen.h"

#include "ui/qt/QtBackend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pluie::desktop {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

std::optional<ui::TSize> PrimaryScreenSize(int argc, char** argv) {
    if (!HasDisplay()) {
        return std::nullopt;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        // What Qt says while it starts is no concern of the user's: the program says it again.
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) {
            dup2(quiet, STDERR_FILENO);
        }
        std::optional<ui::TSize> size;
        try {
            ui::qt::QtBackend backend(argc, argv);
            size = backend.PrimaryScreenSize();
        } catch (const ui::qt::DisplayUnusable&) {
            _exit(1);
        }
        if (size) {
            const int values[2] = {size->Width, size->Height};
            const ssize_t written = write(ends[1], values, sizeof values);
            static_cast<void>(written);
        }
        // Leaves without running the exit handlers and static destructors inherited from the
        // parent.
        _exit(0);
    }
    // The parent's write end must be closed before the read: while it is open, a child that exits
    // without writing would leave the read waiting forever instead of returning 0.
    close(ends[1]);
    std::optional<ui::TSize> result;
    if (child > 0) {
        int values[2] = {0, 0};
        ssize_t got = 0;
        while ((got = read(ends[0], values, sizeof values)) < 0 && errno == EINTR) {
        }
        if (got == static_cast<ssize_t>(sizeof values) && values[0] > 0 && values[1] > 0) {
            result = ui::TSize{values[0], values[1]};
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(ends[0]);
    return result;
}

} // namespace pluie::desktop
