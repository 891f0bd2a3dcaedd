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
HOME=$scratch/home "$app/zelvane" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 400); do grep -q '^start=1' "$app/static.ini" && break; sleep 0.01; done
kill -9 $pid; wait $pid 2>/dev/null || true
new=$(cat "$app/static.ini"; printf x)
new=${new%x}
[ "$new" != "$old" ] || { echo "kill-run: the first start wrote nothing" >&2; exit 1; }

# How long a start takes to its write, to spread the kills around it.
old_kept=0 new_done=0 broken=0
for i in $(seq 1 "$runs"); do
  printf '%s' "$old" >"$app/static.ini"
  rm -f "$app"/.static.ini.* "$app"/static.ini.* 2>/dev/null || true
  HOME=$scratch/home "$app/zelvane" >/dev/null 2>&1 &
  pid=$!
  # 0 to 400 ms: from before the file is read to well after it is written.
  sleep "0.$(printf '%03d' $((RANDOM % 400)))"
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
