#!/usr/bin/env bash
# Runs a cross-built Windows program under wine: wine-run.sh PREFIX PROGRAM [ARGS...]. The prefix
# is made on first use, under a lock, so tests started together share one; wine never tries to
# fetch Mono or Gecko and says nothing of its own.
#   wine-run.sh PREFIX --start   starts one wineserver that stays, so no run waits for one to end,
#                                and wine's own services, which would else hold the output of the
#                                first test that started them
#   wine-run.sh PREFIX --stop    ends them
set -eu
prefix=$1
shift
export WINEPREFIX=$prefix WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1'
fi
case "${1-}" in
  --start)
    wineserver -p 2>/dev/null || true  # one may already run for this prefix
    wine cmd /c exit </dev/null >/dev/null 2>&1 ;;
  --stop) wineserver -k 2>/dev/null || true ;;
  *) exec wine "$@" ;;
esac
