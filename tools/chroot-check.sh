#!/usr/bin/env bash
# make check as the README's Quick start gives it, on another Debian release: a minimal system
# (debootstrap --variant=minbase) that gets only the Quick start's packages, a clone of this
# tree's last commit, and make check run in it as root. The bare system is made once from the
# Debian archive this machine's apt uses, kept in CACHE_DIR/base and made again when missing or
# broken; each run works on a fresh copy of it (CACHE_DIR/run, left there to look into until the
# next run), so every run starts where a new user does. The packages downloaded are kept in
# CACHE_DIR/archives for the next run.
# MIRROR, when set, names the archive instead. JOBS and WERROR are passed on to make check.
# Usage: chroot-check.sh SUITE SOURCE_DIR CACHE_DIR
set -euo pipefail
suite=$1
src=$(cd "$2" && pwd)
cache=$3
say() { echo "chroot-check.sh: $*" >&2; }
fail() { say "$*"; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mount)"
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }

# The Quick start's packages, as the README gives them.
packages=$(sed -n 's/.*`\(sudo \)\{0,1\}apt-get install \([^`]*\)`.*/\2/p' "$src/README.md" | head -n 1)
[ -n "$packages" ] || fail "no apt-get install line in $src/README.md"

# The archive: the first of apt's sources (one-line or deb822) that serves this machine's own
# release, and the security archive beside it if there is one.
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
sources() {  # prints "URI SUITE" for every enabled deb source
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]\{1,\}\)\{0,1\}\([^[:space:]]\{1,\}\)[[:space:]]\{1,\}\([^[:space:]]\{1,\}\).*/\2 \3/p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush() { if (types ~ /(^| )deb( |$)/ && enabled != "no") for (u in uris) for (s in suites) print uris[u], suites[s]
                            types = ""; enabled = ""; split("", uris); split("", suites) }
         /^[ \t]*$/ { flush(); next }
         /^#/ { next }
         { key = tolower($1); sub(/:$/, "", key); $1 = "" }
         key == "types" { types = $0 }
         key == "enabled" { enabled = tolower($2) }
         key == "uris" { split(substr($0, 2), uris, " ") }
         key == "suites" { split(substr($0, 2), suites, " ") }
         END { flush() }' "$f"
  done
}
if [ -z "${MIRROR:-}" ]; then
  MIRROR=$(sources | awk -v s="$host_suite" '$2 == s { print $1; exit }')
  [ -n "$MIRROR" ] || fail "none of apt's sources serves $host_suite: set MIRROR to a Debian archive"
fi
security=$(sources | awk -v s="$host_suite-security" '$2 == s { print $1; exit }')
MIRROR=${MIRROR%/}

# Nothing is removed while something is mounted below it: rm would go into the host's /dev.
mounted_below() { awk -v d="$1/" 'index($5 "/", d) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; }
remove() {
  [ -e "$1" ] || return 0
  ! mounted_below "$1" || fail "$1 still has file systems mounted in it; not removing it"
  rm -rf --one-file-system "$1"
}

# The bare system, made again when missing, unfinished, broken or from another archive.
base=$cache/base
stamp="$suite minbase $MIRROR"
mkdir -p "$cache/archives"
if [ "$(cat "$base/.made-by" 2>/dev/null)" != "$stamp" ] || ! chroot "$base" apt-get --version >/dev/null 2>&1; then
  say "making a minimal Debian $suite in $base from $MIRROR"
  remove "$base"
  remove "$base.new"
  debootstrap --variant=minbase "$suite" "$base.new" "$MIRROR" >"$cache/debootstrap.log" 2>&1 \
    || { tail -n 30 "$cache/debootstrap.log" >&2; fail "debootstrap failed; the whole log is $cache/debootstrap.log"; }
  {
    echo "deb $MIRROR $suite main"
    echo "deb $MIRROR $suite-updates main"
    [ -z "$security" ] || echo "deb ${security%/} $suite-security main"
  } >"$base.new/etc/apt/sources.list"
  chroot "$base.new" apt-get clean
  echo "$stamp" >"$base.new/.made-by"
  mv "$base.new" "$base"
  say "made $base ($(elapsed))"
fi

run=$cache/run
remove "$run"
cp -a "$base" "$run"
cp /etc/resolv.conf "$run/etc/resolv.conf"

# The packages of earlier runs, linked in (the same file system, before the system's root is a
# mount of its own), and the new ones copied back out afterwards (a link cannot cross mounts).
find "$cache/archives" -maxdepth 1 -name '*.deb' -exec ln -f -t "$run/var/cache/apt/archives" {} +
keep_archives() { find "$run/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -t "$cache/archives" {} +; }

# What the tests need of the host: processes, devices, pseudo-terminals and shared memory.
# Everything mounted is unmounted on every way out, and the processes left in the system ended.
mounts=()
mount_in() {  # MOUNT ARGS... TARGET
  mount "$@"
  mounts+=("${*: -1}")
}
cleanup() {
  local status=$? pid i
  for pid in /proc/[0-9]*; do
    if [ "$(readlink "$pid/root" 2>/dev/null)" = "$run" ]; then kill -KILL "${pid#/proc/}" 2>/dev/null || true; fi
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || status=1
  done
  say "the system of this run stays in $run until the next"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
# The system's root a mount point of its own, as / is on a real system: a mount namespace made
# inside (unshare -m, as a test does) makes / private, which fails on a directory that is none.
mount_in --bind "$run" "$run"
mount --make-private "$run"
mount_in -t proc proc "$run/proc"
mount_in -t sysfs sysfs "$run/sys"
mount_in --bind /dev "$run/dev"
mount_in --bind /dev/pts "$run/dev/pts"
if mountpoint -q /dev/shm; then mount_in --bind /dev/shm "$run/dev/shm"; fi

# The tree as a user gets it: a clone of the last commit.
commit=$(git -C "$src" rev-parse HEAD)
[ -z "$(git -C "$src" status --porcelain --untracked-files=no)" ] \
  || say "uncommitted changes are not in the clone: it checks $commit"
git -C "$src" bundle create "$run/root/tree.bundle" HEAD 2>/dev/null


# Waited for in the background, so that a signal is acted on at once, not when make ends.
in_system() {
  chroot "$run" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" &
  wait $!
}
say "Debian $suite: apt-get install $packages"
# shellcheck disable=SC2086
in_system sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -q -y $packages" \
  >"$cache/install.log" 2>&1 </dev/null \
  || { keep_archives; tail -n 30 "$cache/install.log" >&2; fail "the Quick start's install failed; the whole log is $cache/install.log"; }
say "installed $(in_system dpkg-query -W -f '${Package}\n' | wc -l) packages ($(elapsed))"
in_system git -c init.defaultBranch=main -c advice.detachedHead=false clone -q /root/tree.bundle /root/renegade-tools
set +e
in_system sh -c "cd /root/renegade-tools && make check ${JOBS:+JOBS=$JOBS} ${WERROR:+WERROR=$WERROR}" </dev/null
status=$?
set -e
keep_archives
say "Debian $suite, commit $commit: make check exit status $status ($(elapsed))"
exit $status
