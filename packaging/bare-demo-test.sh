#!/usr/bin/env bash
# A machine with only a compiler, cmake and make: GoogleTest cannot be found and python3 is not on
# PATH. The programs and the demo build and one Torvane run goes through the sample BBS by
# make demo, while a tree with the tests on refuses to configure.
# Usage: bare-demo-test.sh SOURCE_DIR WORK_DIR
set -eu
src=$(cd "$1" && pwd)
work=$2
. "$src/packaging/demo-checks.sh"
rm -rf "$work"
mkdir -p "$work/bin"
work=$(cd "$work" && pwd)

# Every command on PATH but python, the first of a name as PATH would find it.
IFS=: read -r -a dirs <<<"$PATH"
for d in "${dirs[@]}"; do
  for f in "$d"/*; do
    name=${f##*/}
    case $name in python*) continue ;; esac
    [ -f "$f" ] && [ -x "$f" ] && [ ! -e "$work/bin/$name" ] && ln -s "$f" "$work/bin/$name"
  done
done
bare() { env PATH="$work/bin" "$@"; }
! bare sh -c 'command -v python3' >/dev/null || fail "python3 is still on the bare PATH"
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON

# With the tests on, a missing GoogleTest stops the configure step and says what to do.
if bare cmake -S "$src" -B "$work/with-tests" -DRG_TESTS=ON $no_gtest >"$work/with-tests.log" 2>&1; then
  fail "a tree with the tests on configured without GoogleTest"
fi
grep -q 'tools/ensure-deps.sh' "$work/with-tests.log" || { cat "$work/with-tests.log"; fail "the configure error does not say what to install"; }

# make demo as the README gives it, the sysop answering Y twice on standard input.
bare cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release $no_gtest >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; fail "configure without GoogleTest"; }
if ! printf yy | bare make -C "$src" demo BUILD="$work/build" >"$work/demo.out" 2>&1; then
  tail -n 40 "$work/demo.out"
  fail "make demo"
fi
check_demo yy 0 "$work/build/demo-bbs" "$work/demo.out"
echo "built and ran the demo without GoogleTest or python3"
