#!/usr/bin/env bash
# wine.sh PROGRAM [ARGS...]: runs one Windows program under Wine and exits with its exit code, so that it
# can serve as ctest's CMAKE_CROSSCOMPILING_EMULATOR:
#   cmake ... -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/windows/wine.sh"
# The caller's WINEPREFIX (default: ./wine), WINEPATH and DISPLAY are used as they are; without a display
# it starts an Xvfb for this one program. Every QT_* variable of the caller (ctest's ENVIRONMENT
# properties among them) reaches the program, through Wine's WINEQT_ renaming.
set -u
# shellcheck source=scripts/windows/wine-env.sh
source "$(dirname "$0")/wine-env.sh"
wine_prepare "${WINEPREFIX:-$PWD/wine}" || exit 125
while IFS= read -r name; do
    export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_')
wine_start_display || exit 125
wine_run "$@"
status=$?
wine_stop_display
exit "$status"
