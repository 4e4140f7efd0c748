#!/bin/sh
# Makes a sample BBS directory laid out as DOS left it: upper-case names and a backslash data
# path, C:\NAME\DATA\ for a directory named NAME, which the tools find from inside it. Only the
# POSIX shell and dd: a machine with just a compiler, cmake and make can run it.
# Usage: make-demo-bbs.sh DIR
set -eu
LC_ALL=C
export LC_ALL
dir=$1
rm -rf "$dir"
mkdir -p "$dir/DATA"

# One byte as a printf escape.
byte() { printf '\\%03o' $(($1 & 255)); }
le16() { printf '%s%s' "$(byte "$1")" "$(byte $(($1 >> 8)))"; }
# A length byte, then the text, cut to the field's capacity.
pstring() {  # capacity text
  text=$(printf '%s' "$2" | cut -c "1-$1")
  printf "$(byte ${#text})"
  printf '%s' "$text"
}
zeros() { dd if=/dev/zero bs="$1" count=1 2>/dev/null; }
# Writes standard input over FILE from byte OFFSET on.
put() { dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null; }

# renegade.dat: the data path at 0; the system counter (32 bits at 5902) is 0 like every byte else.
name=$(basename "$dir")
zeros 9471 >"$dir/RENEGADE.DAT"
pstring 79 "C:\\$name\\DATA\\" | put "$dir/RENEGADE.DAT" 0

# history.dat: five days, their call counters (16 bits at 21) 10 to 14; the last is today.
: >"$dir/DATA/HISTORY.DAT"
for day in 0 1 2 3 4; do
  zeros 45 >"$dir/DATA/day"
  printf "$(le16 $((10 + day)))" | put "$dir/DATA/day" 21
  cat "$dir/DATA/day" >>"$dir/DATA/HISTORY.DAT"
done
rm "$dir/DATA/day"

# laston.dat: two earlier callers, 92 bytes each.
caller() {  # name location time day-of-week
  zeros 92 >"$dir/DATA/caller"
  pstring 36 "$1" | put "$dir/DATA/caller" 4
  printf "$(le16 1)" | put "$dir/DATA/caller" 41
  pstring 30 "$2" | put "$dir/DATA/caller" 43
  pstring 5 LoCaL | put "$dir/DATA/caller" 74
  pstring 8 "$3" | put "$dir/DATA/caller" 80
  printf "$(le16 "$4")" | put "$dir/DATA/caller" 89
  cat "$dir/DATA/caller"
  rm "$dir/DATA/caller"
}
{ caller "Night Owl" "Dial-up" "11:58p" 1; caller "Early Bird" "Telnet" "06:02a" 1; } >"$dir/DATA/LASTON.DAT"

printf 'The Sysop\r\nThe Console\r\n' >"$dir/TORVANE.CFG"
echo "sample BBS in $dir: RENEGADE.DAT, TORVANE.CFG, DATA/HISTORY.DAT, DATA/LASTON.DAT"
