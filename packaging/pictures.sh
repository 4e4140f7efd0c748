#!/usr/bin/env bash
# The pictures in docs/: each program's real final screen, as the screenshot tool saves it (a CP437
# ANSI file), rendered by ansilove. "make" writes them into DOCS_DIR (make screenshots); "check"
# fails when one there is not the screen the programs show now (an error address follows the
# source line, so a picture goes stale with an edit above the failing operation).
# Usage: pictures.sh make|check SCREENSHOT_TOOL DOCS_DIR
set -eu
mode=$1 tool=$2 docs=$3
case $mode in make|check) ;; *) echo "usage: pictures.sh make|check SCREENSHOT_TOOL DOCS_DIR" >&2; exit 2 ;; esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work"
status=0
for picture in torvane kelpward error-panel; do
  ansilove -q -b 9 -o "$work/$picture.png" "$work/$picture.ans" >/dev/null
  if [ "$mode" = make ]; then
    cp "$work/$picture.png" "$docs/$picture.png"
  elif ! cmp -s "$work/$picture.png" "$docs/$picture.png"; then
    echo "FAIL: docs/$picture.png is not the screen the programs show now: run make screenshots" >&2
    status=1
  fi
done
if [ $status -eq 0 ]; then
  [ "$mode" = make ] && echo "docs/: torvane.png, kelpward.png and error-panel.png written" || echo "docs/: every picture current"
fi
exit $status
