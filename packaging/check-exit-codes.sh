#!/usr/bin/env bash
# The exit codes each tool can produce, as the programs' own table gives them (printed by
# tools/exit_codes.cpp), are exactly the ones the README's table and the tool's manual page
# (EXIT STATUS) list. Usage: check-exit-codes.sh SOURCE_DIR EXIT_CODES_PROGRAM
set -eu
src=$1
table=$("$2")
fail=0
complain() { echo "FAIL: $*" >&2; fail=1; }

# The program's line of the table, one code a line: "torvane: 0 1 2 ..."
table_codes() {
  sed -n "s/^$1://p" <<<"$table" | tr ' ' '\n' | sed '/^$/d' | sort -nu
}
# The README's table under "### Exit codes": one row per code (or codes joined by commas), "-" where a tool has none.
readme_codes() {  # column: 3 Torvane, 4 Kelpward
  awk -F'|' -v col="$(($1 + 1))" '
    /^##+ / { in_table = ($0 == "### Exit codes") }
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
  expected=$(table_codes $tool)
  readme=$(readme_codes $column)
  page=$(man_codes "$src/man/$tool.1")
  [ -n "$expected" ] || complain "$tool: no codes in the programs' table"
  [ -n "$readme" ] || complain "$tool: no codes in the README's table"
  [ -n "$page" ] || complain "$tool: no codes in man/$tool.1"
  [ "$readme" = "$expected" ] || complain "$tool: README lists $(echo $readme), the programs give $(echo $expected)"
  [ "$page" = "$expected" ] || complain "$tool: man/$tool.1 lists $(echo $page), the programs give $(echo $expected)"
  echo "$tool: $(echo $expected)"
done
exit $fail
