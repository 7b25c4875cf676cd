#!/usr/bin/env bash
# The test command: installs what is missing, builds, brings up the local Firebird
# server, runs every test with CTest and stops what it started.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TALLYRA_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"
# Qt, SQLite, libsodium and libmspack for Windows, from Debian's sources, into a
# cache outside the checkout: about 40 minutes once per machine, then nothing.
bash "$root/scripts/windows-sdk.sh"
bash "$root/scripts/build.sh"

cleanup() {
  if [ -x "$root/scripts/firebird.sh" ] || [ -f "$root/scripts/firebird.sh" ]; then
    bash "$root/scripts/firebird.sh" stop >/dev/null 2>&1 || true
  fi
  # The Windows tests' Wine prefix: its last test stops it; this covers a run
  # that ended early.
  if [ -d "$build/windows/wineprefix" ]; then
    WINEPREFIX="$build/windows/wineprefix" bash "$root/scripts/wine-prefix.sh" stop >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

if [ -f "$root/scripts/firebird.sh" ]; then
  bash "$root/scripts/firebird.sh" start
  bash "$root/scripts/firebird.sh" ensure-alias-include
fi

cd "$build"
ctest --output-on-failure --timeout 600 "$@"
