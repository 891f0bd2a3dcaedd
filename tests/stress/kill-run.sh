#!/usr/bin/env bash
# The kill run: RUNS times, start the client on a first-start static.ini and
# kill -9 it at a random moment around its first-start write. Afterwards the
# file must be either the old one or the complete new one, every time.
# Usage: kill-run.sh BIN [RUNS]  (BIN holds zelvane; runs on its own Xvfb)
set -euo pipefail
bin=$(cd "$1" && pwd)
runs=${2:-1000}
scratch=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 200); do [ -s "$scratch/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$scratch/display")" NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0

app=$scratch/app
mkdir -p "$app" "$scratch/home"
cp -a "$bin/zelvane" "$bin/libzelvane-web.so" "$app/"
old=$'[qzta]\nhotkey=121\nhotName=F10\nfilename=1234_5678.exe\n'
# The complete new file: learnt from one start that is left to finish.
printf '%s' "$old" >"$app/static.ini"
started=$(date +%s%N)
HOME=$scratch/home "$app/zelvane" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 2000); do grep -q '^start=1' "$app/static.ini" && break; sleep 0.005; done
# How long a start takes to its write, to spread the kills around it.
write_ms=$((($(date +%s%N) - started) / 1000000))
kill -9 $pid; wait $pid 2>/dev/null || true
new=$(cat "$app/static.ini"; printf x)
new=${new%x}
[ "$new" != "$old" ] || { echo "kill-run: the first start wrote nothing" >&2; exit 1; }

echo "kill-run: the first-start write lands about ${write_ms} ms after the start"
old_kept=0 new_done=0 broken=0
for i in $(seq 1 "$runs"); do
  printf '%s' "$old" >"$app/static.ini"
  rm -f "$app"/.static.ini.* "$app"/static.ini.* 2>/dev/null || true
  HOME=$scratch/home "$app/zelvane" >/dev/null 2>&1 &
  pid=$!
  # From half that time to half again as long: the kills fall on both sides
  # of the write and in it.
  delay=$((write_ms / 2 + RANDOM % (write_ms + 1)))
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  kill -9 $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  got=$(cat "$app/static.ini"; printf x)
  got=${got%x}
  if [ "$got" = "$old" ]; then
    old_kept=$((old_kept + 1))
  elif [ "$got" = "$new" ]; then
    new_done=$((new_done + 1))
  else
    broken=$((broken + 1))
    cp "$app/static.ini" "$scratch/broken-$i.ini"
    echo "kill-run: run $i left a file that is neither:" >&2
    cat -A "$app/static.ini" >&2
  fi
done
echo "kill-run: $runs kills: $old_kept left the old file, $new_done the complete new one, $broken anything else"
[ "$broken" -eq 0 ]
