# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under Wine (Debian 12's wine64 8.0, packages wine and
# wine64; no wine32 is needed for 64-bit programs).
#
#   source scripts/windows/wine-env.sh
#   wine_prepare build-windows/wine          # a prefix of our own, made once
#   wine_path_add "$qt/bin" build-windows/bin  # where DLLs are looked for, besides the exe's folder
#   wine_env QPA_PLATFORM=offscreen           # QT_QPA_PLATFORM=offscreen for the Windows side
#   wine_start_display                        # the display there is, or an Xvfb of our own
#   wine_keep_server                          # optional: one wineserver for all the runs that follow
#   wine_run build-windows/tests/foo.exe -o out.txt,txt   # its exit code is wine_run's
#   wine_stop                                 # the prefix's wineserver and our Xvfb end
#
# Pitfalls this deals with:
# - Wine hides every variable whose name begins with QT_ (and VK_) from the Windows side and hands the
#   Windows program WINEQT_X as QT_X instead; wine_env QPA_PLATFORM=... exports WINEQT_QPA_PLATFORM.
# - Run without a console window, Qt logs through OutputDebugString, which Wine drops, and a Qt Test
#   suite prints nothing at all, not even its results. QT_FORCE_STDERR_LOGGING=1 (set by wine_prepare)
#   brings the results back on stdout and qDebug and friends on stderr; -o FILE,txt writes either way.
# - Without a window manager each hide of a window Wine manages waits 2 s for an answer that never
#   comes: HKCU\Software\Wine\X11 Driver Managed=N stops Wine from asking.
# - The first start of a prefix offers to install Mono and Gecko in a dialog: WINEDLLOVERRIDES below
#   keeps mscoree and mshtml off, so wineboot runs unattended.
# - Fonts: Debian's Wine does not load its own fonts (fonts-wine: Tahoma, MS Sans Serif, ...) from
#   /usr/share/wine/fonts, so Windows programs see only the host's fontconfig fonts, and a request for
#   "MS Sans Serif" or "Consolas" falls back to whatever comes first (C059 here). wine_prepare copies them
#   into the prefix's Fonts folder and has Wine offer DejaVu Sans Mono under the name Consolas.
# - The offscreen platform plugin of a Windows Qt renders text with FreeType from the folder
#   QT_QPA_FONTDIR names (default: Qt's lib/fonts, which has none). wine_prepare points it at a folder of
#   the same fonts in the prefix.

_wine_env_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# wine_prepare DIR: exports WINEPREFIX=DIR (absolute) and the settings every run shares; makes the prefix
# the first time (once, when several callers race). Returns non-zero when wineboot fails.
wine_prepare() {
    local dir=$1 lock status=0
    mkdir -p "$dir"
    WINEPREFIX=$(cd "$dir" && pwd)
    export WINEPREFIX WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
    case ";${WINEDLLOVERRIDES:-};" in
    *";winemenubuilder.exe=d;"*) ;;
    # No Mono or Gecko offers; no Start-menu entries copied into the host's desktop menus.
    *) export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" ;;
    esac
    export WINEQT_FORCE_STDERR_LOGGING=1
    export WINEQT_QPA_FONTDIR='C:\windows\Fonts'
    export WINEPATH=${WINEPATH:-}
    [ -f "$WINEPREFIX/.dravik-ready" ] && return 0
    exec {lock}>"$WINEPREFIX/.dravik-lock"
    flock "$lock"
    [ -f "$WINEPREFIX/.dravik-ready" ] || _wine_make_prefix || status=$?
    exec {lock}>&-
    return "$status"
}

_wine_make_prefix() {
    # wineboot sets up without a display; no X server is needed for it.
    DISPLAY='' wine wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1 || {
        echo "wine-env: wineboot failed in $WINEPREFIX:" >&2
        tail -n 20 "$WINEPREFIX/wineboot.log" >&2
        return 1
    }
    {
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f &&
            wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Consolas /t REG_SZ /d 'DejaVu Sans Mono' /f
    } >>"$WINEPREFIX/wineboot.log" 2>&1 || {
        echo "wine-env: reg add failed in $WINEPREFIX (see wineboot.log)" >&2
        return 1
    }
    cp /usr/share/wine/fonts/* /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # The registry reaches the prefix's files only when its wineserver ends.
    wineserver -w
    touch "$WINEPREFIX/.dravik-ready"
}

# wine_path_add DIR...: Windows looks for DLLs in these folders too (after the exe's own folder).
wine_path_add() {
    local dir
    for dir in "$@"; do
        dir=$(cd "$dir" && pwd)
        WINEPATH="${WINEPATH:+$WINEPATH;}Z:${dir//\//\\}"
    done
    export WINEPATH
}

# wine_env NAME=VALUE...: sets QT_NAME=VALUE for the Windows side (through Wine's WINEQT_ renaming).
wine_env() {
    local pair
    for pair in "$@"; do
        export "WINEQT_${pair%%=*}=${pair#*=}"
    done
}

# wine_start_display: keeps the display there is, or starts an Xvfb (ended by wine_stop_display or
# wine_stop). Call it in the shell that will end it, not in a pipeline or $(...): a subshell would start
# a server nobody stops.
wine_start_display() {
    [ -z "${DISPLAY:-}" ] || return 0
    # shellcheck source=scripts/xvfb.sh
    source "$_wine_env_dir/../xvfb.sh"
    local status=0
    _wine_xvfb_dir=$(mktemp -d)
    start_xvfb wine-env "$_wine_xvfb_dir" || status=$?
    _wine_xvfb_pid=$XVFB_PID
    ((status == 0)) || wine_stop_display
    return "$status"
}

# wine_keep_server: keeps the prefix's wineserver and Wine's own services running between programs, until
# wine_stop: each program then starts in a fraction of a second instead of one to three.
wine_keep_server() {
    wineserver -p && wine wineboot >/dev/null 2>&1
}

# wine_run PROGRAM [ARGS...]: runs a Windows program on the display. Returns the program's exit code.
wine_run() {
    if [ -z "${DISPLAY:-}" ]; then
        echo "wine-env: no display; call wine_start_display first" >&2
        return 125
    fi
    wine "$@"
}

# wine_stop_display: ends the Xvfb wine_start_display started, if it did.
wine_stop_display() {
    if [ -n "${_wine_xvfb_pid:-}" ]; then
        kill "$_wine_xvfb_pid" 2>/dev/null
        wait "$_wine_xvfb_pid" 2>/dev/null
        rm -rf "$_wine_xvfb_dir"
        _wine_xvfb_pid=""
        unset DISPLAY
    fi
    return 0
}

# wine_stop: ends the prefix's wineserver (and with it every Windows process left), then our Xvfb.
wine_stop() {
    [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null
    wine_stop_display
}
