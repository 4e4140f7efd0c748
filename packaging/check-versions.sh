#!/usr/bin/env bash
# One version, CMake's project version: the Debian changelog, the manual pages, the README and
# what --version prints all carry it. Usage: check-versions.sh VERSION SOURCE_DIR TORVANE KELPWARD
set -eu
version=$1
src=$2
fail=0
check() {  # what, the version found there
  if [ "$2" = "$version" ]; then echo "$1: $2"; else echo "FAIL: $1 says ${2:-nothing}, CMake says $version" >&2; fail=1; fi
}
# Every version a text mentions after the pattern, one per line; none at all counts as wrong.
each() {  # what, file, extended regular expression with the version as its last group
  local found
  found=$(sed -nE "s/.*$3.*/\\1/p" "$2" | sort -u)
  [ -n "$found" ] || found=none
  for v in $found; do check "$1" "$v"; done
}

check "debian/changelog" "$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)"
for page in torvane kelpward; do
  each "man/$page.1 title" "$src/man/$page.1" '^\.TH [A-Z]+ 1 [0-9-]+ "renegade-tools ([^"]*)"'
  each "man/$page.1 version example" "$src/man/$page.1" '\(renegade\\-tools ([0-9.]+)\)'
done
each "README package file" "$src/README.md" 'renegade-tools_([^_]+)_'
each "README debug package file" "$src/README.md" 'renegade-tools-dbgsym_([^_]+)_'
each "README version line" "$src/README.md" '\(renegade-tools ([0-9.]+)\)'
for program in "$3" "$4"; do
  line=$("$program" --version)
  check "$(basename "$program") --version" "$(sed -nE 's/^[a-z]+ [^ ]+ \(renegade-tools ([^)]*)\)$/\1/p' <<<"$line")"
done
exit $fail
