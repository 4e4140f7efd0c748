#!/usr/bin/env bash
# This machine's programs and another architecture's, run under qemu-user, each on a fresh copy
# of the sample BBS at the same fixed clock: a Torvane run answered Y, Y, then a Kelpward run,
# leave the same bytes in every file. A run at another clock must differ, so the clock really
# was fixed (by libfaketime, the architecture's own) and the comparison covers the dates.
# Usage: same-bytes-test.sh NATIVE_BUILD CROSS_BUILD ARCH   (KEEP=1 leaves the runs' files in /tmp)
set -eu
native=$(cd "$1" && pwd)
cross=$(cd "$2" && pwd)
arch=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
case "$arch" in
  armhf) qemu=qemu-arm-static ;;
  arm64) qemu=qemu-aarch64-static ;;
  *) fail "no emulator for $arch" ;;
esac
faketime_of() {
  lib=/usr/lib/$(dpkg-architecture -a"$1" -qDEB_HOST_MULTIARCH 2>/dev/null)/faketime/libfaketime.so.1
  [ -r "$lib" ] || fail "$lib is missing: run tools/ensure-deps.sh cross-$arch"
  echo "$lib"
}
scratch=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
"$here/../tools/make-demo-bbs.sh" "$scratch/before/RG" >/dev/null

# Both tools in a copy of the sample: NAME CLOCK FAKETIME_LIBRARY [EMULATOR]
runs() {
  name=$1 clock=$2 lib=$3
  shift 3
  build=$native
  [ $# -eq 0 ] || build=$cross
  cp -R "$scratch/before" "$scratch/$name"
  for tool in "torvane yy" "kelpward "; do
    read -r program keys <<<"$tool"
    set +e
    (cd "$scratch/$name/RG" && printf '%s' "$keys" | env -i PATH=/usr/bin:/bin TERM=dumb TZ=UTC LC_ALL=C \
       LD_PRELOAD="$lib" FAKETIME="$clock" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@" "$build/$program") \
       >"$scratch/$name.$program.out" 2>&1
    code=$?
    set -e
    [ $code -eq 0 ] || { cat "$scratch/$name.$program.out"; fail "$name: $program ended with $code"; }
  done
}
native_faketime=$(faketime_of "$(dpkg-architecture -qDEB_BUILD_ARCH)")
cross_faketime=$(faketime_of "$arch")
runs native "2026-12-20 00:07:00" "$native_faketime"
runs "$arch" "2026-12-20 00:07:00" "$cross_faketime" "$qemu"
runs later "2027-01-02 13:45:00" "$native_faketime"

! diff -rq "$scratch/before" "$scratch/native" >/dev/null || fail "the runs changed no file"
! diff -rq "$scratch/native" "$scratch/later" >/dev/null || fail "a run at another clock wrote the same bytes: the clock was not fixed"
if ! diff -r "$scratch/native" "$scratch/$arch" >/dev/null; then
  for f in $(cd "$scratch/native" && find . -type f | sort); do
    cmp -s "$scratch/native/$f" "$scratch/$arch/$f" && continue
    echo "$f differs:"
    cmp -l "$scratch/native/$f" "$scratch/$arch/$f" | head -n 20
  done
  fail "$arch programs wrote other bytes than this machine's"
fi
echo "$arch under $qemu: Torvane (Y, Y) and Kelpward wrote the same bytes as $(dpkg-architecture -qDEB_BUILD_ARCH):"
(cd "$scratch/native" && find . -type f | sort | while read -r f; do
  cmp -s "$f" "$scratch/before/$f" && continue
  echo "  $f $(stat -c %s "$f") bytes, changed"
done)
