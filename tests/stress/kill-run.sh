#!/usr/bin/env bash
# The kill run: RUNS times, start the client on a first-start static.ini and
# kill -9 it around the moment its first-start write replaces the file. After
# each kill the file must be either the old one or the complete new one.
#
# A kill that lands after the rename proves nothing, so the run has to show
# that its kills reach the write: it learns the write's moment from several warm
# starts, centres its kills there and, because a shared machine makes one start
# slower than the next, moves the centre after every kill (earlier when the
# kill found the new file, later when it found the old one), so that about half
# of the kills land before the rename. It fails when any kill left anything
# else, and when fewer than 10% left the old file or the new one: then its kills
# missed the write and it measured nothing.
#
# Usage: kill-run.sh BIN [RUNS]  (BIN holds zelvane; runs on its own Xvfb)
set -euo pipefail
bin=$(cd "$1" && pwd)
runs=${2:-1000}
[[ $runs =~ ^[1-9][0-9]*$ ]] || {
  echo "kill-run: RUNS must be a positive number, not '$runs'" >&2
  exit 2
}
scratch=$(mktemp -d)
xvfb="" pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 200); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || {
  echo "kill-run: Xvfb did not start" >&2
  exit 1
}
export DISPLAY=":$(head -n1 "$scratch/display")" NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0

app=$scratch/app
ini=$app/static.ini
mkdir -p "$app" "$scratch/home"
cp -a "$bin/zelvane" "$bin/libzelvane-web.so" "$app/"
old=$'[qzta]\nhotkey=121\nhotName=F10\nfilename=1234_5678.exe\n'

# Timing without a process per step: the clock in microseconds from bash
# itself, and naps as reads that time out on a pipe nobody writes to.
mkfifo "$scratch/nap"
exec {nap}<>"$scratch/nap"
now_us() { now=${EPOCHREALTIME//[!0-9]/}; }
nap() { read -r -t "$1" -u "$nap" _ || true; }
seconds() { printf -v secs '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)); }

# Every run starts on a fresh old file with a second name in the scratch
# folder: while the two are one file, the write has not replaced it.
fresh_old() {
  rm -f "$ini" "$app"/static.ini.* "$scratch/before"
  printf '%s' "$old" >"$ini"
  ln "$ini" "$scratch/before"
}

start() {
  now_us
  started=$now
  HOME=$scratch/home "$app/zelvane" >/dev/null 2>&1 &
  pid=$!
}

stop() {
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

# One start left to reach its write; sets write_us to the moment the new file
# took the old one's name, counted from the start. Fails after 30 s.
timed_start() {
  fresh_old
  start
  while [ "$ini" -ef "$scratch/before" ]; do
    now_us
    if ((now - started > 30000000)) || ! kill -0 "$pid" 2>/dev/null; then
      echo "kill-run: a start did not write static.ini" >&2
      return 1
    fi
    nap 0.0005
  done
  now_us
  write_us=$((now - started))
  stop
}

# The first start is a cold one: it gives the complete new file, not a time.
timed_start
new=$(cat "$ini"; printf x)
new=${new%x}
[ "$new" != "$old" ] || {
  echo "kill-run: the first start wrote nothing" >&2
  exit 1
}

learn=9
times=()
for _ in $(seq 1 "$learn"); do
  timed_start
  got=$(cat "$ini"; printf x)
  [ "${got%x}" = "$new" ] || {
    echo "kill-run: two starts wrote different files" >&2
    exit 1
  }
  times+=("$write_us")
done
mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
median=${sorted[$((learn / 2))]}
spread=$((sorted[learn - 2] - sorted[1]))
echo "kill-run: over $learn warm starts the write lands $((median / 1000)) ms after the start" \
  "(median; $((sorted[1] / 1000))-$((sorted[learn - 2] / 1000)) ms without the extremes)"

# Kills fall evenly over a window about the centre, as wide as the warm
# starts' spread and no narrower than a tenth of the median; the centre moves
# by a tenth of the window per kill.
half=$((spread > median / 10 ? spread / 2 : median / 20))
((half >= 2000)) || half=2000
step=$((half / 5))
centre=$median
old_kept=0 new_done=0 broken=0 in_write=0 lowest=$centre highest=$centre
for i in $(seq 1 "$runs"); do
  fresh_old
  delay=$((centre - half + (RANDOM * 32768 + RANDOM) % (2 * half + 1)))
  ((delay > 0)) || delay=0
  start
  now_us
  if ((delay > now - started)); then
    seconds $((delay - (now - started)))
    nap "$secs"
  fi
  stop
  # A kill between the temporary file's creation and the rename leaves it.
  tmp=("$app"/static.ini.*)
  [ -e "${tmp[0]}" ] && in_write=$((in_write + 1))
  if [ ! -f "$ini" ]; then
    got=""
  else
    got=$(cat "$ini"; printf x)
  fi
  got=${got%x}
  if [ -f "$ini" ] && [ "$got" = "$old" ]; then
    old_kept=$((old_kept + 1))
    centre=$((centre + step))
  elif [ "$got" = "$new" ]; then
    new_done=$((new_done + 1))
    centre=$((centre > step ? centre - step : 0))
  else
    broken=$((broken + 1))
    echo "kill-run: run $i left a file that is neither:" >&2
    if [ -f "$ini" ]; then cat -A "$ini" >&2; else echo "(no static.ini at all)" >&2; fi
  fi
  ((centre < lowest)) && lowest=$centre
  ((centre > highest)) && highest=$centre
done

echo "kill-run: the kills' centre moved between $((lowest / 1000)) and $((highest / 1000)) ms;" \
  "$in_write kills landed inside the write (its temporary file was left)"
echo "kill-run: $runs kills: $old_kept left the old file, $new_done the complete new one," \
  "$broken anything else"
status=0
if ((broken > 0)); then
  echo "kill-run: FAILED: $broken kills left a file that is neither the old nor the new one" >&2
  status=1
fi
if ((old_kept * 10 < runs)); then
  echo "kill-run: FAILED: fewer than 10% of the kills left the old file;" \
    "the kills came after the write and tested nothing" >&2
  status=1
fi
if ((new_done * 10 < runs)); then
  echo "kill-run: FAILED: fewer than 10% of the kills left the new file;" \
    "the kills came before the write and tested nothing" >&2
  status=1
fi
exit "$status"
