#!/usr/bin/env bash
# Builds the Debian package the way Debian does, with dpkg-buildpackage, on a copy of the source
# tree (the working tree's files as git sees them, uncommitted changes included) made in OUT_DIR;
# the .deb lands in OUT_DIR, the copy is removed. The project's own tests are not run (make check
# runs them). SOURCE_DATE_EPOCH, unless set, is the time of the last commit, so every build of one
# commit gives the same bytes. With ARCH (a Debian architecture: i386, armhf, arm64) the package
# is cross-built for it by Debian's cross toolchain (crossbuild-essential-ARCH); without, for
# this machine. Usage: build-deb.sh SOURCE_DIR OUT_DIR [ARCH]
set -eu
src=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
arch=${3:-$(dpkg-architecture -qDEB_HOST_ARCH)}
cross=()
[ "$arch" = "$(dpkg-architecture -qDEB_BUILD_ARCH)" ] || cross=(-a"$arch")
version=$(cd "$src" && dpkg-parsechangelog -S Version)
copy=$out/renegade-tools-$version
log=$out/renegade-tools_${version}_${arch}_build.log

rm -rf "$copy"
mkdir "$copy"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files still there, and new files not ignored; never build trees or .git.
  (cd "$src" && git ls-files -z --cached --others --exclude-standard \
     | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
     | tar --null -T - -cf -) | tar -xf - -C "$copy"
  : "${SOURCE_DATE_EPOCH:=$(git -C "$src" log -1 --format=%ct)}"
  export SOURCE_DATE_EPOCH
else
  (cd "$src" && tar --exclude='./build*' --exclude=./.git --exclude=./obj-* -cf - .) | tar -xf - -C "$copy"
fi

export DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}"
if ! (cd "$copy" && dpkg-buildpackage -b --no-sign ${cross[@]+"${cross[@]}"} -J"${JOBS:-auto}") >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "build-deb.sh: dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
rm -rf "$copy"
echo "$out/renegade-tools_${version}_$arch.deb"
