#!/usr/bin/env bash
# Starts a Wayland compositor with XWayland for one test, headless, in
# $XDG_RUNTIME_DIR, and writes <folder>/env: the XWayland display the client
# runs on (DISPLAY), the compositor's own socket (WAYLAND_DISPLAY) and how a
# key reaches the compositor's seat (ZELVANE_TEST_SEAT_KEY, with
# ZELVANE_TEST_SEAT_DISPLAY where it needs one). Touches <folder>/ready once
# everything is up, then stays until it is killed with its process group.
#   start-wayland.sh NAME FOLDER WxH
#   sway          sway with waybar as its panel; waybar's tray is the
#                 StatusNotifierWatcher and its host (needs a session bus)
#   sway-no-tray  sway and nothing else: no notification area at all
#   weston        weston 10 with its desktop shell, which has no tray
# The keys are the player's as far as the client can tell: they go through
# the compositor's seat to whatever surface it has focused, never through
# XTEST on the XWayland display, which would reach X clients behind the
# compositor's back.
set -u
name=$1
dir=$2
size=${3:-1920x1080}
width=${size%x*}
height=${size#*x}
mkdir -p "$dir"
: "${XDG_RUNTIME_DIR:?start-wayland: needs XDG_RUNTIME_DIR}"
export HOME=${HOME:-$dir}
# The panel is a Wayland client.
unset DISPLAY WAYLAND_DISPLAY GDK_BACKEND

# Each wait gives up after about a minute, which only a very busy machine
# comes near.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 1 1200); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "start-wayland: $what never came" >&2
  return 1
}
x_answers() { xdpyinfo -display "$1"; }
file_has() { [ -s "$1" ]; }

# The compositor runs this as a program of its session once it is up: it
# hands out the displays the session got.
cat >"$dir/tell-env.sh" <<SH
#!/bin/sh
printf 'DISPLAY=%s\nWAYLAND_DISPLAY=%s\n' "\$DISPLAY" "\$WAYLAND_DISPLAY" >"$dir/session.part"
mv "$dir/session.part" "$dir/session"
SH
chmod +x "$dir/tell-env.sh"

case "$name" in
  sway | sway-no-tray)
    # XWayland from the start, not when the first X client comes.
    cat >"$dir/sway.conf" <<CONF
xwayland force
output HEADLESS-1 resolution ${width}x${height}
exec $dir/tell-env.sh
CONF
    export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
    # sway refuses to run as root, and tests run as root in CI and here. In a
    # user namespace of its own the same user looks like nobody to it, and it
    # cannot become root again there: it starts, with the files and sockets
    # it makes still the test's. The id must be one the namespace maps, as
    # XWayland sets it again for the keyboard compiler it runs.
    as_user=()
    [ "$(id -u)" -eq 0 ] && as_user=(unshare --user --map-user=65534 --map-group=65534)
    "${as_user[@]}" sway -c "$dir/sway.conf" &
    wait_for "sway's displays" file_has "$dir/session" || exit 1
    # shellcheck disable=SC1091
    . "$dir/session"
    export WAYLAND_DISPLAY
    wait_for "XWayland on $DISPLAY" x_answers "$DISPLAY" || exit 1
    # A headless seat has no keyboard until a virtual one comes: one kept for
    # the whole run, so that the seat's keyboard does not come and go with
    # each key (XWayland takes a key pressed as a keyboard arrives for one
    # that was down already, and drops it). wtype makes a keymap of the keys
    # it was given: this one and every key sent later (F10 only) have the
    # same, so the boss key's grab stays on the right key code. It sleeps
    # for half an hour and would then only release a key that is not down.
    (while wtype -s 1800000 -p F10; do :; done) &
    wait_for "the virtual keyboard's keymap" sh -c \
      "xkbcomp -xkb '$DISPLAY' - 2>/dev/null | grep -q '\\[ *F10 *\\]'" || exit 1
    if [ "$name" = sway ]; then
      [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "start-wayland: waybar needs a session bus" >&2; exit 1; }
      cat >"$dir/waybar.json" <<'JSON'
{ "layer": "top", "position": "bottom", "height": 30,
  "modules-right": ["tray"], "tray": { "spacing": 4 } }
JSON
      echo '* { font-family: sans-serif; font-size: 12px; }' >"$dir/waybar.css"
      waybar -c "$dir/waybar.json" -s "$dir/waybar.css" &
      echo $! >"$dir/waybar.pid"
      wait_for "waybar's tray" sh -c "gdbus call --session -d org.kde.StatusNotifierWatcher \
        -o /StatusNotifierWatcher -m org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q true" || exit 1
    fi
    key_command="wtype -k"
    seat_display=""
    ;;
  weston)
    # weston 10 has no virtual-keyboard protocol, and its headless backend
    # has no input at all. Its X11 backend shows the desktop in a window of
    # an X server and takes that server's keyboard as its seat's: so weston
    # runs inside an Xvfb of its own, and a key sent there through XTEST is a
    # key on weston's seat, with the Xvfb's ordinary keymap. The client is on
    # weston's XWayland display, a different X server, and never sees that
    # Xvfb.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/seat.display" \
      2>"$dir/seat.log" &
    wait_for "the seat's Xvfb" file_has "$dir/seat.display" || exit 1
    seat_display=":$(head -n1 "$dir/seat.display")"
    cat >"$dir/weston.ini" <<INI
[core]
idle-time=0
[shell]
locking=false
panel-position=none
[autolaunch]
path=$dir/tell-env.sh
INI
    DISPLAY=$seat_display weston --backend=x11-backend.so --use-pixman --width="$width" \
      --height="$height" --socket=wayland-zelvane --xwayland -c "$dir/weston.ini" \
      --log="$dir/weston.log" &
    wait_for "weston's displays" file_has "$dir/session" || exit 1
    # shellcheck disable=SC1091
    . "$dir/session"
    # weston starts XWayland for the first X client: this one.
    wait_for "XWayland on $DISPLAY" x_answers "$DISPLAY" || exit 1
    # The Xvfb gives the keyboard to the window under the pointer: weston's.
    DISPLAY=$seat_display xdotool mousemove $((width / 2)) $((height / 2))
    key_command="xdotool key"
    ;;
  *)
    echo "start-wayland: no such compositor: $name" >&2
    exit 2
    ;;
esac

cat >"$dir/env" <<ENV
DISPLAY=$DISPLAY
WAYLAND_DISPLAY=$WAYLAND_DISPLAY
ZELVANE_TEST_SEAT_KEY="$key_command"
ZELVANE_TEST_SEAT_DISPLAY=$seat_display
ENV
touch "$dir/ready"
wait
