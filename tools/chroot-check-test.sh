#!/usr/bin/env bash
# chroot-check.sh as a root script meets it: a run killed outright (SIGKILL) in the middle of its
# make check, whose mounts and processes the next run must clear; two runs at once, each in a
# directory of its own; and cache directories another user could change, which it must refuse.
# The runs are real (a copy of the cache's Debian system, the packages installed, a clone made
# and make check run in it), but of a small tree of its own whose make check only waits, so the
# whole takes a minute or two. Needs root, and a cache that chroot-check.sh has made (make
# check-debian13 runs this after its own run, on its cache).
# Usage: chroot-check-test.sh CACHE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seed=$1
say() { echo "chroot-check-test.sh: $*" >&2; }
failures=0
check() {  # WHAT COMMAND...: one finding
  local what=$1
  shift
  if "$@"; then say "ok: $what"; else say "FAILED: $what"; failures=$((failures + 1)); fi
}
[ "$(id -u)" -eq 0 ] || { say "needs root (chroot-check.sh does)"; exit 1; }
[ -d "$seed/base" ] || { say "$seed/base is missing: run chroot-check.sh on $seed first"; exit 1; }

mounted_below() { awk -v d="$1/" 'index($5 "/", d) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; }
processes_in() {  # DIR: the processes whose root lies at or under it
  local pid root
  for pid in /proc/[0-9]*; do
    root=$(readlink "$pid/root" 2>/dev/null) || continue
    if [ "$root" = "$1" ] || [ "${root#"$1"/}" != "$root" ]; then echo "${pid#/proc/}"; fi
  done
}
no_mounts_below() { ! mounted_below "$1"; }
no_processes_in() { [ -z "$(processes_in "$1")" ]; }

# Everything under one directory of /var/tmp (sticky, so a cache in it may be trusted), cleared
# on every way out: first what a failed case left mounted or running there.
tmp=$(mktemp -d /var/tmp/chroot-check-test.XXXXXX)
clear_tmp() {
  local pid target
  for pid in $(processes_in "$tmp"); do kill -KILL "$pid" 2>/dev/null || true; done
  awk -v d="$tmp/" 'index($5 "/", d) == 1 { print length($5), $5 }' /proc/self/mountinfo | sort -rn | cut -d' ' -f2- |
    while read -r target; do umount "$target" 2>/dev/null || umount -l "$target"; done
  rm -rf --one-file-system "$tmp"
}
trap clear_tmp EXIT

cache=$tmp/cache
mkdir -m 755 "$cache" "$cache/archives"
say "copying $seed/base"
cp -a "$seed/base" "$cache/base"
# The packages the seed's runs fetched, linked where they can be (the same file system).
find "$seed/archives" -maxdepth 1 -name '*.deb' -exec sh -c 'ln -f -t "$0" "$@" 2>/dev/null || cp -t "$0" "$@"' \
  "$cache/archives" {} +

# The tree: a Quick start that installs make and git (to clone it), and a make check that marks its start, then runs
# check.sh, which each case writes and commits.
tree=$tmp/tree
mkdir "$tree"
printf 'Install with `apt-get install make git`.\n' >"$tree/README.md"
printf 'check:\n\ttouch /root/check-started\n\tsh ./check.sh\n' >"$tree/Makefile"
commit_check() {  # SCRIPT: the tree's check.sh, committed
  printf '%s\n' "$1" >"$tree/check.sh"
  git -C "$tree" add -A
  git -C "$tree" -c user.name=test -c user.email=test@localhost commit -q -m "check: $1"
}
git -C "$tree" init -q
commit_check true
run_check() {  # LOG [CACHE]: a run of chroot-check.sh on the tree
  "$here/chroot-check.sh" trixie "$tree" "${2:-$cache}" >"$1" 2>&1
}
wait_for() {  # SECONDS COMMAND...: true once the command is
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 1
  done
}
started_runs() { ls -d "$cache"/runs/*/root/check-started 2>/dev/null | wc -l; }
# N PID...: N runs are at their make check, or one of the runs has ended.
started_or_ended() {
  local n=$1 pid
  shift
  [ "$(started_runs)" -lt "$n" ] || return 0
  for pid in "$@"; do kill -0 "$pid" 2>/dev/null || return 0; done
  return 1
}

# A run killed outright while its make check goes on leaves its mounts and processes; the next
# run ends and unmounts them, removes the directory and goes on.
say "a run killed by SIGKILL during make check"
commit_check 'sleep 600'
"$here/chroot-check.sh" trixie "$tree" "$cache" >"$tmp/killed.log" 2>&1 &
killed=$!
wait_for 300 started_or_ended 1 "$killed" || true
if [ "$(started_runs)" -ge 1 ]; then
  dead=$(dirname "$(dirname "$(ls -d "$cache"/runs/*/root/check-started)")")
  kill -KILL "$killed"
  wait "$killed" 2>/dev/null || true
  check "the killed run left its mounts (the case is real)" mounted_below "$dead"
  check "the killed run left its processes (the case is real)" test -n "$(processes_in "$dead")"
  commit_check true
  check "the next run succeeds" run_check "$tmp/next.log"
  check "the next run says it cleared the killed one" grep -q "clearing $dead, left by a run that was killed" "$tmp/next.log"
  check "nothing of the killed run is mounted" no_mounts_below "$dead"
  check "no process of the killed run is left" no_processes_in "$dead"
  check "the killed run's directory is gone" test ! -e "$dead"
  check "nothing is left mounted in the cache" no_mounts_below "$cache"
else
  kill -KILL "$killed" 2>/dev/null || true
  check "the run to be killed reached make check (see $tmp/killed.log)" false
  cat "$tmp/killed.log" >&2
fi

# Two runs at once: each in a directory of its own, both at their make check together, both
# through.
say "two runs at once"
commit_check 'sleep 15'
rm -rf --one-file-system "$cache"/runs/*/root/check-started
run_check "$tmp/first.log" &
first=$!
run_check "$tmp/second.log" &
second=$!
wait_for 300 started_or_ended 2 "$first" "$second" || true
check "both runs reach make check at once, each in a run directory of its own" test "$(started_runs)" -ge 2
first_status=0
wait "$first" || first_status=$?
second_status=0
wait "$second" || second_status=$?
check "the first run succeeds" test "$first_status" -eq 0
check "the second run succeeds" test "$second_status" -eq 0
check "nothing is left mounted in the cache" no_mounts_below "$cache"
check "no process is left in the cache" no_processes_in "$cache"

# Caches another user could change: refused before anything is made in them.
say "caches that are not root's alone"
refused() {  # CACHE WORDS: the run fails, says why, and makes nothing in CACHE
  local status=0
  run_check "$tmp/refused.log" "$1" || status=$?
  [ "$status" -ne 0 ] && grep -q "$2" "$tmp/refused.log" && [ -z "$(ls -A "$1")" ]
}
mkdir -m 755 "$tmp/theirs"
chown nobody "$tmp/theirs"
check "a cache another user owns is refused" refused "$tmp/theirs" "belongs to uid"
mkdir -m 777 "$tmp/open"
check "a cache others can write is refused" refused "$tmp/open" "can be written by others"
mkdir -m 757 "$tmp/open-above"
mkdir -m 755 "$tmp/open-above/cache"
check "a cache in a directory others can write is refused" refused "$tmp/open-above/cache" "can be written by others"

if [ "$failures" -ne 0 ]; then
  say "$failures failed; the logs were in $tmp"
  for log in "$tmp"/*.log; do say "--- $log"; tail -n 15 "$log" >&2; done
  exit 1
fi
say "all passed"
