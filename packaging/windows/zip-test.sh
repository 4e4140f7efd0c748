#!/usr/bin/env bash
# Two clean builds of each Windows zip (win64, win32) from one source tree, in DIR/FLAVOUR-a and
# DIR/FLAVOUR-b at the same time, the second in another time zone, locale and umask: the same
# bytes. Each entry carries SOURCE_DATE_EPOCH's time and no extra field, the entries come in byte
# order of their names, and neither program's header holds a build time.
# Usage: zip-test.sh SOURCE_DIR DIR
set -eu
src=$(cd "$1" && pwd)
dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)}

build() {
  cmake -S "$src" -B "$dir/$1" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-$2.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DRG_WERROR=ON >/dev/null
  cmake --build "$dir/$1" -j "${JOBS:-4}" --target windows_zip
}

# check ARCH FLAVOUR: the flavour's two builds, compared, then the first one looked into.
check() {
  local arch=$1 flavour=$2
  local a=$dir/$flavour-a b=$dir/$flavour-b
  build "$flavour-a" "$arch" >"$a.out" 2>&1 & local a_pid=$!
  (umask 0002; TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build "$flavour-b" "$arch") >"$b.out" 2>&1 & local b_pid=$!
  local status=0
  wait $a_pid || { tail -n 40 "$a.out"; status=1; }
  wait $b_pid || { tail -n 40 "$b.out"; status=1; }
  [ $status -eq 0 ] || fail "a $flavour build failed"
  local zips=("$a"/renegade-tools-*-"$flavour".zip "$b"/renegade-tools-*-"$flavour".zip)
  [ -f "${zips[0]}" ] && [ -f "${zips[1]}" ] || fail "no $flavour zip in $a or $b"
  sha256sum "${zips[@]}"
  if ! cmp -s "${zips[0]}" "${zips[1]}"; then
    diff <(zipinfo -v "${zips[0]}" | tail -n +3) <(zipinfo -v "${zips[1]}" | tail -n +3) | head -n 60 || true
    for exe in torvane.exe kelpward.exe; do cmp "$a/$exe" "$b/$exe" || true; done
    fail "the two $flavour builds differ"
  fi

  local zip=${zips[0]}
  if [ -n "$epoch" ]; then
    # DOS times have two-second steps; zip rounds an odd second up.
    local want times
    want=$(TZ=UTC date -d "@$(((epoch + 1) / 2 * 2))" +%Y%m%d.%H%M%S)
    times=$(TZ=UTC zipinfo -T -l "$zip" | awk 'NF >= 9 && $1 ~ /^[-d]/ {print $(NF-1)}' | sort -u)
    [ "$times" = "$want" ] || fail "$flavour entry times $times, expected $want for SOURCE_DATE_EPOCH $epoch"
  fi
  local names
  names=$(zipinfo -1 "$zip")
  [ "$names" = "$(LC_ALL=C sort <<<"$names")" ] || fail "the $flavour entries are not in sorted order"
  ! zipinfo -v "$zip" | grep 'length of extra field' | grep -qv ' 0 bytes' || fail "$flavour entries with extra fields"
  for exe in torvane.exe kelpward.exe; do
    local stamp
    stamp=$("$arch-w64-mingw32-objdump" -p "$a/$exe" | awk '/^Time\/Date/ {print $2, $3, $4, $5, $6}')
    case "$stamp" in *1970*) ;; *) fail "$flavour $exe carries the time stamp $stamp" ;; esac
  done
  echo "ok: $(basename "$zip") the same from two builds"
}

check x86_64 win64
check i686 win32
