#!/usr/bin/env bash
# The exit codes each tool can produce, as the sources give them, are exactly the ones the
# README's table and the tool's manual page (EXIT STATUS) list. Usage: check-exit-codes.sh SOURCE_DIR
set -eu
src=$1
fail=0
complain() { echo "FAIL: $*" >&2; fail=1; }

# The I/O codes by name, from the enum.
declare -A code
while read -r name value; do code[$name]=$value; done < <(
  sed -nE 's/^ *(io_[a-z_]+) = ([0-9]+),.*/\1 \2/p' "$src/runtime/io_codes.h")
[ ${#code[@]} -gt 0 ] || complain "no codes found in runtime/io_codes.h"
value_of() { [ -n "${code[$1]:-}" ] || { complain "$1 is not in runtime/io_codes.h"; return; }; echo "${code[$1]}"; }

# Every code a host error can become: the errno table and what host_error_code returns itself
# (the general failure for an errno with no DOS meaning, access denied for a full disk on a create).
host_names=$(sed -nE -e 's/^ *\{E[A-Z0-9]+, (io_[a-z_]+)\},.*/\1/p' -e 's/.*return (io_[a-z_]+);.*/\1/p' \
  "$src/runtime/io_codes_posix.cpp" "$src/runtime/io_codes.cpp" | sort -u)
[ -n "$host_names" ] || complain "no errno table found in runtime/io_codes_posix.cpp"

# What each tool adds to the host's codes, and the host codes it can never meet:
#   io_bad_handle: every handle is one the run opened itself, in the mode its operations need.
#   io_read_past_eof: only Torvane reads records; io_not_open_for_output: only Torvane's ERROR.LOG
#   can fail to open before it is written.
# Torvane's own: 0, 1 (an N to the second question), 255 (a break); Kelpward's: 0 and 255;
# both end with 1 when an option's text cannot be written.
derive() {  # own codes, then "--", then added names, then "--", then names never met
  local -a own=() added=() never=()
  local part=own arg
  for arg in "$@"; do
    if [ "$arg" = -- ]; then [ $part = own ] && part=added || part=never; continue; fi
    case $part in own) own+=("$arg") ;; added) added+=("$arg") ;; never) never+=("$arg") ;; esac
  done
  {
    printf '%s\n' "${own[@]}"
    for n in "${added[@]}"; do value_of "$n"; done
    for n in $host_names; do
      [[ " ${never[*]} " == *" $n "* ]] || value_of "$n"
    done
  } | sort -nu
}
declare -A source_codes
source_codes[torvane]=$(derive 0 1 255 -- io_read_past_eof io_not_open_for_output -- io_bad_handle)
source_codes[kelpward]=$(derive 0 1 255 -- -- io_bad_handle)

# The README's table: one row per code (or codes joined by commas), "-" where a tool has none.
readme_codes() {  # column: 3 Torvane, 4 Kelpward
  awk -F'|' -v col="$(($1 + 1))" '
    /^## / { in_table = ($0 == "## Exit codes") }
    in_table && /^\| *[0-9]/ {
      cell = $(col); gsub(/^ +| +$/, "", cell)
      if (cell == "-" || cell == "") next
      n = split($2, codes, ","); for (i = 1; i <= n; i++) { c = codes[i]; gsub(/ /, "", c); print c }
    }' "$src/README.md" | sort -nu
}
# A manual page's EXIT STATUS: each ".TP" followed by ".B CODE".
man_codes() {
  awk '/^\.SH / { in_section = ($0 == ".SH EXIT STATUS") }
       in_section && after_tp && /^\.B [0-9]+$/ { print $2 }
       { after_tp = ($0 == ".TP") }' "$1" | sort -nu
}

for tool in torvane kelpward; do
  [ $tool = torvane ] && column=3 || column=4
  expected=${source_codes[$tool]}
  readme=$(readme_codes $column)
  page=$(man_codes "$src/man/$tool.1")
  [ -n "$readme" ] || complain "$tool: no codes in the README's table"
  [ -n "$page" ] || complain "$tool: no codes in man/$tool.1"
  [ "$readme" = "$expected" ] || complain "$tool: README lists $(echo $readme), the sources give $(echo $expected)"
  [ "$page" = "$expected" ] || complain "$tool: man/$tool.1 lists $(echo $page), the sources give $(echo $expected)"
  echo "$tool: $(echo $expected)"
done
exit $fail
