#!/usr/bin/env bash
# Runs the benchmarks against a release build, on an Xvfb screen of their own,
# and writes OUT/results.json with a chart of the ratios (OUT/chart.svg, .png).
#   run-bench.sh BIN OUT
set -euo pipefail
bin=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
runs=${RUNS:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The client writes static.ini beside itself; keep the build folder clean.
cp "$bin/zelvane" "$bin/libzelvane-core.so" "$bin/libzelvane-web.so" "$bin/trobelix" "$work/"
export ZELVANE_BENCH_RESULTS=$out/results.tsv
: >"$ZELVANE_BENCH_RESULTS"

echo "== recomposition of the launcher's face"
"$bin/compose-bench" --benchmark_min_time=1

echo "== process start to first frame (launcher vs. a minimal gtkmm window, one colour and the face's PNG)"
export NO_AT_BRIDGE=1
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
face=$(cd "$(dirname "$0")/.." && pwd)/assets/skin/png/149.png
HOME=$work "$bin/first-frame-bench" "$runs" zelvane="$work/zelvane" floor="$bin/floor-window" \
  picture="$bin/floor-picture $face"

echo "== process start to the sign-in page's DOMContentLoaded, and peak memory with child processes"
web=(floor="$bin/floor-webview {URL}")
if command -v chromium >/dev/null; then
  web+=(chromium="chromium --app={URL} --no-sandbox --user-data-dir=$work/chromium --no-first-run --disable-background-networking --disable-component-update --disable-sync --disable-gpu --disable-quic")
else
  echo "(chromium is not installed: its comparison will be missing, and the run fails)"
fi
HOME=$work "$bin/web-start-bench" "${WEB_RUNS:-7}" "$work" "${web[@]}"

echo "== from OpenGame to the game page's first paint in the game window, and the host's memory"
HOME=$work "$bin/game-open-bench" "${GAME_RUNS:-5}" "$work" "$bin/floor-webview"

echo "== from the pay button's release to the pay page's first paint in its pop-up"
HOME=$work "$bin/pay-popup-bench" "${PAY_RUNS:-7}" "$work" "$bin/floor-webview"

echo "== wake-ups of the client's threads while it is idle"
HOME=$work "$bin/idle-bench" "$work" "${IDLE_SECONDS:-10}"

echo "== emptying a cache folder of 50,000 files in 1,000 folders (DeleteFolderContents vs. rm -rf)"
"$bin/clean-folder-bench" "${CLEAN_RUNS:-5}" "$work/clean"

echo "== ratios"
# A goal that could not be compared fails the run, after the chart that shows it.
status=0
"$bin/bench-report" "$ZELVANE_BENCH_RESULTS" "$out/results.json" "$out/chart.svg" || status=$?
rsvg-convert "$out/chart.svg" -o "$out/chart.png"
echo "wrote $out/results.json, $out/chart.svg and $out/chart.png"
exit "$status"
