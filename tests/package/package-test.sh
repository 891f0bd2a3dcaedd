#!/usr/bin/env bash
# Builds the Debian package from this build folder, unpacks it into a scratch
# root as dpkg would install it, checks what it holds and declares, and starts
# the installed client as an ordinary user who cannot write where the program
# lives. First, `make deb` with hosts the client would not take stops before
# anything is configured or built. Runs under run-test.sh --display, which
# gives it HOME and an X server.   Usage: package-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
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

# --- make deb's hosts ---------------------------------------------------------
# The release's hosts are checked by the client's own rule before CMake
# configures anything: a value the client ignores, or one that would add an
# argument or a command on its way, stops `make deb` with a message naming it,
# and leaves no configured build and no package. Each runs in one scratch
# build folder, without the dependency check, so each fails in well under a
# second once the checker is built.
deb_build=$work/deb
unset MAKEFLAGS MAKELEVEL MFLAGS
make_deb() {  # target NAME=VALUE...
  make -s -C "$src" -o deps "$1" BUILD="$deb_build" JOBS=2 "${@:2}" >"$work/make.log" 2>&1
}
bad_hosts=(
  'portal.example:80' 'https://portal.example:443' 'portal.example.' '1.2.3.256'
  'portal.example:99999' '[0:0::1]' 'Portal.Example' 'portal.example/x' 'http://portal.example'
  'a.example;-DMODE=local' ';-DTEMPLATE=/etc/hostname' 'a"b' "it's" 'a b'
  '$(shell touch '"$work"'/made)' '`touch '"$work"'/shell`' '$(touch '"$work"'/shell)'
  "$(printf 'a\nb')" "$(printf 'a\033[2Jb')"
)
for key in PORTAL PAY SERVICE; do
  for bad in "${bad_hosts[@]}"; do
    # Every value under PORTAL, a few under the other two.
    [ "$key" = PORTAL ] || case "$bad" in *:80|*:443|*\;*) ;; *) continue ;; esac
    if make_deb deb "$key=$bad"; then fail "make deb took $key='$bad'"; fi
    grep -q "$key.*host setting" "$work/make.log" ||
      fail "make deb with $key='$bad' did not say why: $(cat "$work/make.log")"
    case "$bad" in
      *[![:print:]]* | *\'*) ;;
      *) grep -qF "$key='$bad' is not a host setting" "$work/make.log" ||
           fail "the message does not show $key='$bad': $(cat "$work/make.log")" ;;
    esac
    [ ! -e "$deb_build/Makefile" ] || fail "make deb configured a build with $key='$bad'"
    ls "$deb_build"/*.deb >/dev/null 2>&1 && fail "make deb made a package with $key='$bad'"
    [ ! -e "$work/made" ] && [ ! -e "$work/shell" ] || fail "$key='$bad' ran a command"
  done
done

# What the client takes goes into the packaged static.ini as it was given;
# an empty pay or service host is no host.
ini=$deb_build/packaging/static.ini
make_deb deb-configure PORTAL=portal.example:8080 'PAY=https://[2001:db8::1]:8443' \
  SERVICE=https://cs.example || fail "make deb refused good hosts: $(cat "$work/make.log")"
[ "$(sed -n '/^\[hosts\]/,$p' "$ini")" = "$(printf '[hosts]\nportal=portal.example:8080\npay=https://[2001:db8::1]:8443\nservice=https://cs.example')" ] ||
  fail "the packaged hosts are not the release's: $(cat "$ini")"
make_deb deb-configure PORTAL=https://portal.example || fail "make deb refused a portal alone: $(cat "$work/make.log")"
[ "$(sed -n '/^\[hosts\]/,$p' "$ini")" = "$(printf '[hosts]\nportal=https://portal.example')" ] ||
  fail "the packaged hosts are not the release's: $(cat "$ini")"
# A value refused later leaves the configured build as it was.
if make_deb deb 'PORTAL=portal.example;-DMODE=local'; then fail "make deb took a semicolon"; fi
grep -qx 'ZELVANE_PORTAL:STRING=https://portal.example' "$deb_build/CMakeCache.txt" ||
  fail "a refused portal was kept: $(grep ZELVANE_PORTAL "$deb_build/CMakeCache.txt")"
for good in portal.example 10.0.0.1:8080 'https://[::1]:8443' https://portal.example:80 'portal.example:443'; do
  "$deb_build/zelvane-check-host" PORTAL "$good" || fail "the checker refused '$good'"
done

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
