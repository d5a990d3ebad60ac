# What every script of tests/wine starts with: the library of the Windows programs under Wine
# (tests/lib/wine.sh) and the session for the program given as the script's first argument.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib/wine.sh"
start_wine_session "${1:?usage: $0 path/to/program.exe}"
