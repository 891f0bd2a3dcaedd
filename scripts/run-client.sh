#!/usr/bin/env bash
# Starts the local portal and the client against it; the portal stops when the
# client ends. The build folder's static.ini names the local portal on
# 127.0.0.1:18470 (see README), so nothing needs configuring.
set -euo pipefail
bin=$(cd "$1" && pwd)
port=${ZELVANE_PORTAL_PORT:-18470}
for program in zelvane devportal; do
  if [ ! -x "$bin/$program" ]; then
    echo "make run: $bin/$program is missing; the build did not finish." >&2
    exit 1
  fi
done
if [ -z "${DISPLAY:-}" ]; then
  echo "make run: no X display (DISPLAY is not set); the client needs one." >&2
  exit 1
fi

log=$(mktemp)
"$bin/devportal" --port "$port" >"$log" 2>&1 &
portal=$!
trap 'kill $portal 2>/dev/null; wait $portal 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 1 100); do
  grep -q "listening" "$log" && break
  if ! kill -0 $portal 2>/dev/null; then
    echo "make run: the local portal did not start (is port $port taken?):" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.05
done
echo "make run: local portal on http://127.0.0.1:$port"
"$bin/zelvane" "${@:2}"
