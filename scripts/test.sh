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
build_start=$SECONDS
# Where ccache is installed, every compiler of the build goes through it (the
# Windows builds too), with paths taken relative to this checkout, so that a
# clone in another folder finds what an earlier one compiled.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
if [ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" = ccache ]; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
bash "$root/scripts/build.sh"
echo "test.sh: the build took $((SECONDS - build_start)) s"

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

# One test a core, at least two at a time (a -j among the arguments wins).
# What tests share, they take turns on, and some run alone: see the RESOURCE_LOCK
# and RUN_SERIAL properties (tests/CMakeLists.txt, cmake/WindowsBuild.cmake).
jobs="$(nproc)"
[ "$jobs" -ge 2 ] || jobs=2
cd "$build"
ctest --output-on-failure --timeout 600 -j "$jobs" "$@"
