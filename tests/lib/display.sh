# The shell library of every script that runs the program under a private X server: the
# end-to-end tests, the fault runs, the soak, the benchmarks and scripts/run.sh. It starts Xvfb
# on a free display, runs the program in a scratch folder, finds its windows, clicks and types
# into them, takes screenshots and counts pixels; and it holds the checks of the test scripts.
#
# Sourcing it only defines functions and variables: it parses no arguments, sets no shell
# options and installs no trap, so it can be sourced as well from `bash -c '...'`. A script
# then calls start_session once, which makes the scratch folder and ends the server and the
# program when the script exits.
#
# Needs: Xvfb, xdotool, xwininfo and xdpyinfo (x11-utils), ImageMagick (import, convert,
# compare, identify, called by their full path).

# Its parts: servers.sh (Xvfb, Xephyr, the window manager), program.sh (the scratch folder, the
# program's run, its settings file), windows.sh (finding, measuring and clicking the program's
# windows), pictures.sh (screenshots and pixel counts), expectations.sh (pass, fail, expect_eq,
# expect_ge, finish) and picture_checks.sh (the settings dialog and the rain on a screenshot).
for part in servers program windows pictures expectations picture_checks; do
    source "$(dirname "${BASH_SOURCE[0]}")/$part.sh"
done
unset part
