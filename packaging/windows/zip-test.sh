#!/usr/bin/env bash
# Two clean builds of the 64-bit Windows zip from one source tree, in DIR/a and DIR/b at the same
# time, the second in another time zone, locale and umask: the same bytes. Each entry carries
# SOURCE_DATE_EPOCH's time, the entries come in byte order of their names, and neither program's
# header holds a build time. Usage: zip-test.sh SOURCE_DIR DIR
set -eu
src=$(cd "$1" && pwd)
dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
toolchain=$src/cmake/mingw-w64-x86_64.cmake
rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
build() {
  cmake -S "$src" -B "$dir/$1" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DRG_WERROR=ON >/dev/null
  cmake --build "$dir/$1" -j "${JOBS:-4}" --target windows_zip
}
build a >"$dir/a.out" 2>&1 & a=$!
(umask 0002; TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build b) >"$dir/b.out" 2>&1 & b=$!
status=0
wait $a || { tail -n 40 "$dir/a.out"; status=1; }
wait $b || { tail -n 40 "$dir/b.out"; status=1; }
[ $status -eq 0 ] || fail "a build failed"
zips=()
for build in a b; do
  found=("$dir/$build"/renegade-tools-*-win64.zip)
  [ -f "${found[0]}" ] || fail "no zip in $dir/$build"
  zips+=("${found[0]}")
done
sha256sum "${zips[@]}"
if ! cmp -s "${zips[0]}" "${zips[1]}"; then
  diff <(zipinfo -v "${zips[0]}" | tail -n +3) <(zipinfo -v "${zips[1]}" | tail -n +3) | head -n 60 || true
  for exe in torvane.exe kelpward.exe; do cmp "$dir/a/$exe" "$dir/b/$exe" || true; done
  fail "the two builds differ"
fi

# What the zip holds, beyond being the same twice.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)}
if [ -n "$epoch" ]; then
  # DOS times have two-second steps.
  want=$(TZ=UTC date -d "@$((epoch / 2 * 2))" +%Y%m%d.%H%M%S)
  times=$(TZ=UTC zipinfo -T -l "${zips[0]}" | awk 'NF >= 9 && $1 ~ /^[-d]/ {print $(NF-1)}' | sort -u)
  [ "$times" = "$want" ] || fail "entry times $times, expected $want for SOURCE_DATE_EPOCH $epoch"
fi
names=$(zipinfo -1 "${zips[0]}")
[ "$names" = "$(LC_ALL=C sort <<<"$names")" ] || fail "the entries are not in sorted order"
zipinfo -v "${zips[0]}" | grep -q 'extended local header\|extra field' && \
  zipinfo -v "${zips[0]}" | grep -q 'Unix UID/GID\|extended timestamp' && fail "extra fields with owners or times"
for exe in torvane.exe kelpward.exe; do
  stamp=$(x86_64-w64-mingw32-objdump -p "$dir/a/$exe" | awk '/^Time\/Date/ {print $2, $3, $4, $5, $6}')
  case "$stamp" in *1970*) ;; *) fail "$exe carries the time stamp $stamp" ;; esac
done
echo "ok: $(basename "${zips[0]}") the same from two builds"
