#!/usr/bin/env bash
# Builds Qt's base module for 64-bit Windows (MinGW-w64, posix threads) from Debian's own source package
# of the host's Qt, once, into a cache folder outside the clone, and prints that folder. The folder is
# reused for as long as the recipe below (source version, patches, options, toolchain, compiler) is the
# same; a changed recipe gets a folder of its own.
#
#   bash scripts/windows/qt.sh            # prints e.g. /root/.cache/dravik/qt-6.4.2-mingw-0123456789ab
#
# DRAVIK_CACHE (default ~/.cache/dravik) is where it goes; DRAVIK_QT_JOBS (default: every core) how many
# compilers run at once; DRAVIK_QT_KEEP_BUILD=1 keeps the build folder for a look at its logs.
# Progress goes to stderr; stdout has only the folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
toolchain="$here/../../cmake/mingw-w64-x86_64.cmake"
patches=("$here"/qt-patches/*.patch)
cache=${DRAVIK_CACHE:-$HOME/.cache/dravik}
jobs=${DRAVIK_QT_JOBS:-$(nproc)}

say() { echo "qt: $*" >&2; }
trap 'say "failed at line $LINENO"' ERR

# What the program needs of Qt is Core, Gui, Widgets and Test, the windows and offscreen platforms and the
# Windows styles. Everything else is switched off: what is not built costs no CI time. The features kept
# on purpose: accessibility (UI Automation), sessionmanager (a log-off closes the window), systemtrayicon,
# draganddrop and clipboard, filedialog and what it needs, the Fusion, Windows and WindowsVista styles,
# PCRE2, and the bundled FreeType (the offscreen platform renders text with it on Windows), HarfBuzz,
# libpng and zlib. Some unused widgets stay because Qt 6.4.2 does not build without them: the windowsvista
# style needs spinbox, inputdialog and tabwidget, and Widgets' removed_api.cpp needs toolbar (so mainwindow).
options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    # Modules the program does not link.
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF
    # No OpenGL: the Qt Widgets program paints with the raster engine. dynamicgl would stay on without it.
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF
    # Debian's repacked source has no wintab headers.
    -DFEATURE_tabletevent=OFF
    # The direct2d platform plugin would compile the windows plugin a second time; without direct2d,
    # directwrite3 fails to link in 6.4.2.
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    # The bundled copies, whatever the MinGW sysroot happens to hold (libz-mingw-w64 puts a zlib there).
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_jpeg=OFF
    # Image and text formats nobody reads or writes here.
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_movie=OFF -DFEATURE_picture=OFF -DFEATURE_pdf=OFF
    -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_textodfwriter=OFF
    -DFEATURE_mimetype=OFF -DFEATURE_mimetype_database=OFF
    -DFEATURE_xmlstream=OFF -DFEATURE_xmlstreamreader=OFF -DFEATURE_xmlstreamwriter=OFF
    # Core parts unused.
    -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF
    -DFEATURE_jalalicalendar=OFF -DFEATURE_islamiccivilcalendar=OFF -DFEATURE_hijricalendar=OFF
    -DFEATURE_transposeproxymodel=OFF -DFEATURE_concatenatetablesproxymodel=OFF
    -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF -DFEATURE_undogroup=OFF -DFEATURE_undoview=OFF
    # Widgets unused.
    -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_dial=OFF
    -DFEATURE_lcdnumber=OFF -DFEATURE_mdiarea=OFF -DFEATURE_splashscreen=OFF -DFEATURE_toolbox=OFF
    -DFEATURE_dockwidget=OFF
    -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF -DFEATURE_errormessage=OFF
    -DFEATURE_wizard=OFF -DFEATURE_progressdialog=OFF -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF
    -DFEATURE_columnview=OFF -DFEATURE_datawidgetmapper=OFF -DFEATURE_treewidget=OFF -DFEATURE_tablewidget=OFF
    -DFEATURE_syntaxhighlighter=OFF -DFEATURE_textbrowser=OFF -DFEATURE_keysequenceedit=OFF
    -DFEATURE_fontcombobox=OFF -DFEATURE_commandlinkbutton=OFF -DFEATURE_whatsthis=OFF -DFEATURE_scroller=OFF
    -DFEATURE_style_stylesheet=OFF -DFEATURE_itemmodeltester=OFF
    -DFEATURE_androiddeployqt=OFF
)

host_packages=(
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    cmake ninja-build dpkg-dev xz-utils patch
    qt6-base-dev qt6-base-dev-tools
)

install_host_packages() {
    local missing=() package
    for package in "${host_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return 0
    if [ "$(id -u)" -ne 0 ]; then
        say "missing packages: ${missing[*]}; run as root or install them with apt-get"
        exit 1
    fi
    say "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# apt-get source needs deb-src entries: the same Debian registry and suites the machine takes its
# packages from, as source. Other registries in sources.list.d (which may have no sources) stay out.
ensure_deb_src() {
    apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base' && return 0
    if [ "$(id -u)" -ne 0 ]; then
        say "no deb-src entry gives qt6-base's source; add one for your Debian registry"
        exit 1
    fi
    local list=/etc/apt/sources.list.d/dravik-deb-src.sources file lines
    : >"$list.new"
    for file in /etc/apt/sources.list.d/*.sources; do
        if [ ! -e "$file" ] || [ "$file" = "$list" ] || ! grep -q 'debian-archive-keyring' "$file"; then continue; fi
        sed -n -e 's/^Types:.*\bdeb\b.*/Types: deb-src/' -e '/^Types:\|^URIs:\|^Suites:\|^Components:\|^Signed-By:\|^$/p' \
            "$file" >>"$list.new"
        echo >>"$list.new"
    done
    mv "$list.new" "$list"
    # One-line lists, the older form.
    lines=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' || true)
    [ -z "$lines" ] || echo "$lines" >"${list%.sources}.list"
    say "added deb-src entries ($list)"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
}

install_host_packages

# The Windows Qt is the host's version exactly: the host's moc, rcc and uic generate code for it.
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
upstream=${version%%+*}
recipe=$(
    echo "qt6-base source $version"
    echo "compiler $(dpkg-query -W -f='${Package} ${Version}, ' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)"
    echo "toolchain $(sha256sum <"$toolchain" | cut -c1-64)"
    for patch in "${patches[@]}"; do echo "patch $(basename "$patch") $(sha256sum <"$patch" | cut -c1-64)"; done
    printf 'option %s\n' "${options[@]}"
    echo "install --strip"
)
hash=$(printf '%s\n' "$recipe" | sha256sum | cut -c1-12)
prefix="$cache/qt-$upstream-mingw-$hash"
stamp="$prefix/dravik-qt-recipe.txt"

mkdir -p "$cache"
exec 9>"$cache/qt.lock"
flock 9 # another run building the same Qt waits for it rather than doing it twice

if [ -f "$stamp" ]; then
    say "reusing $prefix"
    echo "$prefix"
    exit 0
fi

build="$cache/qt-build-$hash"
rm -rf "$prefix" "$build"
mkdir -p "$build"
say "building Qt $upstream for Windows into $prefix with $jobs jobs; log in $build"
start=$SECONDS

ensure_deb_src
downloads="$cache/qt6-base-$version"
if ! [ -f "$downloads/.complete" ]; then
    rm -rf "$downloads"
    mkdir -p "$downloads"
    (cd "$downloads" && apt-get source --download-only -qq "qt6-base=$version" >/dev/null 2>"$build/download.log") || {
        say "apt-get source qt6-base=$version failed:"
        cat "$build/download.log" >&2
        exit 1
    }
    touch "$downloads/.complete"
fi
# dpkg-source applies Debian's own patches (security fixes among them), then ours follow.
dpkg-source --no-check -x "$downloads"/qt6-base_*.dsc "$build/src" >"$build/unpack.log" 2>&1
for patch in "${patches[@]}"; do
    patch -d "$build/src" -p1 --quiet <"$patch"
done

run() { # run LOG COMMAND...: the command's output goes to LOG, shown when it fails
    local log=$1
    shift
    "$@" >"$log" 2>&1 || {
        say "failed: $*"
        tail -n 40 "$log" >&2
        exit 1
    }
}
run "$build/configure.log" cmake -S "$build/src" -B "$build/b" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}"
run "$build/build.log" cmake --build "$build/b" --parallel "$jobs"
# Stripped: the DLLs go into the zip and the installer as they are.
run "$build/install.log" cmake --install "$build/b" --strip

printf '%s\n' "$recipe" >"$stamp"
# CPU time of everything this script waited for: bash's times, user and system of its children (run in
# this shell, not in a $(...) subshell, which has no children of its own).
times >"$build/times.txt"
cpu=$(tail -n 1 "$build/times.txt" | awk '{ for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } printf "%.0f", s }')
say "built in $((SECONDS - start)) s ($cpu CPU-seconds), $(du -sh "$prefix" | cut -f1) installed"
[ "${DRAVIK_QT_KEEP_BUILD:-0}" = 1 ] || rm -rf "$build"
echo "$prefix"
