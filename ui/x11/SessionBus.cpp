#include "ui/x11/SessionBus.h"

#include "ui/x11/Xcb.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ui::x11 {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The user's bus socket, as the D-Bus library accepts it: a socket owned by the user.
bool HasUserBusSocket() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') {
        return false;
    }
    struct stat info {};
    const std::string path = std::string(runtime) + "/bus";
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid();
}

// The machine's id, from the files that the D-Bus library reads, in its order.
std::string MachineId() {
    for (const char* file : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        std::ifstream stream(file);
        std::string id;
        if (stream >> id && !id.empty()) {
            return id;
        }
    }
    return {};
}

// Whether a bus that dbus-launch autolaunched runs for this user and machine on the X display
// of DISPLAY (the one that the library would autolaunch on): its dbus-launch holds the
// selection _DBUS_SESSION_BUS_SELECTION_<user>_<machine id>, and the library's autolaunch then
// finds that bus and starts nothing.
bool HasAutolaunchedBus() {
    const passwd* user = getpwuid(getuid());
    const std::string machine = MachineId();
    if (user == nullptr || user->pw_name == nullptr || machine.empty()) {
        return false;
    }
    const std::string name =
        "_DBUS_SESSION_BUS_SELECTION_" + std::string(user->pw_name) + "_" + machine;
    xcb_connection_t* connection = xcb_connect(std::getenv("DISPLAY"), nullptr);
    bool running = false;
    if (xcb_connection_has_error(connection) == 0) {
        const ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr));
        if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
            const ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
            running = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
        }
    }
    xcb_disconnect(connection);
    return running;
}

} // namespace

void KeepSessionBusFromAutolaunch() {
    // Without an X display the library autolaunches nothing.
    if (IsSet("DBUS_SESSION_BUS_ADDRESS") || !IsSet("DISPLAY") || HasUserBusSocket() ||
        HasAutolaunchedBus()) {
        return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

} // namespace ui::x11
