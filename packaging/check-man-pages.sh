#!/usr/bin/env bash
# Fails when a manual page gives any warning from man or groff, has no NAME line that apropos
# can index, or lacks a section a sysop looks for. Usage: check-man-pages.sh PAGE...
set -u
status=0
err=$(mktemp)
trap 'rm -f "$err"' EXIT
for page in "$@"; do
  # man as a sysop runs it, with every groff warning on.
  if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" >/dev/null 2>"$err" || [ -s "$err" ]; then
    echo "man -l $page:"; cat "$err"; status=1
  fi
  if ! groff -man -ww -z "$page" 2>"$err" || [ -s "$err" ]; then
    echo "groff -man -ww -z $page:"; cat "$err"; status=1
  fi
  if ! lexgrog "$page" >"$err" 2>&1; then
    echo "lexgrog $page:"; cat "$err"; status=1
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES LOCKING SIGNALS 'EXIT STATUS' ENVIRONMENT \
                 'REPORTING BUGS' COPYRIGHT 'SEE ALSO'; do
    grep -qx "\.SH $section" "$page" || { echo "$page has no section $section"; status=1; }
  done
done
exit $status
