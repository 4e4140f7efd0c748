#!/usr/bin/env bash
# The programs and their libraries hold none of the stand-ins the tests put in place of the host
# (testkit/): no symbol the stand-ins' library defines is defined in any of them as well.
# Usage: check-no-stand-ins.sh STAND-INS-LIBRARY LIBRARY-OR-PROGRAM...
set -eu
stand_ins=$1
shift
# The code and data a file defines for good (weak copies of inline code and type data are
# shared by nature), demangled, one a line.
defined() { nm -C --defined-only -g "$1" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ {$1 = ""; $2 = ""; sub(/^  /, ""); print}' | sort -u; }
theirs=$(defined "$stand_ins")
[ -n "$theirs" ] || { echo "FAIL: $stand_ins defines nothing" >&2; exit 1; }
status=0
for f in "$@"; do
  both=$(comm -12 <(printf '%s\n' "$theirs") <(defined "$f"))
  if [ -n "$both" ]; then
    echo "FAIL: $(basename "$f") holds stand-ins:" >&2
    sed 's/^/  /' <<<"$both" >&2
    status=1
  else
    echo "$(basename "$f"): none of the $(wc -l <<<"$theirs") stand-in symbols"
  fi
done
exit $status
