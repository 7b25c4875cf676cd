#!/usr/bin/env bash
# Installs every Debian package the console, its stand-ins and its tests need.
# Idempotent: packages already present are left alone, and apt is only asked
# when something is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libqt6sql6-ibase libqt6sql6-sqlite
  firebird3.0-server firebird3.0-utils firebird-dev
  libsodium-dev libmspack-dev gcab cabextract curl
  libsqlite3-dev libgmp-dev
  qt6-translations-l10n
  xvfb xauth fonts-nanum libxcb1-dev libfontconfig-dev
  procps iproute2
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 doctest-dev
  nsis x11-utils xdotool imagemagick dpkg-dev tcl autoconf automake libtool ninja-build
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
# The Firebird package asks for a SYSDBA password; unattended, it generates one
# and keeps it in /etc/firebird/3.0/SYSDBA.password, which the scripts read.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
