#!/usr/bin/env bash
# The project's benchmark command (not a test): builds in release mode into
# build-bench/ (or $TALLYRA_BENCH_DIR), brings up what the measurements need and
# prints one line per figure: the figure, its reference measured in the same
# run, and their ratio (medians of repeated runs).
#
#   bash scripts/bench.sh            the full set
#   bash scripts/bench.sh --quick    a short form on small inputs (CI runs it so it cannot rot)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${TALLYRA_BENCH_DIR:-$root/build-bench}"
quick=0
[ "${1:-}" = "--quick" ] && quick=1

bash "$root/scripts/install-deps.sh"
mkdir -p "$bench"
cmake -S "$root" -B "$bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$bench" -j"$(nproc)" --target bench_command tallyra-headoffice >"$bench/build.log" 2>&1 \
  || { cat "$bench/build.log"; exit 1; }

cleanup() { bash "$root/scripts/firebird.sh" stop >/dev/null 2>&1 || true; }
trap cleanup EXIT
bash "$root/scripts/firebird.sh" start >/dev/null
bash "$root/scripts/firebird.sh" ensure-alias-include >/dev/null

export QT_QPA_PLATFORM=offscreen TALLYRA_SOURCE_DIR="$root" TALLYRA_BINARY_DIR="$bench"
rounds=30
[ "$quick" -eq 1 ] && rounds=3

printf '%-58s %12s  %12s  %8s\n' "figure (reference)" "figure" "reference" "ratio"
"$bench/tests/commands/bench_command" "$rounds" 2>/dev/null
