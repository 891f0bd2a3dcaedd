#!/usr/bin/env bash
# Builds the Debian package from this build folder, unpacks it into a scratch
# root as dpkg would install it, checks what it holds and declares, and starts
# the installed client as an ordinary user who cannot write where the program
# lives. Runs under run-test.sh --display, which gives it HOME and an X server.
set -euo pipefail
build=$1
fail() { echo "package-test: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zelvane-package.XXXXXX")
client=""
cleanup() {
  if [ -n "$client" ]; then kill -KILL "$client" 2>/dev/null || true; wait "$client" 2>/dev/null || true; fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

# --- the package -----------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pkg/*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no package was made"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwebkit2gtk-4.1-0 libgtkmm-3.0-1v5 libx11-6 libcurl4; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = zelvane ] || fail "wrong package name"

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/lib/zelvane
for f in zelvane trobelix; do [ -x "$program/$f" ] || fail "$f is not in /usr/lib/zelvane"; done
for f in libzelvane-core.so libzelvane-web.so Ostrelsvc.so static.ini; do [ -f "$program/$f" ] || fail "$f is not in /usr/lib/zelvane"; done
# A release trusts no local stand-in: the local portal's hosts belong to the
# build folder, never to the package.
if grep -Eq '127\.0\.0\.1|localhost|18470' "$program/static.ini"; then
  fail "the packaged static.ini names the local portal"
fi
[ "$(readlink "$root/usr/bin/zelvane")" = ../lib/zelvane/zelvane ] || fail "/usr/bin/zelvane is not a link to the client"
for size in 16 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/org.zelvane.Zelvane.png
  [ -f "$icon" ] || fail "no ${size}px icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}px icon has the wrong size"
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/org.zelvane.Zelvane.svg" ] || fail "no scalable icon"
desktop=$root/usr/share/applications/org.zelvane.Zelvane.desktop
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
grep -qx 'Name=Vantoro Velmira' "$desktop" || fail "the desktop entry has the wrong name"
grep -qx 'Exec=zelvane' "$desktop" || fail "the desktop entry does not start zelvane"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.zelvane.Zelvane.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "the metainfo does not validate"; }

# --- the installed client, started by an ordinary user -----------------------
player=$work/player
mkdir -p "$player/run"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  # root may write anywhere: the player is nobody.
  chown -R 65534:65534 "$player"
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
  chmod -R a-w "$program"
fi
chmod 700 "$player/run"
packaged=$(cat "$program/static.ini")

env -i PATH=/usr/bin:/bin HOME="$player" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$player/run" \
  LANG=C.UTF-8 NO_AT_BRIDGE=1 GTK_A11Y=none ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
  "${run_as[@]}" "$root/usr/bin/zelvane" >"$work/client.log" 2>&1 &
client=$!

ini=$player/.config/zelvane/static.ini
shown=""
for _ in $(seq 1 1200); do
  kill -0 "$client" 2>/dev/null || { cat "$work/client.log" >&2; fail "the installed client ended"; }
  if [ -z "$shown" ]; then shown=$(xdotool search --onlyvisible --name '^VantoroVelmira$' 2>/dev/null | head -n1 || true); fi
  [ -n "$shown" ] && [ -f "$ini" ] && grep -q '^start=1' "$ini" && break
  sleep 0.05
done
[ -n "$shown" ] || { cat "$work/client.log" >&2; fail "the launcher did not show"; }
grep -q '^start=1' "$ini" 2>/dev/null || fail "the player's static.ini was not written under ~/.config/zelvane"
[ "$(stat -c %a "$player/.config/zelvane")" = 700 ] || fail "the player's folder is not private"
[ "$(cat "$program/static.ini")" = "$packaged" ] || fail "the packaged static.ini was changed"
[ "$(ls "$program" | grep -c static.ini)" = 1 ] || fail "a file was written where the program lives"
kill -TERM "$client"
for _ in $(seq 1 200); do kill -0 "$client" 2>/dev/null || break; sleep 0.05; done
echo "package-test: ok ($(basename "$deb"))"
