#!/usr/bin/env bash
# Installs the Debian packages a make target needs, or says how to.
# Usage: ensure-deps.sh [GROUP...]   (default: check)
set -eu
need=()
add_arch=""  # a foreign architecture the machine must take packages of first
want() {
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
  done
}
[ $# -eq 0 ] && set -- check
for group in "$@"; do
  case "$group" in
    check) want cmake g++ libgtest-dev libvterm-dev faketime man-db groff-base build-essential debhelper lintian devscripts ;;
    sanitize) want cmake clang libclang-rt-14-dev libgtest-dev libvterm-dev faketime man-db groff-base dpkg-dev ;;
    fuzz) want cmake clang libclang-rt-14-dev ;;
    bench) want cmake g++ libbenchmark-dev ;;
    package) want cmake build-essential debhelper ;;
    screenshots) want ansilove ;;
    # The host's g++ too: the build runs a helper of its own.
    windows) want cmake g++ g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix groff-base ;;
    windows-tests) want wine wine64 googletest icoutils ;;
    # Debian has a 32-bit wine for the i386 architecture only.
    windows32)
      want wine32:i386
      dpkg --print-foreign-architectures | grep -qx i386 || add_arch=i386 ;;
    *) echo "ensure-deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ -n "$add_arch" ]; then
    dpkg --add-architecture "$add_arch"
    apt-get update </dev/null
  fi
  apt-get install -y --no-install-recommends "${need[@]}" </dev/null \
    || { apt-get update </dev/null && apt-get install -y --no-install-recommends "${need[@]}" </dev/null; }
else
  echo "missing Debian packages: ${need[*]}" >&2
  [ -n "$add_arch" ] && echo "first: sudo dpkg --add-architecture $add_arch && sudo apt-get update" >&2
  echo "install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
