#!/usr/bin/env bash
# Starts an input method's daemon on $DISPLAY and the session bus of
# $DBUS_SESSION_BUS_ADDRESS, as a desktop starts it at sign-in, set up for
# Chinese by pinyin as our players have it; writes <folder>/env with what the
# desktop exports to every program (GTK_IM_MODULE, QT_IM_MODULE, XMODIFIERS),
# touches <folder>/ready once the daemon takes input, then stays until it is
# killed (with its process group) at the end of the test.
#   fcitx5  fcitx5 with fcitx5-chinese-addons' pinyin, on from the first key
#           (ActiveByDefault), its classic UI drawing the candidates
#   ibus    IBus with ibus-libpinyin as its one engine, its GTK panel drawing
#           the candidates; its settings live in dconf, as on GNOME
set -u
im=$1
dir=$2
mkdir -p "$dir"
export HOME=${HOME:-$dir}
: "${XDG_CONFIG_HOME:=$HOME/.config}"
export XDG_CONFIG_HOME

has_owner() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# Each wait gives up after about a minute, which only a very busy machine
# comes near.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 1 1200); do
    "$@" && return 0
    sleep 0.05
  done
  echo "start-im: $im: $what" >&2
  return 1
}

case "$im" in
  fcitx5)
    mkdir -p "$XDG_CONFIG_HOME/fcitx5"
    # The layout first, as the configuration tool insists, then pinyin.
    cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
PROFILE
    printf '[Behavior]\nActiveByDefault=True\n' >"$XDG_CONFIG_HOME/fcitx5/config"
    # In the foreground, so that it stays in this process group; no Wayland
    # here to look for.
    fcitx5 --disable=wayland,waylandim >"$dir/fcitx5.log" 2>&1 &
    wait_until "the daemon never came on the bus" has_owner org.fcitx.Fcitx5 || exit 1
    module=fcitx
    ;;
  ibus)
    # The bus starts nothing on demand here: dconf's writer comes up by hand,
    # before the one engine is chosen as GNOME's settings would hold it.
    /usr/libexec/dconf-service >"$dir/dconf.log" 2>&1 &
    wait_until "no dconf on the bus" has_owner ca.desrt.dconf || exit 1
    gsettings set org.freedesktop.ibus.general preload-engines "['libpinyin']" || exit 1
    gsettings set org.freedesktop.ibus.general engines-order "['libpinyin']" || exit 1
    ibus-daemon --xim --replace >"$dir/ibus.log" 2>&1 &
    # The panel takes the first engine of the list once it is up.
    wait_until "libpinyin never became the engine" \
      sh -c '[ "$(ibus engine 2>/dev/null)" = libpinyin ]' || exit 1
    module=ibus
    ;;
  *)
    echo "start-im: no such input method: $im" >&2
    exit 2
    ;;
esac
cat >"$dir/env" <<ENV
GTK_IM_MODULE=$module
QT_IM_MODULE=$module
XMODIFIERS=@im=$module
ENV
touch "$dir/ready"
wait
