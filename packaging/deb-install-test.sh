#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch root and runs the
# installed kelpward there. Usage: deb-install-test.sh CPACK BUILD_DIR
set -eu
cpack=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = renegade-tools ] || fail "package name"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | sort)
expected=$(printf '%s\n' ./usr/bin/kelpward ./usr/bin/torvane \
  ./usr/share/man/man1/kelpward.1.gz ./usr/share/man/man1/torvane.1.gz | sort)
[ "$contents" = "$expected" ] || fail "package holds:
$contents"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for page in torvane kelpward; do
  gzip -t "$root/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz is not gzip"
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH ${page^^} 1 " || fail "$page.1.gz is not its page"
done

# The installed kelpward, in a scratch directory: one record of 92 bytes that names it.
mkdir "$scratch/bbs"
cd "$scratch/bbs"
set +e
"$root/usr/bin/kelpward" </dev/null >screen.out 2>screen.err
code=$?
set -e
[ $code -eq 0 ] || { cat screen.out screen.err; fail "kelpward exit code $code"; }
[ -f laston.dat ] || fail "no laston.dat"
[ "$(stat -c %s laston.dat)" -eq 92 ] || fail "laston.dat is $(stat -c %s laston.dat) bytes"
grep -aq 'Renegade BBS' laston.dat || fail "laston.dat does not name the BBS"
grep -aq 'Kelpward v0.05' laston.dat || fail "laston.dat does not name Kelpward"
flag=$(od -An -tu1 -j91 -N1 laston.dat | tr -d ' ')
[ "$flag" = 1 ] || fail "flag byte is $flag"
grep -aq 'Laston.dat created' screen.out || fail "the screen does not say laston.dat was created"
echo "installed $(basename "$deb"); kelpward made laston.dat (92 bytes)"
