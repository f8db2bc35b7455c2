#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; does nothing when all are there.
set -euo pipefail

packages=(
    cmake ninja-build g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-dejavu-core fonts-dejavu-extra fonts-freefont-ttf
    xvfb xauth openbox x11-utils xdotool libxcb1-dev libxcb-xkb-dev
    weston xwayland qt6-wayland
    libcanberra-dev libcanberra0 sound-theme-freedesktop
    dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
    dpkg-dev file desktop-file-utils appstream
    clang libclang-rt-14-dev
    iproute2
    libpcap-dev tcpdump tshark wireshark-common
    libsystemd-dev systemd
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]}; run as root or install them with apt-get" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# wireshark-common asks whether users outside root may capture; the tests read files only: no.
echo "wireshark-common wireshark-common/install-setuid boolean false" | debconf-set-selections
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
