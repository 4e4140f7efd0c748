# Checks of one make demo run, for the demo tests to source.
# check_demo KEYS STATUS TOP OUTPUT: the run got KEYS and ended with STATUS, in the sample under
# TOP (TOP/RG, with its state before the run in TOP/before); OUTPUT is what the demo printed.

fail() { echo "FAIL: $*" >&2; exit 1; }

# The little-endian number of WIDTH bytes at OFFSET of FILE.
le() {
  local v=0 i
  local -a b
  read -r -a b <<<"$(od -An -tu1 -j"$2" -N"$3" "$1")"
  for ((i = $3 - 1; i >= 0; i--)); do v=$((v * 256 + b[i])); done
  echo $v
}
# The length-prefixed text at OFFSET of FILE.
pstr() { dd if="$1" bs=1 skip=$(($2 + 1)) count="$(le "$1" "$2" 1)" 2>/dev/null; }
# FILE A and FILE B differ at most in the WIDTH bytes from OFFSET.
same_but() {
  local offset
  [ "$(stat -c %s "$1")" = "$(stat -c %s "$2")" ] || return 1
  for offset in $(cmp -l "$1" "$2" | awk '{print $1 - 1}'); do
    [ "$offset" -ge "$3" ] && [ "$offset" -lt $(($3 + $4)) ] || return 1
  done
}
says() { grep -qF -- "$2" "$1" || { cat "$1"; fail "the demo does not say: $2"; }; }

check_demo() {
  local keys=$1 status=$2 before=$3/before after=$3/RG out=$4
  local laston=DATA/LASTON.DAT history=DATA/HISTORY.DAT renegade=RENEGADE.DAT
  says "$out" "The sample BBS is in $after"
  says "$out" "Torvane ended with exit code $status:"
  says "$out" "Run again from a fresh sample: make demo"
  # An 80-column terminal shows it unwrapped, but for the paths of the build tree, whose length
  # is the builder's.
  local long
  long=$(sed -n '/The sample BBS is in/,$p' "$out" |
    sed -e 's/.*The sample BBS is in/The sample BBS is in/' -e "s|$after|DIR|g" -e "s|$before|DIR|g" \
      -e "s|cd DIR && .*|cd DIR \&\& TORVANE|" | awk 'length($0) > 80')
  [ -z "$long" ] || fail "the summary has lines past 80 columns: $long"
  # Records are numbered from 0, as in the files and in --check: today's is the last.
  local records=$(( $(stat -c %s "$before/$history") / 45 ))
  local day=$(( (records - 1) * 45 )) counter="today's call counter (record $((records - 1)), the last)"
  local calls_before=$(le "$before/$history" $((day + 21)) 2) system_before=$(le "$before/$renegade" 5902 4)

  if [ "$keys" = n ]; then
    for f in $laston $history $renegade; do cmp -s "$before/$f" "$after/$f" || fail "$f changed after N"; done
    says "$out" "unchanged, $(($(stat -c %s "$before/$laston") / 92)) callers"
    return
  fi

  # A new first caller, the sysop of torvane.cfg, and every earlier record after it.
  [ "$(stat -c %s "$after/$laston")" -eq $(($(stat -c %s "$before/$laston") + 92)) ] || fail "laston.dat did not grow by one record"
  tail -c +93 "$after/$laston" | cmp -s - "$before/$laston" || fail "the earlier callers moved or changed"
  local name location
  name=$(sed -n 1p "$after/TORVANE.CFG" | tr -d '\r')
  location=$(sed -n 2p "$after/TORVANE.CFG" | tr -d '\r')
  [ "$(pstr "$after/$laston" 4)" = "$name" ] || fail "the new record's name is $(pstr "$after/$laston" 4)"
  [ "$(pstr "$after/$laston" 43)" = "$location" ] || fail "the new record's location is $(pstr "$after/$laston" 43)"
  says "$out" "name \"$name\", location \"$location\", connection LoCaL,"
  says "$out" "logon time $(pstr "$after/$laston" 80), day of the week $(le "$after/$laston" 89 2) "

  if [ "$keys" = yn ]; then
    for f in $history $renegade; do cmp -s "$before/$f" "$after/$f" || fail "$f changed after Y N"; done
    says "$out" "$counter: $calls_before, unchanged"
    says "$out" "system counter: $system_before, unchanged"
    return
  fi

  # Today's calls one up, the system counter 1, nothing else touched.
  local calls_after=$(( (calls_before + 1) % 65536 ))
  [ "$(le "$after/$history" $((day + 21)) 2)" -eq $calls_after ] || fail "today's calls are $(le "$after/$history" $((day + 21)) 2)"
  same_but "$before/$history" "$after/$history" $((day + 21)) 2 || fail "history.dat changed beyond today's counter"
  [ "$(le "$after/$renegade" 5902 4)" -eq 1 ] || fail "the system counter is $(le "$after/$renegade" 5902 4)"
  same_but "$before/$renegade" "$after/$renegade" 5902 4 || fail "renegade.dat changed beyond the system counter"
  says "$out" "$counter: $calls_before -> $calls_after"
  says "$out" "system counter: $system_before -> 1"
}
