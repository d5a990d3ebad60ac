#pragma once
// The session bus, as Qt will look for it. Qt's accessibility bridge asks for the session bus
// when the first window is shown. With DBUS_SESSION_BUS_ADDRESS unset, the D-Bus library
// looks for the user's bus at $XDG_RUNTIME_DIR/bus and, when there is none there, on X11
// "autolaunches" one: dbus-launch starts a dbus-daemon for the X display, and both stay until
// the X server ends. From a bare X session (a saver that xautolock starts, say) every start of
// the programs would leave one pair more while no such bus runs.

namespace ui::x11 {

// Called before Qt starts. When DBUS_SESSION_BUS_ADDRESS is unset or empty, no socket of the
// user's is at $XDG_RUNTIME_DIR/bus, and no bus that an earlier autolaunch started holds the
// X display's selection for this user and machine, the variable is set to "disabled:": an
// address of no transport that the library knows, so that a connection fails at once and
// nothing is started; Qt then goes on without the bus, as it does where none can be reached.
// A bus that is there (named by the variable, the user's socket, an autolaunched one) is
// left to Qt as it finds it. The variable is inherited by the processes that the program
// starts.
void KeepSessionBusFromAutolaunch();

} // namespace ui::x11
