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

# The height the SAUCE record gives, and the picture's rows as a viewer counts them (no row of these
# screens is a full 80 cells, so every row but the last ends with CR LF).
height() { od -An -tu2 -j$(($(stat -c %s "$1") - 128 + 98)) -N2 "$1" | tr -d ' '; }
rows_of() { head -c $(($(stat -c %s "$1") - 129)) "$1" | tr -d '\n' | tr '\r' '\n' | wc -l | awk '{print $1 + 1}'; }
last_row() { head -c $(($(stat -c %s "$1") - 129)) "$1" | tr -d '\n' | tr '\r' '\n' | tail -n 1; }
# file, then the text its last row ends with: cut right below the last row that shows anything.
cropped() {
  local f=$out/$1
  [ "$(height "$f")" -lt 25 ] || fail "$1 is not cropped"
  [ "$(rows_of "$f")" = "$(height "$f")" ] || fail "$1 has $(rows_of "$f") rows, its SAUCE record says $(height "$f")"
  last_row "$f" | grep -aqF "$2" || fail "$1 does not end with the row of: $2"
}
cropped torvane.ans "Do you wish to update files?"
cropped kelpward.ans "Laston.dat created"
[ "$(height "$out/error-panel.ans")" = 25 ] || fail "the error panel is not 25 rows high"
! grep -aqF "Do you wish to logon" "$out/error-panel.ans" || fail "the error panel still shows the questions"
echo "three pictures made"
