#!/usr/bin/env bash
# The desktop matrix: the window tests of tests/ui/DesktopTest.cpp under every
# desktop's window manager that is installed (tests/desktop/start-wm.sh),
# then a table of each desktop against each test.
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
exit $failed
