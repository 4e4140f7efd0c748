#!/usr/bin/env bash
# The Debian package's checks. "build" makes it twice, in DIR/a and DIR/b at the same time;
# "build-once" only in DIR/a, for the checks but reproducible; the other steps read those builds.
# With ARCH the package is cross-built for that Debian architecture, and the installed kelpward
# runs under qemu-user where this machine cannot run it itself.
# Usage: deb-test.sh build|build-once|reproducible|lintian|hardening|install SOURCE_DIR DIR [ARCH]
set -eu
step=$1
src=$2
dir=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
version=$(cd "$src" && dpkg-parsechangelog -S Version)
arch=${4:-$(dpkg-architecture -qDEB_HOST_ARCH)}
deb_of() { echo "$dir/$1/renegade-tools_${version}_$arch.deb"; }
# How this machine runs a program of the package's architecture: itself, or through qemu-user
# (these machines have no binfmt_misc, so qemu is named).
run=()
case "$(dpkg-architecture -qDEB_BUILD_ARCH)/$arch" in
  amd64/i386|"$arch/$arch") ;;
  */armhf) run=(qemu-arm-static) ;;
  */arm64) run=(qemu-aarch64-static) ;;
  *) fail "no way to run $arch programs here" ;;
esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

case "$step" in
build)
  rm -rf "$dir"
  mkdir -p "$dir"
  "$here/build-deb.sh" "$src" "$dir/a" "$arch" >"$scratch/a.out" 2>&1 & a=$!
  # The second build also differs in time zone, locale and umask, which must not show.
  (umask 0002; TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 "$here/build-deb.sh" "$src" "$dir/b" "$arch") >"$scratch/b.out" 2>&1 & b=$!
  status=0
  wait $a || { cat "$scratch/a.out"; status=1; }
  wait $b || { cat "$scratch/b.out"; status=1; }
  [ $status -eq 0 ] || fail "dpkg-buildpackage"
  for build in a b; do [ -f "$(deb_of $build)" ] || fail "no $(deb_of $build)"; done
  echo "built $(basename "$(deb_of a)") twice"
  ;;

build-once)
  rm -rf "$dir"
  mkdir -p "$dir"
  "$here/build-deb.sh" "$src" "$dir/a" "$arch" >"$scratch/a.out" 2>&1 || { cat "$scratch/a.out"; fail "dpkg-buildpackage"; }
  [ -f "$(deb_of a)" ] || fail "no $(deb_of a)"
  [ "$(dpkg-deb -f "$(deb_of a)" Architecture)" = "$arch" ] || fail "$(deb_of a) is not for $arch"
  echo "built $(basename "$(deb_of a)")"
  ;;

reproducible)
  # The same commit and SOURCE_DATE_EPOCH, built in two directories: the same bytes.
  sha256sum "$(deb_of a)" "$(deb_of b)"
  if ! cmp -s "$(deb_of a)" "$(deb_of b)"; then
    for build in a b; do
      mkdir "$scratch/$build"
      dpkg-deb -R "$(deb_of $build)" "$scratch/$build"
      dpkg-deb -c "$(deb_of $build)" >"$scratch/$build.list"
    done
    diff "$scratch/a.list" "$scratch/b.list" || true
    diff -r "$scratch/a" "$scratch/b" || true
    fail "the two builds differ"
  fi
  ;;

lintian)
  # Every tag is shown; an error or a warning fails.
  lintian --info --display-info --pedantic "$(deb_of a)" 2>"$scratch/err" | tee "$scratch/tags" \
    || fail "lintian exit status"
  grep -v 'running with root privileges' "$scratch/err" >&2 || true
  ! grep -q '^[EW]: ' "$scratch/tags" || fail "lintian reports an error or a warning"
  echo "lintian: no error, no warning"
  ;;

hardening)
  # hardening-check asks for every feature it knows; each is required but where the package's
  # architecture has no such thing under this release. PIE, the stack protector, FORTIFY_SOURCE,
  # RELRO and BIND_NOW are on everywhere (debian/rules asks for hardening=+all). Branch
  # protection is the policy's "branch" feature: Debian 13 turns it on for amd64
  # (-fcf-protection) and arm64 (-mbranch-protection=standard); Debian 12 has none.
  buildflags() { DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags "$@"; }
  branch=$(buildflags --query-features hardening \
           | awk '$1 == "Feature:" { feature = $2 } $1 == "Enabled:" && feature == "branch" { print $2 }')
  required=('Position Independent Executable' 'Stack protected' 'Fortify Source functions'
            'Read-only relocations' 'Immediate binding')
  # Control-flow integrity is an x86 marking (IBT and SHSTK) that the linker gives a program
  # only when every file linked into it has it, and the C library's start files of Debian 12
  # and 13 have not: no program there can show it. That -fcf-protection was used is checked in
  # the debug symbols below instead.
  skip=(--nocfprotection)
  # Branch protection (BTI and PAC) is an AArch64 feature, checked where the release gives it to
  # arm64; Debian 12's hardening-check has no such check.
  if [ "$arch/$branch" = arm64/yes ]; then
    required+=('Branch Protection')
  elif hardening-check --help 2>&1 | grep -q -- --nobranchprotection; then
    skip+=(--nobranchprotection)
  fi
  dpkg-deb -x "$(deb_of a)" "$scratch/root"
  for program in torvane kelpward; do
    report=$(hardening-check "${skip[@]}" "$scratch/root/usr/bin/$program") \
      || { echo "$report"; fail "hardening-check ${skip[*]} $program"; }
    echo "$report"
    for feature in "${required[@]}"; do
      grep -q "^ $feature: yes" <<<"$report" || fail "$program: $feature is not yes"
    done
  done

  # The programs were compiled with each code-generation option of the release's compiler flags
  # (-fstack-protector-strong, and -fcf-protection on Debian 13's amd64, say), as GCC records
  # them in the debug symbols of the -dbgsym package.
  dbgsym=$dir/a/renegade-tools-dbgsym_${version}_$arch.deb
  dpkg-deb -x "$dbgsym" "$scratch/dbgsym"
  producers=$(find "$scratch/dbgsym" -type f -exec readelf -z -p .debug_str {} + 2>/dev/null \
              | grep -o 'GNU C++.*' | sort -u)
  [ -n "$producers" ] || fail "no compile unit named in $(basename "$dbgsym")"
  flags=()
  for flag in $(buildflags --get CXXFLAGS); do
    case "$flag" in -f*prefix-map=*) ;; -[fm]*) flags+=("$flag") ;; esac
  done
  for flag in "${flags[@]}"; do
    ! grep -v -e " $flag\( \|=\|$\)" <<<"$producers" || fail "compiled without $flag"
  done
  echo "$arch: every compile unit has ${flags[*]}; hardening-check ${skip[*]}"
  ;;

install)
  deb=$(deb_of a)
  [ "$(dpkg-deb -f "$deb" Package)" = renegade-tools ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
  contents=$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | sort)
  doc=./usr/share/doc/renegade-tools
  expected=$(printf '%s\n' ./usr/bin/kelpward ./usr/bin/torvane \
    ./usr/share/man/man1/kelpward.1.gz ./usr/share/man/man1/torvane.1.gz \
    $doc/README.md.gz $doc/changelog.gz $doc/copyright $doc/docs/DESIGN.md.gz \
    $doc/docs/error-panel.png $doc/docs/kelpward.png $doc/docs/torvane.png | sort)
  [ "$contents" = "$expected" ] || fail "package holds:
$contents"

  root=$scratch/root
  dpkg-deb -x "$deb" "$root"
  for page in torvane kelpward; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | cmp -s - "$src/man/$page.1" || fail "$page.1.gz is not man/$page.1"
  done
  zcat "$root/$doc/README.md.gz" | cmp -s - "$src/README.md" || fail "README.md.gz is not README.md"
  cmp -s "$root/$doc/copyright" "$src/debian/copyright" || fail "copyright is not debian/copyright"

  # The installed kelpward, in a scratch directory: one record of 92 bytes that names it.
  ${run[@]+"${run[@]}"} "$root/usr/bin/kelpward" --version | grep -qx "kelpward .* (renegade-tools $version)" \
    || fail "kelpward --version does not name the package version $version"
  mkdir "$scratch/bbs"
  cd "$scratch/bbs"
  set +e
  ${run[@]+"${run[@]}"} "$root/usr/bin/kelpward" </dev/null >screen.out 2>screen.err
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
  ;;

*) fail "unknown step $step" ;;
esac
