#!/usr/bin/env bash
# Runs one test program in a clean environment: its own HOME and XDG folders,
# a pinned locale and time zone, and, with --display WxH, its own Xvfb server
# on a display number the server picks itself (so parallel runs never collide).
# With --wm NAME the display also gets that desktop's window manager (and its
# panel and notification area), started as the desktop starts it: see
# tests/desktop/start-wm.sh.
# With --wayland NAME the program runs instead on the XWayland display of a
# headless Wayland compositor (sway, sway-no-tray, weston; WxH from --display
# sizes its screen), with a session bus of its own that the compositor's panel
# shares: see tests/desktop/start-wayland.sh.
# With --im NAME (fcitx5, ibus) the display also gets that input method's
# daemon with a session bus of its own, and the program the desktop's
# variables that lead GTK to it: see tests/desktop/start-im.sh.
# Everything it started or made is gone when it returns.
set -u
screen=""
lang=""
wm=""
wayland=""
im=""
while :; do
  case "${1:-}" in
    --display) screen=$2; shift 2 ;;
    --wm) wm=$2; shift 2 ;;
    --wayland) wayland=$2; shift 2 ;;
    --im) im=$2; shift 2 ;;
    # --lang zh: the locale and font language of our players.
    --lang) lang=$2; shift 2 ;;
    *) break ;;
  esac
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zelvane-test.XXXXXX")
xvfb_pid=""
wm_pgid=""
im_pgid=""
bus_pid=""
cleanup() {
  if [ -n "$im_pgid" ]; then
    kill -- "-$im_pgid" 2>/dev/null
  fi
  if [ -n "$wm_pgid" ]; then
    kill -- "-$wm_pgid" 2>/dev/null
  fi
  if [ -n "$bus_pid" ]; then
    kill "$bus_pid" 2>/dev/null
    wait "$bus_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME=$scratch/home
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
export XDG_STATE_HOME=$scratch/state XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8 TZ=UTC LANG=C.UTF-8
# Every wait cap of the program is given this many times over
# (tests/common/Patience.h): three on an idle machine, more the busier the
# machine is as the program starts, so that a loaded machine slows a failing
# test down rather than failing a passing one. Set it by hand to override.
if [ -z "${ZELVANE_TEST_PATIENCE:-}" ]; then
  ZELVANE_TEST_PATIENCE=$(awk -v cores="$(nproc)" '{ f = 3 * (1 + int($1 / cores)); print (f > 24 ? 24 : f) }' /proc/loadavg)
fi
export ZELVANE_TEST_PATIENCE
unset FC_LANG
if [ "$lang" = zh ]; then
  # fontconfig takes the language from these names even where the C library
  # has no such locale installed.
  export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 FC_LANG=zh-cn
fi
export ZELVANE_TEST_SCRATCH=$scratch
# No accessibility bus or session bus in the test machine; keep GTK from looking.
export NO_AT_BRIDGE=1 GTK_A11Y=none
unset DBUS_SESSION_BUS_ADDRESS
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# A session bus of the test's own, on which nothing starts on demand (no
# portal comes up behind the test).
start_bus() {
  dbus-daemon --config-file="$(dirname "$0")/tray/session-bus.conf" --nofork --print-address=3 \
    3>"$scratch/bus" 2>"$scratch/bus.log" &
  bus_pid=$!
  for _ in $(seq 1 200); do
    [ -s "$scratch/bus" ] && break
    sleep 0.05
  done
  [ -s "$scratch/bus" ] || { echo "run-test: no session bus" >&2; cat "$scratch/bus.log" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$scratch/bus")
}

if [ -n "$wayland" ]; then
  # The panel's tray and the program's notification icon meet on this bus.
  start_bus
  setsid "$(dirname "$0")/desktop/start-wayland.sh" "$wayland" "$scratch/wl" "${screen:-1920x1080}" \
    >"$scratch/wl.log" 2>&1 &
  wm_pgid=$!
  for _ in $(seq 1 3000); do
    [ -e "$scratch/wl/ready" ] && break
    kill -0 "$wm_pgid" 2>/dev/null || break
    sleep 0.05
  done
  [ -e "$scratch/wl/ready" ] || { echo "run-test: $wayland did not start" >&2; cat "$scratch/wl.log" >&2; exit 1; }
  set -a
  # shellcheck disable=SC1091
  . "$scratch/wl/env"
  set +a
  # The client is an X11 program, as it makes itself (CZelvaneApp::Run).
  export GDK_BACKEND=x11 ZELVANE_TEST_WAYLAND=$wayland ZELVANE_TEST_WAYLAND_DIR=$scratch/wl
elif [ -n "$screen" ]; then
  displayfile=$scratch/display
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$displayfile" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    [ -s "$displayfile" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; exit 1; }
    sleep 0.05
  done
  [ -s "$displayfile" ] || { echo "run-test: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$displayfile")"
  if [ -n "$wm" ]; then
    setsid "$(dirname "$0")/desktop/start-wm.sh" "$wm" "$scratch/wm" >"$scratch/wm.log" 2>&1 &
    wm_pgid=$!
    # Ready once the manager announces itself and its panel has taken its
    # strip of the screen: seconds on a quiet machine, far more on a busy one.
    for _ in $(seq 1 3000); do
      [ -e "$scratch/wm/ready" ] && break
      kill -0 "$wm_pgid" 2>/dev/null || break
      sleep 0.05
    done
    [ -e "$scratch/wm/ready" ] || { echo "run-test: $wm did not start" >&2; cat "$scratch/wm.log" >&2; exit 1; }
    export ZELVANE_TEST_WM=$wm
  fi
else
  unset DISPLAY
fi

if [ -n "$im" ]; then
  # The daemon and the program's input-method module meet on this bus.
  [ -n "$bus_pid" ] || start_bus
  setsid "$(dirname "$0")/desktop/start-im.sh" "$im" "$scratch/im" >"$scratch/im.log" 2>&1 &
  im_pgid=$!
  for _ in $(seq 1 3000); do
    [ -e "$scratch/im/ready" ] && break
    kill -0 "$im_pgid" 2>/dev/null || break
    sleep 0.05
  done
  [ -e "$scratch/im/ready" ] || { echo "run-test: $im did not start" >&2; cat "$scratch/im.log" >&2; exit 1; }
  set -a
  # shellcheck disable=SC1091
  . "$scratch/im/env"
  set +a
  export ZELVANE_TEST_IM=$im
fi

"$@"
