#!/usr/bin/env bash
# Installs the Debian packages a make target needs, or says how to.
# Usage: ensure-deps.sh [GROUP...]   (default: check)
set -eu
need=()
add_archs=()  # foreign architectures the machine must take packages of first
# A package installed for more than one architecture (libgtest-dev and libgtest-dev:i386) is
# an ambiguous name to dpkg: a bare name is then asked for this machine's architecture.
native_arch=$(dpkg --print-architecture)
want() {
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || dpkg -s "$pkg:$native_arch" >/dev/null 2>&1 || need+=("$pkg")
  done
}
# Packages of another architecture (PKG:ARCH), which dpkg must be told of once.
want_foreign() {
  arch=$1
  shift
  if [ "$arch" != "$native_arch" ] \
     && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    case " ${add_archs[*]-} " in *" $arch "*) ;; *) add_archs+=("$arch") ;; esac
  fi
  for pkg in "$@"; do want "$pkg:$arch"; done
}
[ $# -eq 0 ] && set -- check
for group in "$@"; do
  case "$group" in
    # locales: the end-to-end tests make an IBM437 locale with localedef; ansilove: the pictures
    # in docs/ are compared with the screens rendered anew.
    check) want cmake g++ libgtest-dev libvterm-dev faketime strace locales man-db groff-base build-essential debhelper lintian devscripts ansilove ;;
    # libclang-rt-dev: the sanitizer runtimes of the release's default clang (14 on Debian 12, 19 on 13).
    sanitize) want cmake clang libclang-rt-dev libgtest-dev libvterm-dev faketime strace locales man-db groff-base dpkg-dev ;;
    fuzz) want cmake clang libclang-rt-dev ;;
    bench) want cmake g++ libbenchmark-dev ;;
    package) want cmake build-essential debhelper ;;
    screenshots) want ansilove ;;
    # make check-debian13: a minimal Debian made by debootstrap, checked against the archive's keys.
    chroot) want debootstrap debian-archive-keyring ;;
    # The host's g++ too: the build runs a helper of its own.
    windows) want cmake g++ g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix groff-base zip unzip ;;
    windows-tests) want wine wine64 googletest icoutils ;;
    # Debian has a 32-bit wine for the i386 architecture only.
    windows32) want_foreign i386 wine32 ;;
    # The Debian package cross-built (make package ARCH=...): Debian's cross toolchain, and the
    # architecture's C library, which dpkg-shlibdeps reads the dependencies from.
    deb-i386|deb-armhf|deb-arm64)
      arch=${group#deb-}
      want cmake build-essential debhelper "crossbuild-essential-$arch"
      want_foreign "$arch" libc6 libstdc++6 ;;
    # make check-cross: the 32-bit PC tree runs every suite natively, the Raspberry Pi trees their
    # unit and fault suites (armhf) or the programs (both) under qemu-user; the test libraries
    # and the clock-setting libfaketime come as the architecture's own packages.
    cross-i386) want crossbuild-essential-i386 locales
      want_foreign i386 libc6 libstdc++6 libgtest-dev libvterm-dev libfaketime ;;
    cross-armhf) want crossbuild-essential-armhf qemu-user-static
      want_foreign armhf libc6 libstdc++6 libgtest-dev libvterm-dev libfaketime ;;
    cross-arm64) want crossbuild-essential-arm64 qemu-user-static faketime
      want_foreign arm64 libc6 libstdc++6 libfaketime ;;
    *) echo "ensure-deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
[ ${#need[@]} -eq 0 ] && exit 0
# One command line for both: what root runs here is what a user is told to run.
install=(apt-get install -y --no-install-recommends "${need[@]}")
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ ${#add_archs[@]} -gt 0 ]; then
    for arch in "${add_archs[@]}"; do dpkg --add-architecture "$arch"; done
    apt-get update </dev/null
  fi
  "${install[@]}" </dev/null || { apt-get update </dev/null && "${install[@]}" </dev/null; }
else
  # A minimal Debian, or one set up with a root password, has no sudo: then root runs the lines.
  sudo=; first="first, as root"; with="as root with"
  command -v sudo >/dev/null 2>&1 && { sudo="sudo "; first="first"; with="with"; }
  echo "missing Debian packages: ${need[*]}" >&2
  if [ ${#add_archs[@]} -gt 0 ]; then
    steps=
    for arch in "${add_archs[@]}"; do steps+="${sudo}dpkg --add-architecture $arch && "; done
    echo "$first: ${steps}${sudo}apt-get update" >&2
  fi
  echo "install them $with: ${sudo}${install[*]}" >&2
  exit 1
fi
