#!/usr/bin/env bash
# Runs one test program in a clean environment: its own HOME and XDG folders,
# a pinned locale and time zone, and, with --display WxH, its own Xvfb server
# on a display number the server picks itself (so parallel runs never collide).
# Everything it started or made is gone when it returns.
set -u
screen=""
lang=""
while :; do
  case "${1:-}" in
    --display) screen=$2; shift 2 ;;
    # --lang zh: the locale and font language of our players.
    --lang) lang=$2; shift 2 ;;
    *) break ;;
  esac
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zelvane-test.XXXXXX")
xvfb_pid=""
cleanup() {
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

if [ -n "$screen" ]; then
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
else
  unset DISPLAY
fi

"$@"
