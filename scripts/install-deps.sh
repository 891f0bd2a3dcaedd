#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Quick when everything is present: it asks dpkg first and only calls apt when
# something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config clang-format
  # libraries
  libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libx11-dev libxtst-dev
  libcpp-httplib-dev libssl-dev libjson-glib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # fonts for the Chinese texts, display and input for the tests, artwork tools
  fonts-wqy-zenhei fonts-arphic-uming fonts-dejavu-core xvfb xauth x11-utils xdotool librsvg2-bin imagemagick
  openssl ca-certificates procps
  # packaging and its checks
  desktop-file-utils appstream
  # fuzzing: clang with libFuzzer
  clang libclang-rt-14-dev
  # a private session bus for the notification-icon tests (dbus-run-session)
  dbus-daemon
  # the accessibility tests: the desktop's accessibility bus (bus launcher and
  # registry), gdbus to wait for it, and the screen readers' library
  at-spi2-core libglib2.0-bin libatspi2.0-dev
  # the desktops the window tests run under: GNOME's manager, Openbox with a
  # panel that has a notification area
  mutter openbox tint2
  # Chinese typed by pinyin through an input method (tests/desktop/start-im.sh)
  fcitx5 fcitx5-chinese-addons fcitx5-frontend-gtk3
)
# `--bench` adds what the benchmarks compare the client with, `--desktops` the
# rest of the desktop matrix.
[ "${1:-}" = --bench ] && packages+=(chromium)
# The Wayland compositors run with XWayland; wtype presses keys on sway's
# seat. IBus is the matrix's second input method.
[ "${1:-}" = --desktops ] && packages+=(xfwm4 xfce4-panel xfconf kwin-x11 trayer sway waybar xwayland
  weston wtype ibus ibus-libpinyin ibus-gtk3 dconf-service)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
