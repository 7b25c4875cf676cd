#!/usr/bin/env bash
# The project's libFuzzer targets (tests/fuzz/): the settings-file reader, the
# server configuration document, the stand-in's rewriter, its engine on the demo
# world and its wire decoder.
#
#   fuzz.sh TARGET SECONDS             build what is missing, then run TARGET: first
#                                      over every input of its corpus, then on new
#                                      inputs, SECONDS in all
#   fuzz.sh --no-build TARGET SECONDS  the same without building (CTest builds once)
#   fuzz.sh --build                    configure and build every target
#   fuzz.sh --list                     name the targets
#
# The fuzz build has a folder of its own, configured with clang, ASan and UBSan:
# $TALLYRA_FUZZ_BUILD_DIR, by default build-fuzz/ in the checkout; the normal build
# is not touched. New inputs that the fuzzer finds go to <fuzz build>/work/TARGET.
# A target's dictionary (tests/fuzz/TARGET/dict: the words of its language) is used
# when there is one. An input that crashes the target (or hangs it, leaks or runs out of memory) is
# copied into tests/fuzz/TARGET/corpus/ under libFuzzer's name for it
# (crash-<sha1>, timeout-..., leak-..., oom-...): every later run then checks it
# again, so it stays there as a regression input once the fault is fixed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fuzz_build="${TALLYRA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
sources="$root/tests/fuzz"

die() { echo "fuzz.sh: $*" >&2; exit 2; }

targets() {
  local f
  for f in "$sources"/*.cpp; do basename "$f" .cpp; done
}

build() {
  local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  command -v clang++ >/dev/null || die "clang++ missing: run scripts/install-deps.sh"
  cmake -S "$root" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DTALLYRA_FUZZ=ON >/dev/null
  local t list=()
  for t in $(targets); do list+=(--target "fuzz_$t"); done
  cmake --build "$fuzz_build" -j"$(nproc)" "${list[@]}"
}

run() {
  local target=$1 seconds=$2
  [ -f "$sources/$target.cpp" ] || die "no target '$target' (targets: $(targets | tr '\n' ' '))"
  [[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || die "SECONDS must be a whole number above 0"
  local bin="$fuzz_build/tests/fuzz/fuzz_$target"
  [ -x "$bin" ] || die "no $bin: run 'fuzz.sh --build' first"
  local corpus="$sources/$target/corpus"
  local work="$fuzz_build/work/$target"
  local artifacts="$fuzz_build/artifacts/$target"
  local log="$fuzz_build/logs/$target.log"
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$work" "$artifacts" "$(dirname "$log")"

  local dict=()
  if [ -f "$sources/$target/dict" ]; then dict=(-dict="$sources/$target/dict"); fi

  local rc=0
  ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "${dict[@]}" -artifact_prefix="$artifacts/" "$work" "$corpus" >"$log" 2>&1 || rc=$?

  local found=() f
  for f in "$artifacts"/crash-* "$artifacts"/timeout-* "$artifacts"/leak-* "$artifacts"/oom-*; do
    [ -f "$f" ] || continue
    cp "$f" "$corpus/"
    found+=("tests/fuzz/$target/corpus/$(basename "$f")")
  done
  if [ "$rc" -ne 0 ] || [ ${#found[@]} -gt 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz $target: FAILED (exit $rc); full log: $log" >&2
    for f in "${found[@]}"; do
      echo "fuzz $target: the input is kept as $f: fix the fault, keep the file" >&2
    done
    return 1
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "fuzz $target: ${runs:-?} inputs in ${seconds}s, corpus of $(find "$corpus" -type f | wc -l) seeds, no finding"
}

case "${1:-}" in
  --list) targets ;;
  --build) build ;;
  --no-build) [ $# -eq 3 ] || die "usage: fuzz.sh --no-build TARGET SECONDS"; run "$2" "$3" ;;
  ""|-h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  *)
    [ $# -eq 2 ] || die "usage: fuzz.sh TARGET SECONDS"
    mkdir -p "$fuzz_build/logs"
    if ! build >"$fuzz_build/logs/build.log" 2>&1; then
      tail -n 40 "$fuzz_build/logs/build.log" >&2
      die "the fuzz build failed; full log: $fuzz_build/logs/build.log"
    fi
    run "$1" "$2"
    ;;
esac
