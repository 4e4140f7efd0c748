#!/usr/bin/env bash
# Runs the 32-bit programs once under a 32-bit wine: kelpward.exe makes its laston.dat and
# torvane.exe answers --version. Usage: wine32-smoke.sh BUILD-DIR WINEPREFIX
# Debian has a 32-bit wine only for the i386 architecture (wine32:i386), which
# `tools/ensure-deps.sh windows32` installs; without it this fails.
set -eu
build=$(cd "$1" && pwd)
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x /usr/lib/wine/wine ]; then
  echo "wine32-smoke: no 32-bit wine (wine32:i386): run tools/ensure-deps.sh windows32" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; "$here/wine-run.sh" "$prefix" --stop' EXIT
"$here/wine-run.sh" "$prefix" --start
version=$(cd "$scratch" && "$here/wine-run.sh" "$prefix" "$build/torvane.exe" --version)
case "$version" in
  "torvane "*) ;;
  *) echo "wine32-smoke: torvane.exe --version said: $version" >&2; exit 1 ;;
esac
(cd "$scratch" && "$here/wine-run.sh" "$prefix" "$build/kelpward.exe" </dev/null >/dev/null)
size=$(wc -c <"$scratch/laston.dat")
if [ "$size" -ne 92 ]; then
  echo "wine32-smoke: kelpward.exe left a laston.dat of $size bytes, not 92" >&2
  exit 1
fi
echo "wine32-smoke: the 32-bit torvane.exe and kelpward.exe ran under 32-bit wine"
