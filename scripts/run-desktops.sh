#!/usr/bin/env bash
# The desktop matrix: the window tests of tests/ui/DesktopTest.cpp under every
# desktop's window manager that is installed (tests/desktop/start-wm.sh),
# then a table of each desktop against each test; then the boss key's tests
# on each Wayland compositor that is installed, the small-screen tests on
# each desktop with a panel, and Chinese through each input method on each
# desktop, each with a table of its own.
#   scripts/run-desktops.sh <test build folder>
set -u
build=$1
here=$(cd "$(dirname "$0")/.." && pwd)
program=$build/bin/desktop_test
wayland_program=$build/bin/wayland_desktop_test
[ -x "$program" ] || { echo "run-desktops: no $program" >&2; exit 2; }

declare -A result    # run/test -> OK, FAILED or SKIPPED
declare -A seen      # suite -> its tests in the order they first ran
failed=0

# Records the outcome of each test of `suite` in the log of run `run`.
#   record_suite RUN SUITE LOG
record_suite() {
  local run=$1 suite=$2 log=$3 state name
  while read -r state name; do
    name=${name#"$suite".}
    [[ " ${seen[$suite]:-} " == *" $name "* ]] || seen[$suite]="${seen[$suite]:-} $name"
    result[$run/$name]=$state
  done < <(sed -n "s/^\[ *\(OK\|FAILED\|SKIPPED\) *\] \($suite\.[A-Za-z]*\).*/\1 \2/p" "$log")
  grep -E "^\[ *(OK|FAILED|SKIPPED) *\] $suite" "$log" | sort -u
}

# Runs one test program on one desktop, logs it, and records the outcome of
# each test of `suite`.
#   run_suite RUN SUITE LOG run-test.sh-arguments...
run_suite() {
  local run=$1 suite=$2 log=$3
  shift 3
  echo "== $run"
  ASAN_OPTIONS=detect_leaks=0 "$here/tests/run-test.sh" "$@" >"$log" 2>&1 || failed=1
  record_suite "$run" "$suite" "$log"
}

# A table of each test of `suite` against each run.
#   print_table TITLE SUITE RUN...
print_table() {
  local title=$1 suite=$2 run t
  shift 2
  [ $# -gt 0 ] || return 0
  echo
  printf '| %s |' "$title"; for run in "$@"; do printf ' %s |' "$run"; done; echo
  printf '|---|'; for _ in "$@"; do printf -- '---|'; done; echo
  for t in ${seen[$suite]:-}; do
    printf '| %s |' "$t"
    for run in "$@"; do
      case "${result[$run/$t]:-}" in
        OK) printf ' works |' ;;
        SKIPPED) printf ' n/a |' ;;
        FAILED) printf ' FAILS |' ;;
        *) printf ' not run |' ;;
      esac
    done
    echo
  done
}

declare -A binary=([mutter]=mutter [openbox]=openbox [xfwm4]=xfwm4 [kwin]=kwin_x11)
desktops=()
for wm in mutter openbox xfwm4 kwin; do
  command -v "${binary[$wm]}" >/dev/null && desktops+=("$wm")
done
for wm in "${desktops[@]}"; do
  run_suite "$wm" DesktopWindows "$build/desktop-$wm.log" --display 1920x1080 --wm "$wm" "$program"
  record_suite "$wm" DesktopPopups "$build/desktop-$wm.log"
done

# The boss key on Wayland compositors, the client on their XWayland display
# (tests/desktop/start-wayland.sh): tests/ui/WaylandDesktopTest.cpp, as the
# window tests above are about X11 managers (their geometry, XTEST's input).
declare -A compositor=([sway]=sway [sway-no-tray]=sway [weston]=weston)
compositors=()
if [ -x "$wayland_program" ]; then
  for c in sway sway-no-tray weston; do
    command -v "${compositor[$c]}" >/dev/null && compositors+=("$c")
  done
fi
for c in "${compositors[@]}"; do
  run_suite "$c" WaylandDesktop "$build/desktop-$c.log" --wayland "$c" "$wayland_program" \
    --gtest_filter='WaylandDesktop.*'
done

# Chinese typed by pinyin through each input method that is installed, under
# each desktop: tests/ui/InputMethodTest.cpp, the daemon started as a desktop
# starts it (tests/desktop/start-im.sh).
im_program=$build/bin/input_method_test
declare -A im_binary=([fcitx5]=fcitx5 [ibus]=ibus-daemon)
im_runs=()
if [ -x "$im_program" ]; then
  for im in fcitx5 ibus; do
    command -v "${im_binary[$im]}" >/dev/null || continue
    for wm in "${desktops[@]}"; do
      im_runs+=("$im@$wm")
      run_suite "$im@$wm" InputMethod "$build/desktop-$im-$wm.log" --display 1920x1080 \
        --wm "$wm" --im "$im" "$im_program"
    done
  done
fi

# Laptop screens, smaller than the launcher, under each desktop here whose
# panel takes a strip of the screen (GNOME's mutter has none).
small_runs=()
for wm in openbox xfwm4 kwin; do
  [[ " ${desktops[*]} " == *" $wm "* ]] || continue
  for size in 1366x768 1280x720; do
    small_runs+=("$wm@$size")
    run_suite "$wm@$size" SmallScreen "$build/desktop-$wm-$size.log" --display "$size" \
      --wm "$wm" "$program" --gtest_filter='SmallScreen.*'
  done
done

print_table test DesktopWindows "${desktops[@]}"
print_table "pop-ups over the game" DesktopPopups "${desktops[@]}"
print_table "boss key on Wayland" WaylandDesktop "${compositors[@]}"
print_table "small screen" SmallScreen "${small_runs[@]}"
print_table "Chinese by pinyin" InputMethod "${im_runs[@]}"
exit $failed
