#!/usr/bin/env bash
# The resources of pluie.scr as the system reads them (the Properties page, the loader): a
# version block of its own (description, product name, version 1.0.0.0, copyright) and a
# manifest that declares per-monitor DPI awareness, while pluie.exe's manifest declares none
# (the system stretches the program's window, and its dialog keeps its layout).
# Usage: scr_resources.sh path/to/pluie.scr path/to/pluie.exe path/to/resource-info.exe
source "$(dirname "$0")/lib.sh"
EXE=$(readlink -f "${2:?usage: $0 pluie.scr pluie.exe resource-info.exe}")
INFO=$(readlink -f "${3:?usage: $0 pluie.scr pluie.exe resource-info.exe}")

# The value of resource NAME of program $1, as resource-info prints it.
resource() {
    LC_ALL=C.UTF-8 "$WINE_RUN" "$INFO" "$(winepath -w "$1" 2>/dev/null)" | tr -d '\r' |
        awk -F '\t' -v name="$2" '$1 == name { print $2 }'
}

expect_eq "description" "$(resource "$PLUIE" FileDescription)" "Pluie"
expect_eq "product name" "$(resource "$PLUIE" ProductName)" "Pluie"
expect_eq "fixed version" "$(resource "$PLUIE" version)" "1.0.0.0"
expect_eq "file version" "$(resource "$PLUIE" FileVersion)" "1.0.0.0"
expect_eq "product version" "$(resource "$PLUIE" ProductVersion)" "1.0.0.0"
expect_eq "copyright" "$(resource "$PLUIE" LegalCopyright)" "Copyright © 2026 the pluie developers"

manifest=$(resource "$PLUIE" manifest)
case "$manifest" in
*'<dpiAwareness'*'>PerMonitorV2, PerMonitor</dpiAwareness>'*) pass "the saver is per-monitor aware (v2)" ;;
*) fail "the saver's manifest declares no per-monitor awareness: $manifest" ;;
esac
case "$manifest" in
*'<dpiAware'*'>true/pm</dpiAware>'*) pass "per-monitor aware where v2 is not known" ;;
*) fail "the saver's manifest has no dpiAware fallback: $manifest" ;;
esac
case "$manifest" in
*Microsoft.Windows.Common-Controls*'version="6.0.0.0"'*) pass "the saver names common controls 6.0" ;;
*) fail "the saver's manifest does not name common controls 6.0: $manifest" ;;
esac

exe_manifest=$(resource "$EXE" manifest)
case "$exe_manifest" in
"") fail "pluie.exe has no manifest" ;;
*[Dd]pi*) fail "pluie.exe's manifest declares a DPI awareness: $exe_manifest" ;;
*) pass "pluie.exe's manifest declares no DPI awareness" ;;
esac
expect_eq "pluie.exe's version is unchanged" "$(resource "$EXE" version)" "1.0.0.0"
finish
