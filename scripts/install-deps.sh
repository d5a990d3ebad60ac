#!/usr/bin/env bash
# Installs every Debian package that building, testing and running pluie needs.
# Does nothing (and needs no network) when they are all present already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libgl-dev
  libfreetype-dev libpng-dev
  clang libclang-rt-dev
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xinerama0-dev libxcb-xfixes0-dev
  xvfb xauth xdotool x11-utils imagemagick
  # The mouse pointer's picture as the X server draws it (the savers' windows hide it), read
  # through XFixes by tests/support/pointer_shown.py.
  libx11-6 libxfixes3
  # The root window's background and the monitors that RandR reports, set in the saver's runs.
  x11-xserver-utils
  fonts-dejavu-core fonts-ipafont-gothic
  valgrind
  # The launcher stopped half-way in its end-to-end run (strace's fault injection).
  strace
  libcap2-bin openssl
  # The Windows program: cross compiler, Wine to run it and its suites, Wine's own fonts (the
  # dialog's "MS Sans Serif" and the message font), Python for the icon's conversion.
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine python3
  # The Windows installer (wixl builds the MSI, msitools reads it back) and the signing of the
  # programs and the installer.
  wixl msitools osslsigncode
  # Linux desktops: Wayland sessions (weston with XWayland, Qt's Wayland plugin), a window
  # manager, the Debian package's tools and its checks.
  weston xwayland qt6-wayland
  # The saver on Wayland compositors: the client library and its protocol tools (the code of
  # the protocols generated at build time), and in its runs a headless compositor with
  # layer-shell, its idle tool, screenshots per output and keys typed through it.
  libwayland-dev libwayland-bin wayland-protocols
  sway swayidle grim wtype
  openbox
  # A nested X server with several monitors, for the screen saver's runs.
  xserver-xephyr
  dpkg-dev lintian desktop-file-utils man-db
  # The idle-time daemons that start the screen saver in its tests, each run as its user runs
  # it (a session bus from dbus-run-session, mate-screensaver's choice made with gsettings, the
  # processes found with pgrep); xscreensaver's data package is the one it needs.
  xscreensaver xscreensaver-data mate-screensaver xsecurelock dbus-bin libglib2.0-bin procps
  # The session bus that the D-Bus library autolaunches on X11 (dbus-launch) and a bus of a
  # test's own: the programs' runs with no bus and with one.
  dbus-x11 dbus-daemon
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another install running on the machine holds the lock: wait for it rather than fail.
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
