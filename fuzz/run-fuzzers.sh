#!/usr/bin/env bash
# Runs every fuzz target of a build for a bounded time, starting from the committed seeds.
# Usage: fuzz/run-fuzzers.sh BUILD_DIR [SECONDS]   (default 30 s a target)
# New inputs and any finding go under BUILD_DIR/fuzz-work; the committed corpus is only read.
# Fails when a target reports a finding (crash, sanitizer report, broken invariant, timeout).
set -uo pipefail
build=${1:?usage: run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
status=0
# The targets are the ones fuzz/CMakeLists.txt lists, as the build wrote them down.
targets=$(cat "$build/fuzz_targets.txt") || exit 1
[ -n "$targets" ] || { echo "no fuzz targets in $build/fuzz_targets.txt" >&2; exit 1; }
for target in $targets; do
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  log="$work/log.txt"
  "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "$here/corpus/$target" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ $rc -ne 0 ]; then
    echo "fuzz $target: FINDING (exit $rc) after ${runs:-?} executions; log: $log" >&2
    tail -n 40 "$log" >&2
    status=1
  else
    echo "fuzz $target: ${runs:-?} executions in ${seconds} s, no finding"
  fi
done
exit $status
