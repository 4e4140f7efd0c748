#!/usr/bin/env bash
# The screenshot tool makes its three ANSI pictures, each from the screen its run really ends on.
# Usage: screenshot-test.sh SCREENSHOT_TOOL
set -eu
tool=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$tool" "$out" || fail "screenshot tool failed"
expect() {  # file, then texts that must be in it
  local f=$out/$1; shift
  [ -f "$f" ] || fail "$f missing"
  [ "$(head -c 4 "$f")" = $'\e[0m' ] || fail "$f does not start with a colour reset"
  [ "$(tail -c 128 "$f" | head -c 7)" = SAUCE00 ] || fail "$f has no SAUCE record"
  for text in "$@"; do grep -aqF "$text" "$f" || fail "$f lacks: $text"; done
}
expect torvane.ans "Do you wish to logon localy?" "Do you wish to update files?" "Yes" "Exp - 05-11 Exp"
expect kelpward.ans "Creating file : " "Done" "Laston.dat created"
expect error-panel.ans "Torvane" "DOS ERROR" "File not found" "general info" "specific info"
! grep -aqF "Do you wish to logon" "$out/error-panel.ans" || fail "the error panel still shows the questions"
echo "three pictures made"
