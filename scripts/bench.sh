#!/usr/bin/env bash
# The project's benchmark command (not a test): builds in release mode into
# build-bench/ (or $TALLYRA_BENCH_DIR), generates its head-office worlds once,
# brings up what the measurements need and prints one line per figure: the
# figure, its reference measured in the same run, their ratio and the target
# the ratio is held to (medians of repeated runs). Lines starting with two
# blanks only inform.
#
#   bash scripts/bench.sh            the full set (a few minutes)
#   bash scripts/bench.sh --quick    one small world and few rounds (CI runs it so it cannot rot)
#
# TALLYRA_BENCH_PREBUILT=1 uses the programs already built in $TALLYRA_BENCH_DIR
# (the test build, for the quick form in CI) instead of building.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${TALLYRA_BENCH_DIR:-$root/build-bench}"
quick=0
[ "${1:-}" = "--quick" ] && quick=1
log="$bench/bench.log"

programs=(bench_command bench_check bench_recordlist bench_headoffice bench_startup bench_bare_window tallyra-headoffice TallyraAuth)
if [ "${TALLYRA_BENCH_PREBUILT:-0}" != 1 ]; then
  bash "$root/scripts/install-deps.sh"
  mkdir -p "$bench"
  cmake -S "$root" -B "$bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
  targets=()
  for t in "${programs[@]}"; do targets+=(--target "$t"); done
  cmake --build "$bench" -j"$(nproc)" "${targets[@]}" >"$bench/build.log" 2>&1 \
    || { cat "$bench/build.log"; exit 1; }
fi
: >"$log"

# The local Firebird server (the command's benchmark): stopped at the end only
# when this run started it, so a test run that had started it keeps it.
fb_was_running=0
bash "$root/scripts/firebird.sh" status >/dev/null 2>&1 && fb_was_running=1
cleanup() {
  [ "$fb_was_running" = 1 ] || bash "$root/scripts/firebird.sh" stop >/dev/null 2>&1 || true
}
trap cleanup EXIT
bash "$root/scripts/firebird.sh" start >/dev/null
bash "$root/scripts/firebird.sh" ensure-alias-include >/dev/null

export QT_QPA_PLATFORM=offscreen TALLYRA_SOURCE_DIR="$root" TALLYRA_BINARY_DIR="$bench"
computer=BENCH-POS
server="$bench/headoffice/server/tallyra-headoffice"

# World N: the demo world with N generated slots; the demo installer's default
# view lists about 40 % of them. Made again only when the loader changed.
world() {
  local dir="$bench/bench-worlds/slots-$1"
  if [ ! -f "$dir/world.ini" ] || [ "$server" -nt "$dir/world.ini" ]; then
    "$server" --init-demo "$dir" --computer "$computer" --large-slots "$1" >>"$log" 2>&1
  fi
  echo "$dir"
}

# A program's lines; its chatter goes to the log, which a failure shows.
run() {
  "$@" 2>>"$log" || { echo "failed: $*" >&2; tail -n 30 "$log" >&2; exit 1; }
}

printf '%-66s %12s %12s %9s  %s\n' "figure (reference)" "figure" "reference" "ratio" "target"
if [ "$quick" -eq 1 ]; then
  small="$(world 1000)"
  run "$bench/tests/records/bench_recordlist" --world "$small" --computer "$computer" --rounds 3 --all --label "1,000 slots"
  run xvfb-run -a -s '-screen 0 1280x1024x24' "$bench/tests/app/bench_startup" \
    "$bench/TallyraAuth" "$bench/tests/app/bench_bare_window" 3
  run "$bench/tests/headoffice_server/bench_headoffice" --world "$small" --computer "$computer" --rounds 200 --seconds 0.5
  run "$bench/tests/commands/bench_command" 3
  run "$bench/tests/check/bench_check" 3
else
  # The table's record list: a world whose default view lists about 10,000 rows.
  run "$bench/tests/records/bench_recordlist" --world "$(world 25304)" --computer "$computer" --rounds 10 --all \
    --label "25,304 slots"
  echo "  the record list's cost by the rows it lists (1,000 -> 10,000 -> 50,000 slots):"
  run "$bench/tests/records/bench_recordlist" --world "$(world 1000)" --computer "$computer" --rounds 20 --label "1,000 slots"
  run "$bench/tests/records/bench_recordlist" --world "$(world 10000)" --computer "$computer" --rounds 10 --label "10,000 slots"
  run "$bench/tests/records/bench_recordlist" --world "$(world 50000)" --computer "$computer" --rounds 5 --label "50,000 slots"
  run xvfb-run -a -s '-screen 0 1280x1024x24' "$bench/tests/app/bench_startup" \
    "$bench/TallyraAuth" "$bench/tests/app/bench_bare_window" 20
  run "$bench/tests/headoffice_server/bench_headoffice" --world "$(world 10000)" --computer "$computer" --rounds 3000 --seconds 5
  run "$bench/tests/commands/bench_command" 30
  run "$bench/tests/check/bench_check" 30
fi

# The update's figures (download against curl, CAB unpacking against
# cabextract), where that benchmark exists; it builds what it needs itself,
# in the normal build unless the programs are prebuilt here.
if [ -f "$root/scripts/bench-update.sh" ]; then
  update_env=(TALLYRA_BENCH_RUNS="$([ "$quick" -eq 1 ] && echo 1 || echo 5)")
  [ "${TALLYRA_BENCH_PREBUILT:-0}" = 1 ] && update_env+=(TALLYRA_BUILD_DIR="$bench")
  run env "${update_env[@]}" bash "$root/scripts/bench-update.sh"
fi
