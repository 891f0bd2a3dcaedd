#!/usr/bin/env bash
# Takes the launcher's screenshot for the AppStream metadata: the client on the
# local portal's sign-in page, on a screen of its own under Xvfb.
set -euo pipefail
bin=$(cd "$1" && pwd)
out=$2
scratch=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 200); do [ -s "$scratch/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$scratch/display")"

port=$((20000 + RANDOM % 20000))
"$bin/devportal" --port "$port" >"$scratch/portal.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do grep -q listening "$scratch/portal.log" && break; sleep 0.05; done

# The client's own folder with a static.ini pointing at this portal.
mkdir -p "$scratch/app" "$scratch/home"
cp -a "$bin"/. "$scratch/app/"
printf '[hosts]\nportal=127.0.0.1:%s\npay=localhost:%s\nservice=127.0.0.1:%s\n' "$port" "$port" "$port" \
  >"$scratch/app/static.ini"
HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config XDG_CACHE_HOME=$scratch/home/cache \
  XDG_DATA_HOME=$scratch/home/data LANG=zh_CN.UTF-8 FC_LANG=zh-cn NO_AT_BRIDGE=1 \
  "$scratch/app/zelvane" >"$scratch/client.log" 2>&1 &
pids+=($!)

window=$(xdotool search --sync --onlyvisible --name '^VantoroVelmira$' | head -n1)
# The sign-in page is up once the portal has served its page and the client has
# had a moment to paint it.
for _ in $(seq 1 400); do
  [ -n "$(curl -s "http://127.0.0.1:$port/__control/requests?page=signin")" ] && break
  sleep 0.05
done
sleep 2
import -window root -crop "$(xdotool getwindowgeometry --shell "$window" |
  awk -F= '/WIDTH/{w=$2}/HEIGHT/{h=$2}/^X/{x=$2}/^Y/{y=$2}END{printf "%dx%d+%d+%d", w, h, x, y}')" "$out"
echo "wrote $out"
