#!/usr/bin/env bash
# Runs one Windows program under Wine: CTest's emulator for the cross-built
# test programs (CMAKE_CROSSCOMPILING_EMULATOR of the MinGW toolchain files).
#
#   WINEPREFIX=<prefix made by wine-prefix.sh> wine-run.sh program.exe [args...]
#
# The program's output goes to a file first and is copied out when the program
# has ended: Wine's helper processes inherit the first program's standard
# output and error, and would otherwise hold CTest's pipe open after the test.
# Standard input is empty, so nothing can wait for a key. The program is ended
# after TALLYRA_WINE_TIMEOUT seconds (90 by default).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine-env.sh"

if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
  echo "wine-run: no Wine prefix at $WINEPREFIX; make it first: scripts/wine-prefix.sh start" >&2
  exit 2
fi
loader="$(wine_loader)" || exit 2

out="$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
trap 'rm -f "$out"' EXIT
timeout --kill-after=5 "${TALLYRA_WINE_TIMEOUT:-90}" "$loader" "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
  echo "wine-run: $1 did not end within ${TALLYRA_WINE_TIMEOUT:-90} s" >&2
fi
exit "$rc"
