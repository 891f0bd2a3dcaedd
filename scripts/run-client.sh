#!/usr/bin/env bash
# Starts the client from a build folder.
set -euo pipefail
bin=$1
if [ ! -x "$bin/zelvane" ]; then
  echo "make run: the client window is not built yet (no $bin/zelvane)." >&2
  exit 1
fi
exec "$bin/zelvane"
