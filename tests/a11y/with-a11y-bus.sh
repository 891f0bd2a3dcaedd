#!/bin/sh
# Runs a program with the desktop's accessibility bus on the session bus it
# is given, started as a desktop starts it: the bus launcher names itself
# org.a11y.Bus, and the toolkit's bridge and the screen reader's library find
# the bus through it. The launcher and its bus end with the program.
set -u
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
trap 'kill "$launcher" 2>/dev/null; wait "$launcher" 2>/dev/null' EXIT
if ! gdbus wait --session --timeout 60 org.a11y.Bus; then
  echo "with-a11y-bus: the accessibility bus did not come up" >&2
  exit 1
fi
# The test runner keeps the toolkit away from any accessibility bus; this
# program has one.
unset NO_AT_BRIDGE GTK_A11Y
"$@"
