#!/usr/bin/env bash
# The self-update's speed against the usual tools, both measured in this run:
#
#   web root  curl reading a 50 MB file from the stand-in's web root against
#             curl reading it from a plain static server (python3 -m http.server)
#             on loopback. Ratio = plain server's time / web root's (wanted: at
#             least 1).
#   download  the same file over loopback from the web root: the console's
#             download alone (streamed to disk with its hash) and its whole
#             upgrade of a signed release (information file, signature, download,
#             staging, switch) against curl fetching the same file.
#             Ratio = curl's time / ours (wanted: at least 0.9).
#   unpack    a 50 MB CAB package made by gcab: the console's CAB component
#             against cabextract. Ratio = cabextract's time / ours (wanted: at
#             least 0.9).
#
# Each side runs $TALLYRA_BENCH_RUNS times (default 5), in turn; the median counts.
# Prints one line per measure, ending in "ratio <n>".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TALLYRA_BUILD_DIR:-$root/build}"
export TALLYRA_BUILD_DIR="$build"
runs="${TALLYRA_BENCH_RUNS:-5}"

for tool in curl cabextract gcab python3; do
  command -v "$tool" >/dev/null || { echo "bench-update.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
# TallyraAuth: the unpacking package carries the console itself.
bash "$root/scripts/build.sh" tallyra-headoffice tallyra-release update-bench TallyraAuth >/dev/null
bench="$build/tests/update/update-bench"
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d)"
cleanup() {
  bash "$root/scripts/headoffice.sh" stop "$work/ho" >/dev/null 2>&1 || true
  [ -n "${static_pid:-}" ] && kill "$static_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  local p
  while :; do
    p=$(( 20000 + RANDOM % 40000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
}
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --- download ---
web_port="$(free_port)"
HO_PORT="$(free_port)" HO_WEB_PORT="$web_port" HO_UPDATE_PORT=0 \
  bash "$root/scripts/headoffice.sh" start "$work/ho" >/dev/null
mkdir -p "$work/keys" && chmod 700 "$work/keys"
"$build/tallyra-release" keygen "$work/keys/secret" "$work/keys/public"
head -c 50000000 /dev/urandom >"$work/payload.bin"
"$build/tallyra-release" publish --key "$work/keys/secret" --url "http://127.0.0.1:$web_port/bench" \
  --out "$work/ho/webroot/bench" --number 25 "$work/payload.bin" >/dev/null
file_url="http://127.0.0.1:$web_port/bench/payload.bin"
info_url="http://127.0.0.1:$web_port/bench/TallyraAuth.inf"

# A plain static server on the same files.
static_port="$(free_port)"
(cd "$work/ho/webroot" && exec python3 -m http.server "$static_port" --bind 127.0.0.1 >/dev/null 2>&1) &
static_pid=$!
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$static_port/bench/TallyraAuth.inf" && break
  sleep 0.1
done
static_url="http://127.0.0.1:$static_port/bench/payload.bin"

static_times=() curl_times=() fetch_times=() ours_times=()
for run in $(seq "$runs"); do
  # Every side writes a new file, as an upgrade does (its incoming folder is
  # emptied first): cutting last run's 50 MB file to nothing costs more than
  # writing a fresh one and would weigh on whichever side met it.
  rm -f "$work/static.bin" "$work/curl.bin" "$work/fetched.bin"
  # The two servers take turns at going first, so that neither always meets
  # what the run before left behind (dirty pages, a busy neighbour).
  if (( run % 2 )); then
    static_times+=("$(curl -s -o "$work/static.bin" -w '%{time_total}' "$static_url")")
    curl_times+=("$(curl -s -o "$work/curl.bin" -w '%{time_total}' "$file_url")")
  else
    curl_times+=("$(curl -s -o "$work/curl.bin" -w '%{time_total}' "$file_url")")
    static_times+=("$(curl -s -o "$work/static.bin" -w '%{time_total}' "$static_url")")
  fi
  fetch_times+=("$("$bench" fetch "$file_url" "$work/fetched.bin" 50000000)")
  rm -rf "$work/console" && mkdir -p "$work/console"
  ours_times+=("$("$bench" upgrade "$info_url" "$work/keys/public" "$work/console")")
  cmp -s "$work/console/payload.bin" "$work/payload.bin" || { echo "bench-update.sh: the upgrade installed something else" >&2; exit 1; }
  cmp -s "$work/fetched.bin" "$work/payload.bin" || { echo "bench-update.sh: the download fetched something else" >&2; exit 1; }
done
static_med="$(printf '%s\n' "${static_times[@]}" | median)"
curl_med="$(printf '%s\n' "${curl_times[@]}" | median)"
fetch_med="$(printf '%s\n' "${fetch_times[@]}" | median)"
ours_med="$(printf '%s\n' "${ours_times[@]}" | median)"
awk -v p="$static_med" -v w="$curl_med" 'BEGIN {
  printf "update web root 50 MB: curl from a plain static server %.3f s (%.0f MB/s), from the web root %.3f s (%.0f MB/s), ratio %.2f\n",
         p, 50/p, w, 50/w, p/w }'
awk -v c="$curl_med" -v f="$fetch_med" 'BEGIN {
  printf "update download 50 MB: curl %.3f s (%.0f MB/s), console download %.3f s (%.0f MB/s), ratio %.2f\n",
         c, 50/c, f, 50/f, c/f }'
awk -v c="$curl_med" -v o="$ours_med" 'BEGIN {
  printf "update whole upgrade 50 MB: curl %.3f s (%.0f MB/s), console upgrade %.3f s (%.0f MB/s), ratio %.2f\n",
         c, 50/c, o, 50/o, c/o }'

# --- unpack ---
mkdir -p "$work/pkg/bin" "$work/pkg/Docs"
cp "$build/TallyraAuth" "$work/pkg/bin/TallyraAuth"
head -c 8000000 /dev/urandom >"$work/pkg/bin/random.bin"
for i in $(seq 1 200); do
  # Text-like files, as release documents and forms are.
  awk -v i="$i" 'BEGIN { for (n = 0; n < 1400; n++)
    printf "TallyraAuth release document %d, line %d: 설치 목록, 매장 확인, 브랜드 선택 %d\n", i, n, (i * n) % 997 }' \
    >"$work/pkg/Docs/doc$i.txt"
done
(cd "$work/pkg" && find bin Docs -type f | sort | xargs gcab -c -z "$work/package.cab")
cab_times=() our_cab_times=()
for _ in $(seq "$runs"); do
  rm -rf "$work/cabx" && mkdir -p "$work/cabx"
  start="$(now)"; cabextract -q -d "$work/cabx" "$work/package.cab"; end="$(now)"
  cab_times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
  rm -rf "$work/ours" && mkdir -p "$work/ours"
  our_cab_times+=("$("$bench" unpack "$work/package.cab" "$work/ours")")
done
diff -r "$work/cabx" "$work/ours" >/dev/null || { echo "bench-update.sh: the unpacked trees differ" >&2; exit 1; }
cab_best="$(printf '%s\n' "${cab_times[@]}" | median)"
our_cab_best="$(printf '%s\n' "${our_cab_times[@]}" | median)"
size_mb="$(du -sm "$work/ours" | cut -f1)"
awk -v c="$cab_best" -v o="$our_cab_best" -v m="$size_mb" 'BEGIN {
  printf "update unpack CAB (%d MB unpacked): cabextract %.3f s, console %.3f s, ratio %.2f\n", m, c, o, c/o }'
