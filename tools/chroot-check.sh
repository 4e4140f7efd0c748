#!/usr/bin/env bash
# make check as the README's Quick start gives it, on another Debian release: a minimal system
# (debootstrap --variant=minbase) that gets only the Quick start's packages, a clone of this
# tree's last commit, and make check run in it as root. The bare system is made once from the
# Debian archive this machine's apt uses, kept in CACHE_DIR/base and made again when missing or
# broken; each run works on a fresh copy of it in a directory of its own (CACHE_DIR/runs/ID,
# left there to look into until a later run), so every run starts where a new user does and two
# runs at once never share one. The packages downloaded are kept in CACHE_DIR/archives.
# Run as root, it trusts CACHE_DIR only when root owns it and no one else can write it or a
# directory above it; a lock (CACHE_DIR/lock) keeps two runs from making the base or the
# archives at once, and a run killed outright (SIGKILL) leaves its mounts and processes to the
# next run, which ends and unmounts them before it removes that run's directory.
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

# Root runs debootstrap, chroot and apt-get from the cache: a directory another user could
# change (its own, or one they may write, or one under such a directory) would steer them.
trusted_dir() {  # DIR: root's, and no one else may write it or replace it from above
  local d=$1 owner mode
  while :; do
    read -r owner mode < <(stat -L -c '%u %a' "$d") || return 1
    [ "$owner" -eq 0 ] || { say "$d belongs to uid $owner, not root"; return 1; }
    # Group or others may write: refused, but for a sticky directory above (/tmp), where they
    # cannot rename or remove what root put there.
    if (( (8#$mode & 8#022) != 0 )) && { [ "$d" = "$1" ] || (( (8#$mode & 8#1000) == 0 )); }; then
      say "$d can be written by others than root (mode $mode)"
      return 1
    fi
    [ "$d" != / ] || return 0
    d=$(dirname "$d")
  done
}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd -P)
trusted_dir "$cache" || fail "not using $cache as root's cache: make it root's, mode 755 (chown root: and chmod go-w)"
for d in "$cache"/*; do
  [ ! -e "$d" ] || [ "$(stat -c %u "$d")" -eq 0 ] || fail "$d belongs to uid $(stat -c %u "$d"), not root; not using $cache"
done

# The lock of the cache, held while the base is made or checked, while old runs are cleared and
# while the archives are copied; a run's own lock (runs/ID.lock) is held by this script alone
# (closed for everything it starts) for as long as it lives, so a run whose lock is free is over.
exec 9>"$cache/lock"
lock_cache() {
  flock -n 9 || { say "another run holds $cache/lock; waiting for it"; flock 9; }
}
unlock_cache() { flock -u 9; }

# What a run left: its processes ended, then every mount under its directory, deepest first,
# then the directory. Kept for a run whose lock is still held.
clear_run() {  # DIR
  local dir=$1 pid i
  for i in 1 2 3 4 5; do
    local left=0
    for pid in /proc/[0-9]*; do
      local root
      root=$(readlink "$pid/root" 2>/dev/null) || continue
      if [ "$root" = "$dir" ] || [ "${root#"$dir"/}" != "$root" ]; then
        kill -KILL "${pid#/proc/}" 2>/dev/null || true
        left=1
      fi
    done
    [ "$left" -eq 1 ] || break
    sleep 1
  done
  awk -v d="$dir/" 'index($5 "/", d) == 1 { print length($5), $5 }' /proc/self/mountinfo | sort -rn | cut -d' ' -f2- |
    while read -r target; do
      umount "$target" 2>/dev/null || umount -l "$target" || say "cannot unmount $target"
    done
  remove "$dir"
}
clear_old_runs() {
  local lock dir
  # The one run directory of earlier versions of this script.
  [ ! -e "$cache/run" ] || { say "clearing $cache/run, an earlier run's"; clear_run "$cache/run"; }
  for lock in "$cache"/runs/*.lock; do
    [ -e "$lock" ] || continue
    flock -n "$lock" true || continue  # that run still goes on
    dir=${lock%.lock}
    if mounted_below "$dir"; then say "clearing $dir, left by a run that was killed"; fi
    clear_run "$dir"
    rm -f "$lock" "$dir.install.log"
  done
}

# The bare system, made again when missing, unfinished, broken or from another archive.
base=$cache/base
stamp="$suite minbase $MIRROR"
lock_cache
clear_old_runs
mkdir -p "$cache/archives" "$cache/runs"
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

# This run's own directory and lock.
id=$(date -u +%Y%m%d-%H%M%S)-$$
run=$cache/runs/$id
exec 8>"$run.lock"
flock -n 8 || fail "cannot lock $run.lock"
install_log=$run.install.log
cp -a "$base" "$run"
cp /etc/resolv.conf "$run/etc/resolv.conf"

# The packages of earlier runs, linked in (the same file system, before the system's root is a
# mount of its own), and the new ones copied back out afterwards (a link cannot cross mounts).
find "$cache/archives" -maxdepth 1 -name '*.deb' -exec ln -f -t "$run/var/cache/apt/archives" {} +
unlock_cache
keep_archives() {
  lock_cache
  find "$run/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -t "$cache/archives" {} +
  unlock_cache
}
say "this run's system: $run"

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
  say "the system of this run stays in $run until a later run"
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
# The locks stay this script's: a process left behind in the system must not keep the run alive.
in_system() {
  chroot "$run" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" 8>&- 9>&- &
  wait $!
}
say "Debian $suite: apt-get install $packages"
# shellcheck disable=SC2086
in_system sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -q -y $packages" \
  >"$install_log" 2>&1 </dev/null \
  || { keep_archives; tail -n 30 "$install_log" >&2; fail "the Quick start's install failed; the whole log is $install_log"; }
say "installed $(in_system dpkg-query -W -f '${Package}\n' | wc -l) packages ($(elapsed))"
in_system git -c init.defaultBranch=main -c advice.detachedHead=false clone -q /root/tree.bundle /root/renegade-tools
set +e
in_system sh -c "cd /root/renegade-tools && make check ${JOBS:+JOBS=$JOBS} ${WERROR:+WERROR=$WERROR}" </dev/null
status=$?
set -e
keep_archives
say "Debian $suite, commit $commit: make check exit status $status ($(elapsed))"
exit $status
