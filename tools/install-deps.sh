#!/usr/bin/env bash
# Installs, with apt-get, what Quietlight needs on Debian 12: to build and run it, and with
# --test also what its tests and benchmarks drive (an X server, a tray, a window manager, ...).
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libgtk-3-dev libglib2.0-dev libx11-dev libxext-dev libxss-dev
  gettext wx3.2-i18n
  libcurl4-openssl-dev libtinyxml2-dev libssl-dev
  libwayland-dev libwayland-bin wayland-protocols plasma-wayland-protocols libgtk-layer-shell-dev
)
test_packages=(
  googletest libgtest-dev
  xvfb xdotool trayer openbox xcompmgr x11-utils x11-xserver-utils imagemagick libxfixes-dev libxtst-dev
  dbus dbus-x11 python3 python3-gi python3-dbus gir1.2-gtk-3.0 gir1.2-atspi-2.0 at-spi2-core python3-xlib libglib2.0-bin desktop-file-utils
  xautolock procps faketime xserver-xorg-core xserver-xorg-video-dummy
  appstream locales
  nginx-light openssl curl
  kwin-wayland gir1.2-gtklayershell-0.1
  sway swaybg grim wtype waybar util-linux passwd weston
  gnome-shell xwayland python3-dbusmock
  clang-14 libclang-rt-14-dev lld
)
# Locales the language tests start the program under (a language the system lacks is unknown).
test_locales=(fr_FR fr_CA bem_ZM)

packages=("${build_packages[@]}")
[ "${1:-}" = "--test" ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--test" ]; then
  for l in "${test_locales[@]}"; do
    locale -a | grep -ix "$l.utf8" >/dev/null || $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
  done
fi
