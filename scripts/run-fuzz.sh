#!/usr/bin/env bash
# Runs every fuzzer in BIN for SECONDS each, from its seed corpus in
# fuzz/corpus/<name> (never written: new inputs go to a scratch corpus), and
# prints how many inputs each ran. Fails on the first fault; the input that
# caused it is kept in fuzz-faults/.
set -euo pipefail
bin=$(cd "$1" && pwd)
seconds=${2:-120}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for fuzzer in "$bin"/*_fuzz; do
  name=$(basename "$fuzzer" _fuzz)
  seeds=$root/fuzz/corpus/$name
  mkdir -p "$scratch/$name" "$root/fuzz-faults"
  log=$scratch/$name.log
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/fuzz-faults/$name-" "$scratch/$name" "$seeds" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    printf 'fuzz: %-14s %12s inputs in %ss, clean\n' "$name" "$runs" "$seconds"
  else
    echo "fuzz: $name found a fault:" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit $status
