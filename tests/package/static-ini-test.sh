#!/usr/bin/env bash
# The static.ini files the build writes: the packaged one names exactly the
# hosts a release gives (`make deb PORTAL=... PAY=... SERVICE=...`) and never
# the local portal; the build folder's own names the local portal once, and
# keeps what the client wrote there.
# Usage: static-ini-test.sh SOURCE_DIR CHECK_HOST (the build's zelvane-check-host)
set -euo pipefail
src=$1
check_host=$2
script=$src/cmake/StaticIni.cmake
fail() { echo "static-ini-test: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zelvane-ini.XXXXXX")
trap 'rm -rf "$work"' EXIT
template=$src/packaging/static.ini

packaged() {  # out portal pay service
  cmake -DMODE=packaged -DTEMPLATE="$template" -DOUT="$1" -DCHECK_HOST="$check_host" \
    -DPORTAL="$2" -DPAY="$3" -DSERVICE="$4" -P "$script" >"$work/log" 2>&1
}

packaged "$work/release.ini" https://portal.example pay.example:8080 cs.example ||
  { cat "$work/log" >&2; fail "a release's hosts were refused"; }
expected=$(cat "$template"; printf '[hosts]\nportal=https://portal.example\npay=pay.example:8080\nservice=cs.example\n')
[ "$(cat "$work/release.ini")" = "$expected" ] || fail "the packaged hosts are not the release's: $(cat "$work/release.ini")"

packaged "$work/none.ini" "" "" "" || fail "a build without hosts failed"
[ "$(cat "$work/none.ini")" = "$(cat "$template")" ] || fail "a build without hosts got some"
if grep -Eq '127\.0\.0\.1|localhost|18470' "$work/none.ini"; then fail "the packaged file names the local portal"; fi

# The file is written only with hosts the client takes, by the client's own
# rule; a semicolon is one more character of the value, not a new argument.
for bad in 'portal.example/x' 'user@portal.example' 'http://portal.example' 'Portal.Example' \
           'portal.example:80' 'a.example;-DMODE=local'; do
  if packaged "$work/bad.ini" "$bad" "" ""; then fail "a release took the host '$bad'"; fi
  grep -qF "portal=" "$work/log" || fail "no message names the host '$bad': $(cat "$work/log")"
  [ ! -e "$work/bad.ini" ] || fail "a file was written for the host '$bad'"
done
if cmake -DMODE=packaged -DTEMPLATE="$template" -DOUT="$work/bad.ini" -DPORTAL=portal.example \
  -P "$script" >"$work/log" 2>&1; then
  fail "the packaged file was written without the host check"
fi

local_ini=$work/bin/static.ini
mkdir -p "$work/bin"
cmake -DMODE=local -DOUT="$local_ini" -P "$script"
[ "$(cat "$local_ini")" = "$(printf '[hosts]\nportal=127.0.0.1:18470\npay=localhost:18470\nservice=127.0.0.1:18470')" ] ||
  fail "the build folder's file does not name the local portal: $(cat "$local_ini")"
printf '[qzta]\nstart=1\nuid=12' >"$local_ini"
cmake -DMODE=local -DOUT="$local_ini" -P "$script"
cmake -DMODE=local -DOUT="$local_ini" -P "$script"
[ "$(cat "$local_ini")" = "$(printf '[qzta]\nstart=1\nuid=12\n[hosts]\nportal=127.0.0.1:18470\npay=localhost:18470\nservice=127.0.0.1:18470')" ] ||
  fail "the first start's keys or the hosts are wrong: $(cat "$local_ini")"
printf '[qzta]\nstart=1\n [ Hosts ]\nportal=portal.test:81\n' >"$local_ini"
cmake -DMODE=local -DOUT="$local_ini" -P "$script"
[ "$(cat "$local_ini")" = "$(printf '[qzta]\nstart=1\n [ Hosts ]\nportal=portal.test:81')" ] ||
  fail "hosts the developer set were changed: $(cat "$local_ini")"
echo "static-ini-test: ok"
