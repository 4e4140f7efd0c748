#!/usr/bin/env bash
# The Windows zip as a sysop unpacks it: its texts end their lines in CR LF, README.txt is the
# Windows one and names no file the zip lacks, and each manual page says first what in it is
# Linux-only. Usage: check-zip.sh ZIP
set -eu
zip=$1
fail=0
complain() { echo "FAIL: $*" >&2; fail=1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
zip=$(realpath "$zip")
(cd "$dir" && cmake -E tar xf "$zip")
top=$(find "$dir" -mindepth 1 -maxdepth 1 -type d)
[ -n "$top" ] || { echo "FAIL: $zip holds no folder" >&2; exit 1; }
have=$(cd "$top" && ls)
for f in torvane.exe kelpward.exe README.txt LICENSE.txt torvane.txt kelpward.txt; do
  [ -f "$top/$f" ] || complain "$f is not in the zip"
done
for f in "$top"/*.txt; do
  # Every line feed follows a carriage return.
  if [ "$(tr -cd '\n' <"$f" | wc -c)" -ne "$(grep -c $'\r$' "$f")" ]; then complain "$(basename "$f") has lines without CR LF"; fi
done
readme=$top/README.txt
# The file names README.txt mentions, each one the zip holds.
for name in $(tr -d '\r' <"$readme" | grep -oiE '\b[A-Za-z0-9_-]+\.(txt|exe|png|md|1|html|pdf)\b' | sort -u); do
  echo "$have" | grep -qix "$name" || complain "README.txt names $name, which the zip lacks"
done
grep -q 'man torvane\|man kelpward\|/usr/share\|dpkg\|apt-get' "$readme" && complain "README.txt speaks of the Linux package"
# type README.txt in an 80-column console: a line of 80 would wrap and leave an empty row.
tr -d '\r' <"$readme" | awk 'length > 79 { print "FAIL: README.txt line " NR " has " length " columns" > "/dev/stderr"; bad = 1 }
                          END { exit bad }' || fail=1
for topic in 'torvane.exe and kelpward.exe in the BBS' 'C:\\RG\\DATA\\ means that very directory' \
             '\\\\SERVER\\SHARE' 'code page 437' 'lock' 'Exit codes' 'bright background' '%ERRORLEVEL%' \
             'Running from the BBS' 'if errorlevel 255'; do
  grep -qF -- "$(printf '%b' "$topic")" "$readme" || complain "README.txt does not tell of: $topic"
done
for page in torvane kelpward; do
  head -n 3 "$top/$page.txt" | tr -d '\r' | grep -q 'Linux only: SIGNALS' \
    || complain "$page.txt does not begin by saying which sections are Linux-only"
  tr -d '\r' <"$top/$page.txt" | grep -q '^SIGNALS' || complain "$page.txt lacks its SIGNALS section"
  # The Windows wording of the pages: no Linux package tool or path, the zip's own licence file.
  tr -d '\r' <"$top/$page.txt" | grep -q 'dpkg\|/usr/share' && complain "$page.txt speaks of the Linux package"
  tr -d '\r' <"$top/$page.txt" | grep -q 'LICENSE\.txt' || complain "$page.txt does not point to LICENSE.txt"
done
[ $fail -eq 0 ] && echo "ok: $(basename "$zip")"
exit $fail
