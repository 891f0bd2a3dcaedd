#!/usr/bin/env bash
# Starts a desktop's window manager, and its panel with a notification area
# where the desktop has one, on $DISPLAY, as that desktop starts them; touches
# <folder>/ready once they are up, then stays until it is killed (with its
# process group) at the end of the test.
#   mutter   GNOME's manager, compositing, no panel and no notification area
#   openbox  Openbox with tint2: a panel at the bottom with a tray
#   xfwm4    Xfce's manager with xfce4-panel (needs a session bus for xfconf)
#   kwin     KDE's manager with trayer for a tray
set -u
wm=$1
dir=$2
mkdir -p "$dir"
export HOME=${HOME:-$dir}
root_prop() { xprop -root "$1" 2>/dev/null; }
screen_height=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[2]; exit }')

# Each wait gives up after about a minute, which only a very busy machine
# comes near.

# The manager names its check window on the root.
wait_for_manager() {
  for _ in $(seq 1 1200); do
    root_prop _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && return 0
    sleep 0.05
  done
  echo "start-wm: $wm never announced itself" >&2
  return 1
}

# The panel has reserved its strip: the work area is less than the screen.
wait_for_panel() {
  for _ in $(seq 1 1200); do
    local h
    h=$(root_prop _NET_WORKAREA | awk -F', ' '{ print $4 }')
    [ -n "$h" ] && [ "$h" -lt "$screen_height" ] && return 0
    sleep 0.05
  done
  echo "start-wm: the panel never took its strip" >&2
  root_prop _NET_WORKAREA >&2
  root_prop _NET_CLIENT_LIST >&2
  for w in $(xdotool search --classname 'tint2|trayer|xfce4-panel' 2>/dev/null); do
    xprop -id "$w" _NET_WM_STRUT_PARTIAL _NET_WM_WINDOW_TYPE WM_STATE >&2
    xwininfo -id "$w" 2>/dev/null | grep -E 'Map State|geometry' >&2
  done
  return 1
}

wait_for_file() {
  for _ in $(seq 1 1200); do
    [ -e "$1" ] && return 0
    sleep 0.05
  done
  echo "start-wm: $wm never finished starting" >&2
  return 1
}

# A notification area owns the tray selection of screen 0.
wait_for_tray() {
  for _ in $(seq 1 1200); do
    xdotool search --classname "$1" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "start-wm: no notification area" >&2
  return 1
}

case "$wm" in
  mutter)
    # GNOME runs it with a session bus of its own; nothing of ours uses it.
    dbus-run-session -- mutter --x11 --replace --sm-disable &
    wait_for_manager || exit 1
    ;;
  openbox)
    # Openbox names itself on the root before it takes over the screen's
    # windows; a panel mapped in between is sometimes never managed (its map
    # request lost, no strut taken). It runs --startup once it is done.
    openbox --sm-disable --startup "touch $dir/openbox-started" &
    wait_for_manager || exit 1
    wait_for_file "$dir/openbox-started" || exit 1
    cat >"$dir/tint2rc" <<'RC'
panel_items = TS
panel_position = bottom center horizontal
panel_size = 100% 30
panel_dock = 0
strut_policy = follow_size
wm_menu = 0
systray_padding = 2 2 4
systray_icon_size = 24
taskbar_mode = single_desktop
RC
    tint2 -c "$dir/tint2rc" &
    wait_for_panel || exit 1
    wait_for_tray tint2 || exit 1
    ;;
  xfwm4)
    # xfce4-panel asks a first-start question unless it finds its settings.
    export XDG_CONFIG_HOME=$dir/config
    mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    cp /etc/xdg/xfce4/panel/default.xml \
       "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
    dbus-run-session -- sh -c 'xfwm4 --replace & xfce4-panel & wait' &
    wait_for_manager || exit 1
    wait_for_panel || exit 1
    ;;
  kwin)
    dbus-run-session -- kwin_x11 --replace &
    wait_for_manager || exit 1
    trayer --edge bottom --SetDockType true --SetPartialStrut true --height 30 &
    wait_for_panel || exit 1
    ;;
  *)
    echo "start-wm: no such desktop: $wm" >&2
    exit 2
    ;;
esac
touch "$dir/ready"
wait
