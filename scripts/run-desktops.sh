#!/usr/bin/env bash
# The desktop matrix: the window tests of tests/ui/DesktopTest.cpp under every
# desktop's window manager that is installed (tests/desktop/start-wm.sh),
# then a table of each desktop against each test; then the boss key's tests
# on each Wayland compositor that is installed, and their table.
#   scripts/run-desktops.sh <test build folder>
set -u
build=$1
here=$(cd "$(dirname "$0")/.." && pwd)
program=$build/bin/desktop_test
[ -x "$program" ] || { echo "run-desktops: no $program" >&2; exit 2; }

declare -A binary=([mutter]=mutter [openbox]=openbox [xfwm4]=xfwm4 [kwin]=kwin_x11)
desktops=()
for wm in mutter openbox xfwm4 kwin; do
  command -v "${binary[$wm]}" >/dev/null && desktops+=("$wm")
done

declare -A result
tests=()
failed=0
for wm in "${desktops[@]}"; do
  log=$build/desktop-$wm.log
  echo "== $wm"
  ASAN_OPTIONS=detect_leaks=0 "$here/tests/run-test.sh" --display 1920x1080 --wm "$wm" "$program" \
    >"$log" 2>&1 || failed=1
  while read -r state name; do
    name=${name#DesktopWindows.}
    [[ " ${tests[*]} " == *" $name "* ]] || tests+=("$name")
    result[$wm/$name]=$state
  done < <(sed -n 's/^\[ *\(OK\|FAILED\|SKIPPED\) *\] \(DesktopWindows\.[A-Za-z]*\).*/\1 \2/p' "$log")
  grep -E '^\[ *(OK|FAILED|SKIPPED) *\] DesktopWindows' "$log" | sort -u
done

echo
printf '| test |'; for wm in "${desktops[@]}"; do printf ' %s |' "$wm"; done; echo
printf '|---|'; for _ in "${desktops[@]}"; do printf -- '---|'; done; echo
for t in "${tests[@]}"; do
  printf '| %s |' "$t"
  for wm in "${desktops[@]}"; do
    case "${result[$wm/$t]:-}" in
      OK) printf ' works |' ;;
      SKIPPED) printf ' n/a |' ;;
      FAILED) printf ' FAILS |' ;;
      *) printf ' not run |' ;;
    esac
  done
  echo
done

# The boss key on Wayland compositors, the client on their XWayland display
# (tests/desktop/start-wayland.sh): tests/ui/WaylandDesktopTest.cpp, as the
# window tests above are about X11 managers (their geometry, XTEST's input).
# A second table, one column for each compositor.
wayland_program=$build/bin/wayland_desktop_test
declare -A compositor=([sway]=sway [sway-no-tray]=sway [weston]=weston)
compositors=()
if [ -x "$wayland_program" ]; then
  for c in sway sway-no-tray weston; do
    command -v "${compositor[$c]}" >/dev/null && compositors+=("$c")
  done
fi
wayland_tests=()
for c in "${compositors[@]}"; do
  log=$build/desktop-$c.log
  echo "== $c"
  ASAN_OPTIONS=detect_leaks=0 "$here/tests/run-test.sh" --wayland "$c" "$wayland_program" \
    --gtest_filter='WaylandDesktop.*' >"$log" 2>&1 || failed=1
  while read -r state name; do
    name=${name#WaylandDesktop.}
    [[ " ${wayland_tests[*]} " == *" $name "* ]] || wayland_tests+=("$name")
    result[$c/$name]=$state
  done < <(sed -n 's/^\[ *\(OK\|FAILED\|SKIPPED\) *\] \(WaylandDesktop\.[A-Za-z]*\).*/\1 \2/p' "$log")
  grep -E '^\[ *(OK|FAILED|SKIPPED) *\] WaylandDesktop' "$log" | sort -u
done
if [ ${#compositors[@]} -gt 0 ]; then
  echo
  printf '| boss key on Wayland |'; for c in "${compositors[@]}"; do printf ' %s |' "$c"; done; echo
  printf '|---|'; for _ in "${compositors[@]}"; do printf -- '---|'; done; echo
  for t in "${wayland_tests[@]}"; do
    printf '| %s |' "$t"
    for c in "${compositors[@]}"; do
      case "${result[$c/$t]:-}" in
        OK) printf ' works |' ;;
        SKIPPED) printf ' n/a |' ;;
        FAILED) printf ' FAILS |' ;;
        *) printf ' not run |' ;;
      esac
    done
    echo
  done
fi
# Laptop screens, smaller than the launcher, under each desktop here whose
# panel takes a strip of the screen (GNOME's mutter has none): the SmallScreen
# tests, one run per desktop and size, and a table of their own.
small_sizes=(1366x768 1280x720)
small_runs=()
small_tests=()
declare -A small_result
for wm in openbox xfwm4 kwin; do
  [[ " ${desktops[*]} " == *" $wm "* ]] || continue
  for size in "${small_sizes[@]}"; do
    run=$wm@$size
    small_runs+=("$run")
    log=$build/desktop-$wm-$size.log
    echo "== $run"
    ASAN_OPTIONS=detect_leaks=0 "$here/tests/run-test.sh" --display "$size" --wm "$wm" "$program" \
      --gtest_filter='SmallScreen.*' >"$log" 2>&1 || failed=1
    while read -r state name; do
      name=${name#SmallScreen.}
      [[ " ${small_tests[*]} " == *" $name "* ]] || small_tests+=("$name")
      small_result[$run/$name]=$state
    done < <(sed -n 's/^\[ *\(OK\|FAILED\|SKIPPED\) *\] \(SmallScreen\.[A-Za-z]*\).*/\1 \2/p' "$log")
    grep -E '^\[ *(OK|FAILED|SKIPPED) *\] SmallScreen' "$log" | sort -u
  done
done
if [ ${#small_runs[@]} -gt 0 ]; then
  echo
  printf '| small screen |'; for run in "${small_runs[@]}"; do printf ' %s |' "$run"; done; echo
  printf '|---|'; for _ in "${small_runs[@]}"; do printf -- '---|'; done; echo
  for t in "${small_tests[@]}"; do
    printf '| %s |' "$t"
    for run in "${small_runs[@]}"; do
      case "${small_result[$run/$t]:-}" in
        OK) printf ' works |' ;;
        SKIPPED) printf ' n/a |' ;;
        FAILED) printf ' FAILS |' ;;
        *) printf ' not run |' ;;
      esac
    done
    echo
  done
fi
exit $failed
