#!/usr/bin/env bash
# Makes or ends the private Wine prefix of the Windows tests.
#
#   WINEPREFIX=<folder> wine-prefix.sh start [log]   server kept running, prefix made
#   WINEPREFIX=<folder> wine-prefix.sh stop          every Wine process of the prefix ended
#
# start: a persistent wineserver first (so every test program finds it running
# and none of them starts helpers that outlive it), then wineboot -i. Their
# output goes to the log (default: <prefix>.log), never to the caller: the
# server and Wine's helper processes keep running and would hold the caller's
# pipe open. Prints one line.
#
# stop: wineserver -k, waits for the server to be gone, and fails when any
# process of this prefix is still running.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine-env.sh"
server="$(wine_server)" || exit 2
loader="$(wine_loader)" || exit 2

# Wine processes (loader, preloader, server) whose environment names this prefix.
prefix_processes() {
  local dir pid exe
  for dir in /proc/[0-9]*; do
    pid="${dir#/proc/}"
    exe="$(readlink "$dir/exe" 2>/dev/null)" || continue
    case "$(basename "$exe")" in wine*) ;; *) continue ;; esac
    if grep -qzxF "WINEPREFIX=$WINEPREFIX" "$dir/environ" 2>/dev/null; then
      echo "$pid $(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null)"
    fi
  done
}

case "${1:-}" in
start)
  log="${2:-$WINEPREFIX.log}"
  mkdir -p "$WINEPREFIX" "$(dirname "$log")"
  (
    echo "== $(date '+%F %T') start"
    # -p: stay until told to go (wineserver -k). Fails harmlessly when one runs.
    "$server" -p || true
    start=$SECONDS
    timeout --kill-after=5 300 "$loader" wineboot -i
    rc=$?
    echo "== wineboot -i ended with $rc after $((SECONDS - start)) s"
    exit "$rc"
  ) </dev/null >>"$log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ] || [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
    echo "wine-prefix: could not make the prefix (wineboot ended with $rc); see $log" >&2
    "$server" -k >/dev/null 2>&1 </dev/null || true
    exit 1
  fi
  echo "Wine prefix ready: $WINEPREFIX (log: $log)"
  ;;
stop)
  if [ -d "$WINEPREFIX" ]; then
    "$server" -k </dev/null >/dev/null 2>&1 || true
    timeout 30 "$server" -w </dev/null >/dev/null 2>&1 || true
  fi
  # Processes killed by the server may take a moment to be gone. One that was
  # still starting when the server went has no server to be killed by: it is
  # a process of this private prefix, ended here by its id.
  for i in $(seq 50); do
    left="$(prefix_processes)"
    [ -z "$left" ] && break
    if [ "$i" -eq 25 ]; then
      echo "wine-prefix: ending by id what the server left: $left" >&2
      echo "$left" | while read -r pid _; do kill -9 "$pid" 2>/dev/null || true; done
    fi
    sleep 0.2
  done
  if [ -n "$left" ]; then
    echo "wine-prefix: Wine processes still running for $WINEPREFIX:" >&2
    echo "$left" >&2
    exit 1
  fi
  echo "Wine stopped: $WINEPREFIX"
  ;;
*)
  echo "usage: WINEPREFIX=<folder> $0 start [log] | stop" >&2
  exit 2
  ;;
esac
