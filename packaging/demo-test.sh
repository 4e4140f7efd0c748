#!/usr/bin/env bash
# make demo's run and summary for each way the sysop can answer: the files really changed as the
# summary says. Usage: demo-test.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2
. "$src/packaging/demo-checks.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# keys, then Torvane's exit status
cases=("n 0" "yn 1" "yy 0")
for c in "${cases[@]}"; do
  read -r keys status <<<"$c"
  top=$scratch/$keys
  printf '%s' "$keys" | "$src/tools/demo.sh" "$build" "$top" >"$scratch/$keys.out" 2>&1 \
    || { cat "$scratch/$keys.out"; fail "demo.sh failed for $keys"; }
  check_demo "$keys" "$status" "$top" "$scratch/$keys.out"
  echo "answers $keys: exit code $status, the files and the summary agree"
done
