#!/usr/bin/env bash
# A 32-bit program calls only the 64-bit-offset forms of the C library's file calls (pread64,
# open64, readdir64, fcntl64, ...): it imports no name that the library also has with a 64 after
# it, as it would where _FILE_OFFSET_BITS=64 was missing.
# Usage: check-file-offsets.sh LIBC PROGRAM...
set -eu
libc=$1
shift
fail() { echo "FAIL: $*" >&2; exit 1; }
# Defined, versioned symbols: "name@@GLIBC_2.2" or "name@GLIBC_2.0" in readelf's last column.
defined() { readelf -W --dyn-syms "$1" | awk '$7 != "UND" && NF >= 8 {sub(/@.*/, "", $8); print $8}' | sort -u; }
imported() { readelf -W --dyn-syms "$1" | awk '$7 == "UND" && NF >= 8 {sub(/@.*/, "", $8); print $8}' | sort -u; }
wide=$(defined "$libc" | sed -n 's/64$//p' | sort -u)
[ -n "$wide" ] || fail "$libc defines no 64-bit-offset calls"
status=0
for program in "$@"; do
  calls=$(imported "$program")
  narrow=$(comm -12 <(printf '%s\n' "$calls") <(printf '%s\n' $wide))
  if [ -n "$narrow" ]; then
    echo "FAIL: $(basename "$program") imports the 32-bit-offset forms:" $narrow >&2
    status=1
  else
    echo "$(basename "$program"): $(grep -c '64$' <<<"$calls") 64-bit calls ($(grep '64$' <<<"$calls" | tr '\n' ' ')), no 32-bit-offset form"
  fi
done
exit $status
